#!/usr/bin/env bash
# Placeholder demo until the simulated unit and the command-line tool land:
# builds the library and prints its version text.
set -euo pipefail
cd "$(dirname "$0")/.."
ODU_SKIP_WINE=1 ./scripts/install-deps.sh
ODU_SKIP_WINE=1 ./scripts/build.sh
/usr/bin/python3 - <<'PY'
import ctypes
lib = ctypes.CDLL("build/linux/libRV4410.so")
buf = ctypes.create_string_buffer(128)
lib.odu_GetDllVersion(buf, len(buf))
print(buf.value.decode())
PY
