#include "export.h"

#include <nlohmann/json.hpp>

#include "format.h"
#include "records.h"

namespace odu::collect {

size_t ExportRecords(Store& store, const ExportFilter& filter,
                     ExportFormat format, std::ostream& out) {
  // Written before the query, so an export without matches still has its header.
  if (format == ExportFormat::kCsv) {
    std::vector<std::string> header = {"unit", "serial"};
    for (const std::string& column : LogHeader(true)) header.push_back(column);
    WriteCsvRow(out, header);
  }
  size_t written = 0;
  store.Export(filter, [&](const StoredRecord& r) {
    if (format == ExportFormat::kCsv) {
      std::vector<std::string> cells = {r.unit, r.serial};
      for (std::string& cell : LogCells(r.row, true))
        cells.push_back(std::move(cell));
      WriteCsvRow(out, cells);
    } else {
      Json j = {{"unit", r.unit}, {"serial", r.serial}};
      j.update(LogRowJson(r.row, true));
      // Bytes that are not valid UTF-8 are replaced; by default dump would throw and end the
      // export.
      out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    }
    ++written;
  });
  return written;
}

}  // namespace odu::collect
