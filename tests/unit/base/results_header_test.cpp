// The public result-code names and texts, the library's table and the odu
// tool's message agree for every code.
#include <gtest/gtest.h>

#include <string>

#include "failure.h"
#include "base/result_codes.h"
#include "rv4410.h"

// Both are declared by hand with C linkage. C names carry no parameter types, so a signature that
// drifts from the definition would still link and must be kept in step here.
extern "C" const char* odu_c89_result_name(unsigned long code);
extern "C" const char* odu_c89_result_text(unsigned long code);

namespace rv4410 {
namespace {

// Builds the form expected of DescribeResult, so code 5 with name N and text T gives "5 N: T".
std::string Message(uint32_t code, const char* name, const char* text) {
  return std::to_string(code) + " " + name + ": " + text;
}

// Walks the table itself, so a row added to it is covered without a change here.
TEST(ResultCodeTexts, EveryCodeOfTheTableHasItsNameTextAndToolMessage) {
  for (const ResultCodeInfo& info : kResultCodes) {
    SCOPED_TRACE(info.code);
    EXPECT_STREQ(odu_c89_result_name(info.code), info.name);
    EXPECT_STREQ(odu_c89_result_text(info.code), info.meaning);
    // The expected message is built from the C functions' answers rather than from the row, which
    // ties the tool to them as well as to the table.
    EXPECT_EQ(odu::DescribeResult(info.code),
              Message(info.code, odu_c89_result_name(info.code),
                      odu_c89_result_text(info.code)));
  }
}

TEST(ResultCodeTexts, CodesOutsideTheTableAreUnknownEverywhere) {
  for (uint32_t code : {7u, 14u, 999u, 10000u, 12000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    // A code that later gains a row stops the test here, and the list above then needs another
    // value in its place.
    ASSERT_EQ(FindResultCode(code), nullptr);
    EXPECT_STREQ(odu_c89_result_name(code), "UNKNOWN");
    // The wording for an unknown code is left open; the tool only has to repeat what the C
    // function says.
    EXPECT_EQ(odu::DescribeResult(code),
              Message(code, "UNKNOWN", odu_c89_result_text(code)));
  }
}

// Each constant of the public header is the code of its Windows name.
TEST(ResultCodeTexts, HeaderConstantsCarryTheTablesNames) {
// The # operator takes the constant's spelling, not its value, and + 4 skips the "ODU_" prefix, so
// ODU_ERROR_BUSY gives "ERROR_BUSY". ODU_SUCCESS would give "SUCCESS", which is why its row is
// written out.
#define ODU_ROW(constant) \
  { constant, #constant + 4 }
  const struct {
    uint32_t code;
    const char* name;
  } rows[] = {
      {ODU_SUCCESS, "ERROR_SUCCESS"},
      ODU_ROW(ODU_ERROR_INVALID_FUNCTION),
      ODU_ROW(ODU_ERROR_FILE_NOT_FOUND),
      ODU_ROW(ODU_ERROR_PATH_NOT_FOUND),
      ODU_ROW(ODU_ERROR_ACCESS_DENIED),
      ODU_ROW(ODU_ERROR_INVALID_HANDLE),
      ODU_ROW(ODU_ERROR_NOT_ENOUGH_MEMORY),
      ODU_ROW(ODU_ERROR_INVALID_BLOCK),
      ODU_ROW(ODU_ERROR_INVALID_DATA),
      ODU_ROW(ODU_ERROR_NOT_READY),
      ODU_ROW(ODU_ERROR_BAD_COMMAND),
      ODU_ROW(ODU_ERROR_WRITE_FAULT),
      ODU_ROW(ODU_ERROR_READ_FAULT),
      ODU_ROW(ODU_ERROR_SHARING_VIOLATION),
      ODU_ROW(ODU_ERROR_INVALID_PASSWORD),
      ODU_ROW(ODU_ERROR_INVALID_PARAMETER),
      ODU_ROW(ODU_ERROR_NO_MORE_SEARCH_HANDLES),
      ODU_ROW(ODU_ERROR_BUSY),
      ODU_ROW(ODU_ERROR_SERVICE_DISABLED),
      ODU_ROW(ODU_ERROR_SERIAL_NO_DEVICE),
      ODU_ROW(ODU_ERROR_DEVICE_NOT_CONNECTED),
      ODU_ROW(ODU_ERROR_GRACEFUL_DISCONNECT),
      ODU_ROW(ODU_ERROR_TIMEOUT),
  };
#undef ODU_ROW
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ResultCodeInfo* info = FindResultCode(row.code);
    // Must be an ASSERT, because the next check dereferences the pointer.
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, row.name);
  }
}

}  // namespace
}  // namespace rv4410
