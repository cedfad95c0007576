#!/usr/bin/env bash
# The shared library exports exactly the names of the DLL's .def file, plus
# the two progress-window functions that only non-Windows hosts get.
set -euo pipefail
so=$1 def=$2
expected=$( (awk '/@[0-9]+/ {print $1}' "$def"; printf 'odu_CreateProgressWindow\nodu_DestroyProgressWindow\n') | sort)
actual=$(nm -D --defined-only "$so" | awk '$2 == "T" {print $3}' | sort)
if [ "$expected" != "$actual" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  echo "exports of $so differ from $def" >&2
  exit 1
fi
echo "$(echo "$actual" | wc -l) exports match"
