#!/usr/bin/env bash
# Installs what building, the demo and the tests need on a Debian machine.
# Idempotent: packages already present are left alone.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

packages=(cmake g++ make pkg-config clang-format clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev
  libcurl4-openssl-dev libcli11-dev nlohmann-json3-dev
  libsqlite3-dev libpq-dev libtomlplusplus-dev postgresql prometheus
  libcpp-httplib-dev chromium python3-websocket python3-pil
  python3 python3-pyftpdlib socat picocom minicom procps doxygen
  inetutils-telnet tmux
  help2man man-db groff-base bash-completion dpkg-dev lintian binutils file
  python3-pytest python3-setuptools python3-venv python3-numpy
  mono-mcs mono-runtime fp-compiler fp-units-rtl
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 llvm lld)
wine_packages=(wine wine32:i386 wine64)

for p in "${packages[@]}"; do have "$p" || need+=("$p"); done
# npm bundles the dashboard's charting library at build time; a Node.js
# from elsewhere (one that brings its own npm) is left alone.
command -v npm >/dev/null 2>&1 || need+=(nodejs npm)
if [ "${ODU_SKIP_WINE:-0}" != 1 ]; then
  for p in "${wine_packages[@]}"; do have "$p" || need+=("$p"); done
fi

if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  if printf '%s\n' "${need[@]}" | grep -q ':i386'; then
    dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
