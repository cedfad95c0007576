#!/usr/bin/env bash
# The DLL's export table holds every name of the .def file, undecorated, at
# its ordinal; and the DLL imports Windows system DLLs only.
set -euo pipefail
dll=$1 def=$2
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
dump=$($objdump -p "$dll")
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
echo "$(echo "$actual" | wc -l) exports at their ordinals; imports: $(echo $imports)"
