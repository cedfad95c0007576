/* The library's version record and string table. The resource script of the
 * DLL and the compiled-in record of other builds take their texts from here,
 * so both builds answer the same. Plain defines only: the resource compiler
 * reads this file too. */
#ifndef RV4410_VERSION_TEXTS_H
#define RV4410_VERSION_TEXTS_H

#include "rv4410_version.h"

/* The string block: language 0x0400, code page 0. */
#define ODU_VERSION_LANGUAGE 0x0400
#define ODU_VERSION_CODEPAGE 0
#define ODU_VERSION_BLOCK "04000000"

#define ODU_VERSION_COMMENTS ""
#define ODU_VERSION_COMPANY_NAME "RV44-10 ODU Project"
#define ODU_VERSION_FILE_VERSION ODU_VERSION_NUMBERS_TEXT
#define ODU_VERSION_INTERNAL_NAME "RV4410"
#define ODU_VERSION_LEGAL_COPYRIGHT \
  "Copyright the RV4410 host library authors"
#define ODU_VERSION_LEGAL_TRADEMARKS ""
#define ODU_VERSION_ORIGINAL_FILENAME "RV4410.DLL"
#define ODU_VERSION_PRIVATE_BUILD ""
#define ODU_VERSION_PRODUCT_NAME "RV44-10 ODU Host Library"
#define ODU_VERSION_FILE_DESCRIPTION ODU_VERSION_PRODUCT_NAME
#define ODU_VERSION_PRODUCT_VERSION "Version " ODU_VERSION_NUMBERS_TEXT
#define ODU_VERSION_SPECIAL_BUILD ""

/* String table: the default text and the three query paths, read in the
 * order of their ids. */
#define ODU_STRING_DEFAULT_TEXT 100
#define ODU_STRING_PRODUCT_NAME_PATH 101
#define ODU_STRING_PRODUCT_VERSION_PATH 102
#define ODU_STRING_COMMENTS_PATH 103

#define ODU_TEXT_DEFAULT "RV44-10  ODU"
#define ODU_TEXT_PRODUCT_NAME_PATH "\\StringFileInfo\\04000000\\ProductName"
#define ODU_TEXT_PRODUCT_VERSION_PATH \
  "\\StringFileInfo\\04000000\\ProductVersion"
#define ODU_TEXT_COMMENTS_PATH "\\StringFileInfo\\04000000\\Comments"

#endif
