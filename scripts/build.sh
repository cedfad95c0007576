#!/usr/bin/env bash
# Builds every target: the native Linux tree (build/linux), the libFuzzer
# harnesses in a clang tree (build/fuzz), the native suite under sanitizers
# (build/asan, build/tsan), and the 32-bit and 64-bit Windows DLLs with their
# Windows tests (build/win32, build/win64).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/linux -j"$jobs"
if [ "${ODU_SKIP_FUZZ:-0}" != 1 ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -DODU_FUZZ=ON \
    -DODU_FUZZ_RUNS="${ODU_FUZZ_RUNS:-50000}" >/dev/null
  cmake --build build/fuzz -j"$jobs"
fi
# The native suite again, under ASan+UBSan (build/asan) and TSan (build/tsan).
if [ "${ODU_SKIP_SANITIZE:-0}" != 1 ]; then
  for tree in asan:address,undefined tsan:thread; do
    CC=clang CXX=clang++ cmake -S . -B "build/${tree%%:*}" \
      -DODU_SANITIZE="${tree#*:}" >/dev/null
    cmake --build "build/${tree%%:*}" -j"$jobs"
  done
fi
if [ "${ODU_SKIP_WINE:-0}" != 1 ]; then
  for tree in win32:i686 win64:x86_64; do
    cmake -S . -B "build/${tree%:*}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-${tree#*:}-w64-mingw32.cmake" \
      -DODU_SIM="$PWD/build/linux/sim/odu-sim" \
      -DODU_LINUX_TOOL="$PWD/build/linux/tools/odu/odu" >/dev/null
    cmake --build "build/${tree%:*}" -j"$jobs"
  done
fi
