/*
 * Fits progress text to the console's width and turns a command's callbacks into a counted line
 * and a remembered stop.
 */
#include "app/kestrinc/ConsoleProgress.h"

#include "lib/CountText.h"

namespace kestrinc {

namespace {

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

std::wstring FittedLine(const std::wstring& text, std::size_t width) {
  if (width <= 4) width = 80;
  std::wstring line = text;
  // At width 10, a longer text keeps its last 6 characters behind the dots, 9 in all.
  if (line.size() > width - 1) line = L"..." + line.substr(line.size() - (width - 4));
  line.resize(width - 1, L' ');
  return line;
}

bool ConsoleCommandProgress::stopRequested() {
  if (StopRequested()) stopped_ = true;
  return stopped_;
}

void ConsoleCommandProgress::entryDone(std::size_t done, std::size_t total) {
  // Shows the entry being worked on, so 0 done of 5 reads 1, and 5 done stays 5.
  const std::size_t inHand = done < total ? done + 1 : total;
  line_.show(verb_ + L" " + Widen(kestrin::CountText(inHand)) + L" of " + Widen(kestrin::CountText(total)));
}

}  // namespace kestrinc
