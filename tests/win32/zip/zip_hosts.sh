#!/usr/bin/env bash
# Two host programs built from the unpacked zip alone (its header and an
# import library): mingw gcc against libRV4410.dll.a by the mingw line of
# docs/windows.md and of the zip's README.txt, run as written beside the
# unpacked folder, and clang in MSVC mode with lld-link against RV4410.lib. Each
# opens the simulated unit and reads its status; "HOST:PORT" targets good
# and bad; and a port set through SetEnvironmentVariableA reaches the unit.
#
#   zip_hosts.sh UNPACK_DIR ARCH   (ARCH i686 or x86_64; env ODU_SIM, WINEPREFIX)
set -euo pipefail
unpacked=$1 arch=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/unit.sh"
top=("$unpacked"/RV4410-*/)
top=${top[0]%/}

if [ "$arch" = x86_64 ]; then
  machine=i386:x86-64 target=x86_64-pc-windows-msvc
else
  machine=i386 target=i686-pc-windows-msvc
fi
dlltool=$(command -v llvm-dlltool || command -v llvm-dlltool-14)
lld_link=$(command -v lld-link || command -v lld-link-14)

mkdir -p "$work/gnu" "$work/msvc"
cp "$top/bin/RV4410.dll" "$work/gnu/"
cp "$top/bin/RV4410.dll" "$work/msvc/"

# The line for this compiler in docs/windows.md and README.txt, the same.
mingw_line() {
  grep -m1 "^ *$arch-w64-mingw32-gcc host\.c " "$1" | tr -d '\r' |
    sed 's/^ *//' || true
}
readme_line=$(mingw_line "$here/../../../docs/windows.md")
[ -n "$readme_line" ] || {
  echo "FAIL: docs/windows.md has no $arch-w64-mingw32-gcc line" >&2
  exit 1
}
expect_same "README.txt's mingw line is docs/windows.md's" "$readme_line" \
  "$(mingw_line "$top/README.txt")"
cp "$here/host.c" "$work/gnu/"
ln -s "$top" "$work/gnu/$(basename "$top")"
read -ra command <<<"$readme_line"
(cd "$work/gnu" && "${command[@]}") || {
  echo "FAIL: docs/windows.md's line, run beside the unpacked zip: $readme_line" >&2
  exit 1
}

# No Windows SDK on Debian: the system import libraries come from the
# entries the host uses (undecorated on x86_64), windows.h from a stand-in.
for dll in kernel32 user32; do
  if [ "$arch" = x86_64 ]; then
    sed 's/@[0-9]*$//' "$here/msvc_sdk/$dll.def" >"$work/$dll.def"
  else
    cp "$here/msvc_sdk/$dll.def" "$work/$dll.def"
  fi
  "$dlltool" -m "$machine" -k -d "$work/$dll.def" -l "$work/$dll.lib"
done
clang --target="$target" -ffreestanding -fno-builtin -Wall -Werror \
  -DHOST_WITHOUT_RUNTIME -isystem "$here/msvc_sdk" -I"$top/include" \
  -c "$here/host.c" -o "$work/host.obj"
"$lld_link" /nologo /subsystem:console /entry:mainCRTStartup \
  /out:"$work/msvc/host.exe" "$work/host.obj" "$top/lib/RV4410.lib" \
  "$work/kernel32.lib" "$work/user32.lib"

start_unit
serial=RV000015  # odu-sim's identity for --seed 15

run_host() {  # FLAVOUR TARGETS [ENV ARGUMENTS...]
  local flavour=$1 targets=$2
  shift 2
  (cd "$work/$flavour" && env "$@" HOST_TARGETS="$targets" \
    HOST_PASSWORD="$unit_password" timeout 120 wine host.exe |
    tr -d '\r' | grep -v '^version: ')
}

# Both hosts, the port from ODU_TELNET_PORT as the process starts.
for flavour in gnu msvc; do
  expect_same "$flavour host reads the status" \
    "127.0.0.1: 0 RV44-10 $serial" \
    "$(run_host "$flavour" 127.0.0.1 ODU_TELNET_PORT="$unit_port")"
done

# Targets that carry the port, where ODU_TELNET_PORT names a closed one.
p=$unit_port
expect_same "HOST:PORT targets" \
  "127.0.0.1:$p: 0 RV44-10 $serial
localhost:$p: 0 RV44-10 $serial
127.0.0.1: 10061
127.0.0.1:: 87
127.0.0.1:telnet: 87
127.0.0.1:0: 87
127.0.0.1:65536: 87
127.0.0.1:$p:$p: 87" \
  "$(run_host gnu "127.0.0.1:$p;localhost:$p;127.0.0.1;127.0.0.1:;127.0.0.1:telnet;127.0.0.1:0;127.0.0.1:65536;127.0.0.1:$p:$p" \
    ODU_TELNET_PORT=1)"

# The port set by the host through SetEnvironmentVariableA, after the C
# runtime took its copy of the environment (where ODU_TELNET_PORT is unset).
for flavour in gnu msvc; do
  expect_same "$flavour host sets ODU_TELNET_PORT through the Win32 API" \
    "127.0.0.1: 0 RV44-10 $serial" \
    "$(run_host "$flavour" 127.0.0.1 -u ODU_TELNET_PORT HOST_TELNET_PORT="$unit_port")"
done

[ "$failures" -eq 0 ] || exit 1
echo "both hosts linked from the zip and read the unit"
