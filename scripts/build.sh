#!/usr/bin/env bash
# Builds the trees of CMakePresets.json, those named on the command line or
# all of them: linux (native), asan (the native suite under ASan+UBSan and
# the libFuzzer harnesses, clang), tsan (the suites that run threads, clang),
# win32 and win64 (mingw-w64: the DLLs, odu.exe and the Windows suite, which
# drives build/linux's odu-sim, so linux comes first).
# ODU_SKIP_SANITIZE=1, ODU_SKIP_FUZZ=1 and ODU_SKIP_WINE=1 leave trees out.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(linux asan tsan win32 win64)
# A compiler cache, where one is installed, makes a second build cheap.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
for tree in "${trees[@]}"; do
  extra=()
  case $tree in
    asan)
      [ "${ODU_SKIP_SANITIZE:-0}" = 1 ] && continue
      fuzz=ON
      [ "${ODU_SKIP_FUZZ:-0}" = 1 ] && fuzz=OFF
      extra=(-DODU_FUZZ=$fuzz -DODU_FUZZ_RUNS="${ODU_FUZZ_RUNS:-50000}") ;;
    tsan) [ "${ODU_SKIP_SANITIZE:-0}" = 1 ] && continue ;;
    win32|win64) [ "${ODU_SKIP_WINE:-0}" = 1 ] && continue ;;
  esac
  cmake --preset "$tree" "${launcher[@]}" "${extra[@]}" >/dev/null
  cmake --build --preset "$tree" -j"$jobs"
done
