#!/usr/bin/env bash
# A Wine prefix of the test run's own: setup creates it, run runs a Windows
# program in it, cleanup waits for the wineserver and removes it. A Wine that
# cannot start fails the suite loudly.
set -euo pipefail
action=$1 prefix=$2
shift 2
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
case $action in
  setup)
    rm -rf "$prefix"
    mkdir -p "$prefix"
    if ! timeout 540 wineboot --init >"$prefix.boot.log" 2>&1; then
      cat "$prefix.boot.log" >&2
      echo "wine could not start" >&2
      exit 1
    fi
    timeout 120 wineserver --wait || true
    ;;
  run)
    [ -d "$prefix/drive_c" ] || { echo "no wine prefix at $prefix" >&2; exit 1; }
    exec timeout 1100 wine "$@"
    ;;
  cleanup)
    timeout 120 wineserver --wait || wineserver -k || true
    rm -rf "$prefix" "$prefix.boot.log"
    ;;
esac
