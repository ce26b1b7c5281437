// The report as text others read: the CSV that the console prints and the window saves, and the
// fields of one row that both it and the clipboard text are made of.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "scan/ResultTable.h"

namespace kestrin {

// The nine columns' titles and then "Path", the entry's exact full path: a row's own texts may show
// "?" for characters the ANSI code page lacks, and a script or a reader needs the entry itself.
inline constexpr int kReportFieldCount = kColumnCount + 1;
inline constexpr const char* kPathTitle = "Path";
std::array<std::string, kReportFieldCount> ReportTitles();

// One row's fields in UTF-8: the nine texts as the list shows them, then the path as a user would
// type it (the scanned folder, the exact subfolder and name, no extended-length prefix).
std::array<std::string, kReportFieldCount> ReportFields(const ResultTable& table, std::size_t row, FileSystem& fs);

// The header record and one record per row, in the table's order (the scan's), UTF-8 with CR LF.
std::string ReportCsv(const ResultTable& table, FileSystem& fs);

// The byte-order mark that tells spreadsheet programs a CSV file is UTF-8.
inline constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace kestrin
