/*
 * Builds the CSV text of a result table: a header record, then one record for each row in table
 * order. Titles and row fields come as arrays of the same length, filled by column number with the
 * path last, so a value sits under its title. An empty table gives the header alone.
 */
#include "scan/ReportCsv.h"

#include <vector>

#include "lib/Csv.h"

namespace kestrin {

std::array<std::string, kReportFieldCount> ReportTitles() {
  std::array<std::string, kReportFieldCount> titles;
  for (int i = 0; i < kColumnCount; ++i) titles[static_cast<std::size_t>(i)] = kColumnTitles[i];
  titles[kColumnCount] = kPathTitle;
  return titles;
}

std::array<std::string, kReportFieldCount> ReportFields(const ResultTable& table, std::size_t row, FileSystem& fs) {
  std::array<std::string, kReportFieldCount> fields;
  for (int column = 0; column < kColumnCount; ++column) {
    // The cell text is ANSI, so it is widened before it can be encoded as UTF-8.
    fields[static_cast<std::size_t>(column)] = ToUtf8(fs.fromAnsi(table.text(row, static_cast<Column>(column), fs)));
  }
  fields[kColumnCount] = ToUtf8(table.exactPath(row));
  return fields;
}

std::string ReportCsv(const ResultTable& table, FileSystem& fs) {
  const auto record = [](const std::array<std::string, kReportFieldCount>& fields) {
    return CsvRecord(std::vector<std::string>(fields.begin(), fields.end()));
  };
  std::string csv = record(ReportTitles());
  for (std::size_t row = 0; row < table.size(); ++row) csv += record(ReportFields(table, row, fs));
  return csv;
}

}  // namespace kestrin
