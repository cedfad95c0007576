#!/usr/bin/env bash
# A Wine prefix of the test run's own: setup creates it (for ODU_WINE_ARCH,
# win32 or win64), run runs a Windows program in it, cleanup waits for the
# wineserver and removes it. A Wine that cannot start fails the suite loudly.
set -euo pipefail
action=$1 prefix=$2
shift 2
source "$(dirname "$0")/wine_env.sh"
case $action in
  setup)
    rm -rf "$prefix"
    mkdir -p "$prefix"
    arch=$(wine_arch)
    wine=$(wine_loader "$arch")
    # The architecture is set when the prefix is made: with a 64-bit Wine
    # installed, a prefix is otherwise 64-bit also for the 32-bit suite.
    if ! WINEARCH=$arch timeout 540 "$wine" wineboot --init >"$prefix.boot.log" 2>&1; then
      cat "$prefix.boot.log" >&2
      echo "wine could not start" >&2
      exit 1
    fi
    timeout 120 wineserver --wait || true
    ;;
  run)
    [ -d "$prefix/drive_c" ] || { echo "no wine prefix at $prefix" >&2; exit 1; }
    wine=$(wine_loader "$(wine_arch)")
    exec timeout 1100 "$wine" "$@"
    ;;
  cleanup)
    timeout 120 wineserver --wait || wineserver -k || true
    rm -rf "$prefix" "$prefix.boot.log"
    ;;
esac
