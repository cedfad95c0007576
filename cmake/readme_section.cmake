# Writes one section of a Markdown page (from its "## " heading to the next)
# to a text file: the tool's reference (docs/odu.md) for users who get no
# docs folder. Links to other pages or sections lead nowhere in a text
# file: each becomes its text.
#
#   cmake -DREADME=... -DHEADING="odu(1)" -DOUT=... -P readme_section.cmake
file(READ ${README} text)
string(FIND "${text}" "\n## ${HEADING}\n" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "${README} has no section \"## ${HEADING}\"")
endif()
math(EXPR begin "${begin} + 1")
string(SUBSTRING "${text}" ${begin} -1 section)
string(FIND "${section}" "\n## " end)
if(NOT end EQUAL -1)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${section}" 0 ${end} section)
endif()
string(REGEX REPLACE "\\[([^]]*)\\]\\((#|[A-Za-z0-9_./-]+\\.md)[^)]*\\)" "\\1"
  section "${section}")
# Windows editors expect CR LF.
string(REPLACE "\n" "\r\n" section "${section}")
file(WRITE ${OUT} "${section}")
