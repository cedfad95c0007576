#!/usr/bin/env bash
# Builds the release zip from the build tree with CPack and unpacks it into
# a fresh folder, where the other zip tests take everything from; the zip
# holds one folder named as the zip.
#
#   make_zip.sh BUILD_DIR UNPACK_DIR
set -euo pipefail
build=$1 unpacked=$2
rm -rf "$build/package" "$unpacked"
(cd "$build" && cpack --config CPackConfig.cmake -G ZIP >/dev/null)
zips=("$build"/package/RV4410-*.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || {
  echo "make_zip: expected one zip in $build/package" >&2
  exit 1
}
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "${zips[0]}")
echo "$(basename "${zips[0]}"): $(stat -c %s "${zips[0]}") bytes"
(cd "$unpacked" && find . -type f | sort)
# Everything in one folder named as the zip.
name=$(basename "${zips[0]}" .zip)
top=$(cd "$unpacked" && ls -A)
[ "$top" = "$name" ] && [ -d "$unpacked/$name" ] || {
  echo "make_zip: the zip's top level is \"${top//$'\n'/ }\", not one folder $name/" >&2
  exit 1
}
