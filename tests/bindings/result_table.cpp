// Prints the library's one table of result codes as "code<TAB>name<TAB>
// meaning" lines, then what a code outside it is called as "unknown<TAB>
// name<TAB>meaning": the source every binding's own table is generated
// from.
#include <cstdio>

// The table's home; the one line to change when it moves.
#include "base/result_codes.h"

int main() {
  for (const rv4410::ResultCodeInfo& info : rv4410::kResultCodes)
    std::printf("%u\t%s\t%s\n", static_cast<unsigned>(info.code), info.name,
                info.meaning);
  std::printf("unknown\t%s\t%s\n", rv4410::kUnknownResult.name,
              rv4410::kUnknownResult.meaning);
  return 0;
}
