#!/usr/bin/env bash
# Makes the .deb from the build's install rules into WORK_DIR.
#   deb_build.sh BUILD_DIR WORK_DIR
source "$(dirname "$0")/common.sh"
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
ls "$work"/*.deb
