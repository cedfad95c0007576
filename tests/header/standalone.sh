#!/usr/bin/env bash
# rv4410.h on Windows needs no Windows SDK: clang in MSVC mode and mingw gcc
# compile a host with only the compiler's own headers on the include path,
# and with a windows.h included before and after the header (a stand-in, and
# for mingw also the real one), as C before and after C11 and as C++, STRICT
# and NO_STRICT.
#
#   standalone.sh INCLUDE_DIR
set -euo pipefail
include=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rv4410-header-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

for tool in clang i686-w64-mingw32-gcc x86_64-w64-mingw32-gcc; do
  command -v "$tool" >/dev/null || {
    echo "standalone: $tool is missing" >&2
    exit 1
  }
done

# compile LABEL COMPILER ARGS...
compile() {
  local label=$1
  shift
  if ! "$@" -fsyntax-only -Wall -Wextra -Werror -pedantic-errors \
    -I"$include" "$here/host.c" 2>"$work/err"; then
    echo "FAIL: $label" >&2
    sed 's/^/  /' "$work/err" >&2
    failures=$((failures + 1))
  fi
}

# The stand-in goes by -I, not -isystem: a repeated typedef in it is
# reported, where a system header's is not.
stand_in=("none" "-DWINDOWS_FIRST -I$here/sdk" "-DWINDOWS_AFTER -I$here/sdk")
# clang in MSVC mode takes a repeated typedef in any C, as MSVC does; C89
# is MSVC's C without /std (no __STDC_VERSION__).
for target in i686-pc-windows-msvc x86_64-pc-windows-msvc; do
  own=(--target="$target" -nostdinc -ffreestanding
    -isystem "$(clang -print-resource-dir)/include")
  for language in "c -std=c89" "c -std=c99" "c -std=c11" "c++ -std=c++98" \
    "c++ -std=c++17"; do
    for strict in "" -DNO_STRICT; do
      for windows in "${stand_in[@]}"; do
        # shellcheck disable=SC2086
        compile "clang $target $language $strict ${windows%% *}" \
          clang "${own[@]}" -x $language $strict ${windows#none}
      done
    done
  done
done

for gcc in i686-w64-mingw32-gcc x86_64-w64-mingw32-gcc; do
  own=(-nostdinc -ffreestanding -isystem "$($gcc -print-file-name=include)")
  for language in "c -std=c99" "c -std=c11" "c++ -std=c++17"; do
    for strict in "" -DNO_STRICT; do
      for windows in "${stand_in[@]}"; do
        # shellcheck disable=SC2086
        compile "$gcc $language $strict ${windows%% *}" \
          "$gcc" "${own[@]}" -x $language $strict ${windows#none}
      done
      for order in -DWINDOWS_FIRST -DWINDOWS_AFTER; do
        # shellcheck disable=SC2086
        compile "$gcc $language $strict $order, the real windows.h" \
          "$gcc" -x $language $strict $order
      done
    done
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "rv4410.h compiles without a Windows SDK, before and after windows.h"
