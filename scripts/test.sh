#!/usr/bin/env bash
# Installs what is missing, builds every tree and runs every suite: native,
# ASan+UBSan with the fuzz harnesses, TSan, and the Windows suites under Wine
# on both DLLs. Suites spend much of their time waiting on their units (a
# Windows default fill takes two minutes of the unit's time), so the next
# tree builds beside them at a lower priority: the suites keep the CPU when
# they want it. Each step's time is printed at the end.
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
# beside NAME COMMAND...: starts a suite in the background, its output kept
# for later; `collect NAME` waits for it and prints that output.
beside() {
  local name=$1
  shift
  (
    start=$SECONDS
    rc=0
    "$@" >"$logs/$name.log" 2>&1 || rc=$?
    echo "$((SECONDS - start))" >"$logs/$name.time"
    exit $rc
  ) &
  pids+=($!)
  eval "pid_${name//[^a-z0-9]/_}=$!"
}
collect() {
  local name=$1 var="pid_${1//[^a-z0-9]/_}"
  wait "${!var}" || status=1
  echo "==== $name ===="
  cat "$logs/$name.log"
  times+=("$name $(cat "$logs/$name.time" 2>/dev/null || echo '?') s (beside the builds)")
}
build_low() { nice -n 15 ./scripts/build.sh "$@"; }

step install-deps ./scripts/install-deps.sh
[ $status = 0 ] || exit 1
for tree in linux win32 win64; do
  step "build $tree" ./scripts/build.sh "$tree"
done
[ $status = 0 ] || exit 1
if [ "${ODU_SKIP_WINE:-0}" != 1 ]; then
  beside "test win32" ctest --preset win32
  beside "test win64" ctest --preset win64
fi
beside "test linux" ctest --preset linux -j"$jobs"
if [ "${ODU_SKIP_SANITIZE:-0}" != 1 ]; then
  # The first sanitizer report ends its test with a failure. The TSan tree
  # is the smaller: its suites run beside the ASan tree's build.
  step "build tsan" build_low tsan
  beside "test tsan" ctest --preset tsan -j"$jobs"
  step "build asan" build_low asan
  collect "test linux"
  collect "test tsan"
  step "test asan" ctest --preset asan -j"$jobs"
else
  collect "test linux"
fi
if [ "${ODU_SKIP_WINE:-0}" != 1 ]; then
  collect "test win32"
  collect "test win64"
fi
printf 'time: %s\n' "${times[@]}" "all $SECONDS s"
exit $status
