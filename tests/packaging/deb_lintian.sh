#!/usr/bin/env bash
# lintian finds no error in the .deb, and no warning but those known below;
# its report is printed for review.
#   deb_lintian.sh WORK_DIR
source "$(dirname "$0")/common.sh"
deb=$(ls "$1"/*.deb)
# One package holds the library, its development files and the tools, so
# the library's name and its .so link are not where lintian wants them;
# the .pc file is in lib/, not in a multiarch folder.
known='link-to-shared-library-in-wrong-package|package-name-doesnt-match-sonames'
known+='|pkg-config-unavailable-for-cross-compilation'
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
echo "$report"
[ "$status" -eq 0 ] || fail "lintian ended with status $status"
if grep -q '^E: ' <<<"$report"; then fail "lintian reports errors"; fi
new=$(grep '^W: ' <<<"$report" | grep -Ev "^W: [^:]*: ($known)( |$)" || true)
[ -z "$new" ] || fail "new lintian warnings: $new"
