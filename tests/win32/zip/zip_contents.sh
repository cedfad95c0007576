#!/usr/bin/env bash
# The unpacked zip holds what a Windows user is promised, in one folder
# named after the architecture and version: the bindings, examples, Python
# package and LICENSE as the source tree has them, and texts for Windows
# (CR LF, no links into the README). Its DLL carries no debug sections, its
# version record and PE image version come from the project's version, and
# its export table is the one of the .def file.
#
#   zip_contents.sh UNPACK_DIR VERSION VERSION_RECORD_EXE DEF [FORMAT]   (WINEPREFIX)
set -euo pipefail
unpacked=$1 version=$2 version_record=$3 def=$4 format=${5:-pei-i386}
here=$(cd "$(dirname "$0")" && pwd)
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ "$format" = pei-x86-64 ]; then arch=x64; else arch=win32; fi
top=RV4410-$arch-$version
[ -d "$unpacked/$top" ] || {
  echo "FAIL: the zip holds no folder $top/: $(ls -A "$unpacked")" >&2
  exit 1
}
source_tree=$here/../../..
unpacked=$unpacked/$top

for file in bin/RV4410.dll bin/RV4410.dll.debug bin/odu.exe lib/RV4410.lib \
  lib/libRV4410.dll.a lib/RV4410.def include/rv4410.h \
  include/rv4410_results.h doc/odu.txt README.txt LICENSE \
  bindings/python/setup.py; do
  [ -s "$unpacked/$file" ] || fail "the zip has no $file"
done
# What a host developer copies from: all of it, as in the source tree.
for pair in bindings/csharp:bindings/csharp bindings/pascal:bindings/pascal \
  python/rv4410:bindings/python/rv4410 examples:examples; do
  diff -r -x __pycache__ -x CMakeLists.txt "$source_tree/${pair%%:*}" \
    "$unpacked/${pair#*:}" >&2 || fail "${pair#*:} differs from ${pair%%:*}"
done
cmp "$source_tree/LICENSE" "$unpacked/LICENSE" >&2 ||
  fail "LICENSE is not the source tree's"
grep -q 'Apache License' "$unpacked/LICENSE" ||
  fail "LICENSE is not the Apache License"
grep -q '^### Synopsis' "$unpacked/doc/odu.txt" ||
  fail "doc/odu.txt is not the tool's reference"
! grep -n '](#' "$unpacked/doc/odu.txt" >&2 ||
  fail "doc/odu.txt links to sections it does not have"
for text in README.txt doc/odu.txt; do
  bare=$(grep -c -v $'\r$' "$unpacked/$text" || true)
  [ "$bare" -eq 0 ] || fail "$text: $bare lines end without CR LF"
done
grep -q "^$top"$'\r$' "$unpacked/README.txt" ||
  fail "README.txt does not name its folder $top"

dll=$unpacked/bin/RV4410.dll
sections=$($objdump -h "$dll" | awk '$2 ~ /^\./ {print $2}')
debug=$(echo "$sections" | grep '^\.debug' || true)
[ -z "$debug" ] || fail "debug sections in the zip's DLL: $(echo $debug)"
echo "$sections" | grep -qx '.gnu_debuglink' || fail "no .gnu_debuglink"
$objdump -h "$unpacked/bin/RV4410.dll.debug" | grep -q ' \.debug_info ' ||
  fail "RV4410.dll.debug holds no debug information"

IFS=. read -r major minor patch <<<"$version"
headers=$($objdump -p "$dll")
image=$(echo "$headers" | awk '/^MajorImageVersion/ {a=$2} /^MinorImageVersion/ {b=$2} END {print a "." b}')
[ "$image" = "$major.$minor" ] || fail "PE image version $image, not $major.$minor"

numbers="$major, $minor, $patch, 0"
expected="FIXED $major.$minor.$patch.0 $major.$minor.$patch.0
CompanyName=RV44-10 ODU Project
FileDescription=RV44-10 ODU Host Library
FileVersion=$numbers
LegalCopyright=Copyright the RV4410 host library authors
ProductName=RV44-10 ODU Host Library
ProductVersion=Version $numbers"
actual=$(timeout 120 wine "$version_record" "$(winepath -w "$dll")" | tr -d '\r')
if [ "$expected" != "$actual" ]; then
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  fail "the version record of the zip's DLL"
fi

"$here/../../exports/check_dll_exports.sh" "$dll" "$def" "$format" || fail "export table"
[ "$failures" -eq 0 ] || exit 1
echo "zip contents, version record and exports as expected"
