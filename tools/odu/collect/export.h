// `odu collect --export`: stored records out of the database, with the
// columns of `odu log --converted` after the unit's name and serial number.
#pragma once

#include <ostream>

#include "store.h"

namespace odu::collect {

enum class ExportFormat { kCsv, kNdjson };

// Answers the number of records written.
size_t ExportRecords(Store& store, const ExportFilter& filter,
                     ExportFormat format, std::ostream& out);

}  // namespace odu::collect
