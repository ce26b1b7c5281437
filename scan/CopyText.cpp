/*
 * Builds the copied table as one UTF-16 string, cleaning each row's fields before adding the tabs
 * and line ends that part them.
 */
#include "scan/CopyText.h"

#include "scan/ReportCsv.h"

namespace kestrin {

namespace {

void AppendField(WideString& text, WideView field) {
  // Characters are replaced one by one, so a CR LF inside a field leaves two blanks.
  for (const char16_t c : field) text += (c == u'\t' || c == u'\r' || c == u'\n') ? u' ' : c;
}

}  // namespace

WideString CopyText(const ResultTable& table, const std::vector<std::size_t>& tableRows, FileSystem& fs) {
  WideString text;
  for (int i = 0; i < kReportFieldCount; ++i) {
    if (i) text += u'\t';
    for (const char* c = i < kColumnCount ? kColumnTitles[i] : kPathTitle; *c; ++c) text += static_cast<char16_t>(*c);
  }
  text += u"\r\n";
  for (const std::size_t row : tableRows) {
    for (int column = 0; column < kColumnCount; ++column) {
      AppendField(text, fs.fromAnsi(table.text(row, static_cast<Column>(column), fs)));
      text += u'\t';
    }
    // Unlike the cells, the path takes no detour through ANSI here.
    AppendField(text, table.exactPath(row));
    text += u"\r\n";
  }
  return text;
}

}  // namespace kestrin
