/*
 * Runs the program under test in its own process and works its window from outside, reading and
 * setting controls through their ids. Button presses go through Click, which also answers the
 * message boxes that the handler shows; Scan and SetChecked build on it. The boxes of the latest
 * click stay in shownBoxes_ until the next click clears them. Look gathers the state of the window
 * into one comparable value, and Describe turns that value into text for failure messages.
 */
#include "Kestrin.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "Design.h"
#include "driver/PendingClick.h"
#include "driver/Text.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

// Tabs and no-break spaces are spelled out, as in a failure message they would look like plain
// spaces.
std::string Escaped(const std::wstring& text) {
  std::wstring visible;
  for (wchar_t c : text) {
    if (c == L'\t') {
      visible += L"\\t";
    } else if (c == 0xA0) {
      visible += L"<nbsp>";
    } else {
      visible += c;
    }
  }
  return Narrow(visible);
}

// The program built beside the tests, or the one that KESTRIN_E2E_PROGRAM names (a Linux path); the
// release test points it at the packaged executable.
std::wstring ProgramPath() {
  // A variable that is set but empty counts as not set.
  const char* chosen = std::getenv("KESTRIN_E2E_PROGRAM");
  return WinePath(chosen != nullptr && *chosen != '\0' ? chosen : KESTRIN_E2E_PROGRAM);
}

}  // namespace

// An empty `relative` gives the fixture root without a trailing backslash.
std::wstring FixturePath(const std::wstring& relative) {
  std::wstring path = WinePath(KESTRIN_E2E_FIXTURE);
  if (!relative.empty()) path += L"\\" + relative;
  return path;
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// At 96 dpi the designed pixels hold exactly; scaled lengths are rounded to whole pixels.
double ScaleTolerance() { return ScreenDpi() == kDesignedDpi ? 0.0 : 1.0; }

// The probe needs the running program's process, so program_ must stay declared before probe_:
// members are initialised in the order of their declaration.
Kestrin::Kestrin()
    : program_(ProgramPath(), ids::kMainWindowClass), probe_(program_.process(), WinePath(KESTRIN_E2E_PROBE)) {}

std::wstring Kestrin::RowCountText() const { return CaptionOf(control(ids::kRowCountLabel)); }
std::wstring Kestrin::OutcomeText() const { return CaptionOf(control(ids::kOutcomeLabel)); }

std::wstring Grouped(std::size_t count) {
  std::wstring digits = std::to_wstring(count);
  // Works from the right, so an inserted comma never shifts the digits still to be grouped:
  // "1234567" becomes "1234,567" with `at` 7, then "1,234,567" with `at` 4. Three digits or fewer
  // stay as they are.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, L',');
  return digits;
}

RemoteListView Kestrin::list() const { return RemoteListView(control(ids::kResultList), program_.process()); }

std::wstring Kestrin::Folder() const { return TextOf(control(ids::kFolderBox)); }

void Kestrin::SetFolder(const std::wstring& folder) { SetText(control(ids::kFolderBox), folder); }

bool Kestrin::IsChecked(int checkBoxId) const { return CheckStateOf(control(checkBoxId)) == BST_CHECKED; }

void Kestrin::SetChecked(int checkBoxId, bool checked) {
  // A click toggles the box, so it is clicked only when its state differs; the second look catches
  // a click that had no effect.
  if (IsChecked(checkBoxId) != checked) Click(checkBoxId);
  if (IsChecked(checkBoxId) != checked) throw std::runtime_error("the check box does not change");
}

std::optional<ShownBox> Kestrin::Click(int buttonId, const std::wstring& answer, Millis patience) {
  PendingClick click(control(buttonId));
  shownBoxes_.clear();
  // A box after the first (what a command that failed in part did) is answered with its first
  // button, and kept for the test to read.
  while (WaitFor([&] { return click.Done() || !DialogsOf(processId()).empty(); }, patience) && !click.Done()) {
    // The box may vanish between the two looks; the checks after the loop then decide whether the
    // click ended well.
    const auto dialog = WaitForDialog(processId(), Millis{1000});
    if (!dialog) break;
    // Everything is read before the answer is pressed, since the box closes with it.
    ShownBox box{dialog->title, dialog->Message(), dialog->ButtonTexts(),
                 dialog->icon != nullptr ? probe_.IconOf(dialog->icon) : StandardIcon::kNone};
    // `answer` goes to the first box only: shownBoxes_ is still empty then, as the box is added
    // after the press. `patience` applies to each wait anew, not to the whole click.
    dialog->Press(answer.empty() || !shownBoxes_.empty() ? box.buttons.at(0) : answer);
    shownBoxes_.push_back(std::move(box));
    // Gone before the next look, so that it is not read twice.
    WaitFor([&] { return !IsWindow(dialog->window) || !IsWindowVisible(dialog->window); });
  }
  if (!click.Done() && shownBoxes_.empty()) throw std::runtime_error("the click handler did not return in time");
  if (!click.WaitDone()) throw std::runtime_error("the click handler did not return after the box was answered");
  if (shownBoxes_.empty()) return std::nullopt;
  return shownBoxes_.front();
}

std::optional<ShownBox> Kestrin::Scan(const std::wstring& folder) {
  SetFolder(folder);
  return Click(ids::kSearchButton);
}

WindowLook Kestrin::Look() const {
  WindowLook look;
  // The controls keep the order of kDesign, so two looks can be compared index by index.
  for (const auto& designed : kDesign) {
    HWND window = control(designed.id);
    look.controls.push_back(
        ControlLook{designed.id, TextOf(window), IsWindowEnabled(window) != FALSE, HasVisibleStyle(window)});
  }
  for (int id : {ids::kSubfoldersBox, ids::kUnicodeBox, ids::kLastAccessBox}) {
    look.checks.push_back(CheckStateOf(control(id)));
  }
  const auto files = list();
  look.rows = files.Rows();
  look.selected = files.SelectedRows();
  return look;
}

std::string Describe(const WindowLook& look) {
  std::ostringstream out;
  for (const auto& control : look.controls) {
    out << "  control " << control.id << " \"" << Escaped(control.text) << "\" "
        << (control.enabled ? "enabled" : "disabled") << ", " << (control.visible ? "visible" : "hidden") << "\n";
  }
  out << "  checks:";
  for (auto check : look.checks) out << " " << check;
  out << "\n  selected rows:";
  for (int row : look.selected) out << " " << row;
  out << "\n" << Describe(look.rows);
  return out.str();
}

std::string Describe(const std::vector<std::vector<std::wstring>>& rows) {
  std::ostringstream out;
  for (const auto& row : rows) {
    out << "  [";
    for (size_t column = 0; column < row.size(); ++column) {
      out << (column ? " | " : "") << Escaped(row[column]);
    }
    out << "]\n";
  }
  return out.str();
}

}  // namespace kestrin::e2e
