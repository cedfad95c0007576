// Writes include/rv4410_results.h from the library's table of result codes,
// so that the header's names and texts are the ones the library and odu use.
//
//   odu_results_header > include/rv4410_results.h
//   odu_results_header --check include/rv4410_results.h   (exit 1 if stale)
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/result_codes.h"

namespace {

constexpr char kPreamble[] = R"(/**
 * @file rv4410_results.h
 * @brief Names and meanings of the result codes of rv4410.h.
 *
 * Header-only and C89: nothing to link, and it needs nothing from rv4410.h.
 * Generated from the library's own table of result codes (the one the
 * library and odu use) by odu_results_header; do not edit it by hand.
 */
#ifndef RV4410_RESULTS_H
#define RV4410_RESULTS_H
/* clang-format off */

/** @def ODU_RESULTS_INLINE
 * `inline` where the compiler has it (C99, C++, or as an extension). */
#if defined(__cplusplus) || \
    (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define ODU_RESULTS_INLINE inline
#elif defined(__GNUC__)
#define ODU_RESULTS_INLINE __inline__
#elif defined(_MSC_VER)
#define ODU_RESULTS_INLINE __inline
#else
#define ODU_RESULTS_INLINE
#endif
)";

constexpr char kEnd[] = R"(
/* clang-format on */
#endif
)";

// The text as a C string literal.
std::string Quoted(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  return out + "\"";
}

void WriteLookup(std::ostream& out, const char* function, const char* doc,
                 const char* rv4410::ResultCodeInfo::*field) {
  out << "\n"
      << doc << "static ODU_RESULTS_INLINE const char *" << function
      << "(unsigned long code) {\n  switch (code) {\n";
  for (const rv4410::ResultCodeInfo& info : rv4410::kResultCodes) {
    out << "    case " << info.code << ":\n      return " << Quoted(info.*field)
        << ";\n";
  }
  out << "  }\n  return " << Quoted(rv4410::kUnknownResult.*field) << ";\n}\n";
}

std::string Header() {
  std::ostringstream out;
  out << kPreamble;
  WriteLookup(out, "odu_ResultName",
              "/**\n"
              " * @brief The Windows name of a result code, such as\n"
              " * \"ERROR_INVALID_PASSWORD\" for 86.\n"
              " * @param code a result code of the library.\n"
              " * @return a static text; \"UNKNOWN\" for a code the library\n"
              " * does not describe (never null).\n"
              " */\n",
              &rv4410::ResultCodeInfo::name);
  WriteLookup(out, "odu_ResultText",
              "/**\n"
              " * @brief What a result code means for a caller of the "
              "library.\n"
              " * @param code a result code of the library.\n"
              " * @return a static text in lower case without a full stop; "
              "for a\n"
              " * code the library does not describe, a text that says so "
              "(never\n"
              " * null).\n"
              " */\n",
              &rv4410::ResultCodeInfo::meaning);
  out << kEnd;
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string header = Header();
  if (argc == 1) {
    std::cout << header;
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--check") {
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream current;
    current << in.rdbuf();
    if (in && current.str() == header) return 0;
    std::cerr << argv[2] << " does not match the table of result codes; "
              << "regenerate it: odu_results_header > " << argv[2] << "\n";
    return 1;
  }
  std::cerr << "usage: odu_results_header [--check FILE]\n";
  return 2;
}
