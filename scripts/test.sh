#!/usr/bin/env bash
# Installs what is missing, builds every tree and runs every suite: native,
# ASan+UBSan with the fuzz harnesses, TSan, and the Windows suites under Wine
# on both DLLs. The Windows suites wait mostly on their units (a default fill
# takes two minutes of the unit's time), so they run while the sanitizer
# trees build.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
status=0
logs=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$logs"' EXIT

./scripts/build.sh linux win32 win64
if [ "${ODU_SKIP_WINE:-0}" != 1 ]; then
  for tree in win32 win64; do
    ctest --preset "$tree" >"$logs/$tree.log" 2>&1 &
    pids+=($!)
  done
fi
ctest --preset linux -j"$jobs" || status=1
if [ "${ODU_SKIP_SANITIZE:-0}" != 1 ]; then
  # The first sanitizer report ends its test with a failure.
  for tree in asan tsan; do
    ./scripts/build.sh "$tree"
    ctest --preset "$tree" -j"$jobs" || status=1
  done
fi
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
done
for tree in win32 win64; do
  [ -f "$logs/$tree.log" ] || continue
  echo "==== build/$tree ===="
  cat "$logs/$tree.log"
done
exit $status
