// Which rule an image file broke, once the library's check has refused it
// with one code for all of them.
#pragma once

#include <string>

namespace odu {

// "the header does not start with MOLV", "the file holds 300 bytes; its
// header asks for 1284", "the checksum word does not match the body"; ""
// when no rule is seen broken.
std::string DiagnoseImage(const std::string& path);

}  // namespace odu
