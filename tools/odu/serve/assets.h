// The dashboard's files, built into the tool (assets.cpp is generated from
// web/ and the charting library's package at build time).
#pragma once

#include <cstddef>
#include <string>

namespace odu::serve {

struct Asset {
  const char* name;  // "index.html", "uPlot.min.js", ...
  const char* type;  // its media type; every file is UTF-8 text
  const unsigned char* data;
  size_t size;
};

const Asset* FindAsset(const std::string& name);

}  // namespace odu::serve
