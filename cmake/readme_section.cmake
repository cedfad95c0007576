# Writes one section of the documentation (from its "## " heading to the
# next) to a text file: the tool's reference for users who get no README.
# The section is taken from README when it has it, else from the first page
# of the docs/ folder beside README that has it (the odu reference is
# docs/odu.md). Links to other pages or sections lead nowhere in a text
# file: each becomes its text.
#
#   cmake -DREADME=... -DHEADING="odu(1)" -DOUT=... -P readme_section.cmake
get_filename_component(top ${README} DIRECTORY)
file(GLOB pages ${top}/docs/*.md)
list(SORT pages)
set(section "")
foreach(page ${README} ${pages})
  file(READ ${page} text)
  string(FIND "${text}" "\n## ${HEADING}\n" begin)
  if(NOT begin EQUAL -1)
    set(source ${page})
    break()
  endif()
endforeach()
if(begin EQUAL -1)
  message(FATAL_ERROR
    "neither ${README} nor ${top}/docs/*.md has a section \"## ${HEADING}\"")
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
