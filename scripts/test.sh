#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test: the
# native suites, then the Windows suite under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
status=0
(cd build/linux && ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)") || status=1
if [ "${ODU_SKIP_FUZZ:-0}" != 1 ]; then
  (cd build/fuzz && ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)") || status=1
fi
if [ "${ODU_SKIP_WINE:-0}" != 1 ]; then
  (cd build/win32 && ctest --output-on-failure) || status=1
fi
exit $status
