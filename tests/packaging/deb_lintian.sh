#!/usr/bin/env bash
# lintian finds no error in the .deb; its warnings are printed for review.
#   deb_lintian.sh WORK_DIR
source "$(dirname "$0")/common.sh"
deb=$(ls "$1"/*.deb)
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
echo "$report"
[ "$status" -eq 0 ] || fail "lintian ended with status $status"
if grep -q '^E: ' <<<"$report"; then fail "lintian reports errors"; fi
