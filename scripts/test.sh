#!/usr/bin/env bash
# Installs what is missing, builds every tree and runs every suite: native,
# ASan+UBSan with the fuzz harnesses, TSan, and the Windows suites under Wine
# on both DLLs. The Windows suites wait mostly on their units (a default fill
# takes two minutes of the unit's time), so they run while the sanitizer
# trees build. Each step's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
status=0
logs=$(mktemp -d)
pids=()
times=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$logs"' EXIT

# step NAME COMMAND...: runs it, notes its time, and a failure in status.
step() {
  local name=$1 start=$SECONDS
  shift
  "$@" || status=1
  times+=("$name $((SECONDS - start)) s")
}

step install-deps ./scripts/install-deps.sh
[ $status = 0 ] || exit 1
for tree in linux win32 win64; do
  step "build $tree" ./scripts/build.sh "$tree"
done
[ $status = 0 ] || exit 1
windows_start=$SECONDS
if [ "${ODU_SKIP_WINE:-0}" != 1 ]; then
  for tree in win32 win64; do
    ctest --preset "$tree" >"$logs/$tree.log" 2>&1 &
    pids+=($!)
  done
fi
step "test linux" ctest --preset linux -j"$jobs"
if [ "${ODU_SKIP_SANITIZE:-0}" != 1 ]; then
  # The first sanitizer report ends its test with a failure.
  for tree in asan tsan; do
    step "build $tree" ./scripts/build.sh "$tree"
    step "test $tree" ctest --preset "$tree" -j"$jobs"
  done
fi
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
[ ${#pids[@]} = 0 ] || times+=("test win32+win64 (beside the above) $((SECONDS - windows_start)) s")
for tree in win32 win64; do
  [ -f "$logs/$tree.log" ] || continue
  echo "==== build/$tree ===="
  cat "$logs/$tree.log"
done
printf 'time: %s\n' "${times[@]}" "all $SECONDS s"
exit $status
