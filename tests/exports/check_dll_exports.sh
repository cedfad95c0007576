#!/usr/bin/env bash
# The DLL is of the expected format (pei-i386 or pei-x86-64: a 64-bit Wine
# runs a 32-bit program too, so the suite alone would not tell); its export
# table holds every name of the .def file, undecorated, at its ordinal; and
# it imports Windows system DLLs only.
#
#   check_dll_exports.sh DLL DEF [FORMAT]      (env OBJDUMP: the tree's objdump)
set -euo pipefail
dll=$1 def=$2 format=${3:-pei-i386}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
dump=$($objdump -p "$dll")
actual_format=$(echo "$dump" | sed -n 's/.*file format //p' | head -n 1)
if [ "$actual_format" != "$format" ]; then
  echo "$dll is $actual_format, not $format" >&2
  exit 1
fi
expected=$(awk '/@[0-9]+/ {sub("@","",$2); print $2, $1}' "$def" | sort -n)
# The name table lists "[index] name"; the ordinal is the index plus the base.
base=$(echo "$dump" | awk '/^Ordinal Base/ {print $3}')
actual=$(echo "$dump" | awk -v base="$base" '/\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[ \t]*\[/ {gsub(/[\[\]]/," "); print $1 + base, $2; next} t && NF==0 {t=0}' | sort -n)
if [ "$expected" != "$actual" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  echo "export table of $dll differs from $def" >&2
  exit 1
fi
imports=$(echo "$dump" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
allowed='^(kernel32|user32|ws2_32|wininet|version|advapi32|msvcrt|ucrtbase|api-ms-win-.*|ntdll|shell32|ole32|wsock32)\.dll$'
bad=$(echo "$imports" | grep -Ev "$allowed" || true)
if [ -n "$bad" ]; then
  echo "non-system imports: $bad" >&2
  exit 1
fi
echo "$format; $(echo "$actual" | wc -l) exports at their ordinals; imports: $(echo $imports)"
