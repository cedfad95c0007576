// The database schema, one step per version: step i brings a database at
// version i to version i + 1. Written with the placeholders of Dialect.
#pragma once

#include <string>
#include <vector>

namespace odu::collect {

const std::vector<std::vector<std::string>>& SchemaSteps();

}  // namespace odu::collect
