#!/usr/bin/env bash
# Installs what is missing, builds every target and runs every test: the
# native suites, then the Windows suite under Wine on both DLLs.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
status=0
(cd build/linux && ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)") || status=1
if [ "${ODU_SKIP_FUZZ:-0}" != 1 ]; then
  (cd build/fuzz && ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)") || status=1
fi
# The first sanitizer report ends its test with a failure.
if [ "${ODU_SKIP_SANITIZE:-0}" != 1 ]; then
  (cd build/asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)") || status=1
  (cd build/tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)") || status=1
fi
if [ "${ODU_SKIP_WINE:-0}" != 1 ]; then
  # The two Windows suites side by side: each waits mostly on its unit's
  # two-minute default fill, and each has its own prefix, units and ports.
  logs=$(mktemp -d)
  pids=()
  for tree in win32 win64; do
    (cd "build/$tree" && ctest --output-on-failure) >"$logs/$tree.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  for tree in win32 win64; do
    echo "==== build/$tree ===="
    cat "$logs/$tree.log"
  done
  rm -rf "$logs"
fi
exit $status
