/* The result-code header as a C89 host sees it: this file is compiled with
 * -std=c89 -pedantic-errors, and the table test reads the names and texts
 * through it. */
#include "rv4410_results.h"

const char *odu_c89_result_name(unsigned long code) {
  return odu_ResultName(code);
}

const char *odu_c89_result_text(unsigned long code) {
  return odu_ResultText(code);
}
