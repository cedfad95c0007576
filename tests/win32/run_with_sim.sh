#!/usr/bin/env bash
# Runs a Windows test program in the suite's Wine prefix against a native
# simulated unit on loopback: odu-sim (Telnet console, serial console on a
# pty) and a loopback FTP server that serves the unit's FTP root. The pty is
# mapped to COM ports of the prefix, and registry keys written with wine reg
# name them, so discovery finds the unit. Hostile network peers (one silent,
# one dripping, a refused port) stand beside it. A second unit, Telnet only, serves
# the two-minute default fill, which runs in a program of its own beside the
# rest. Everything started here is stopped by its PID on every exit.
#
#   run_with_sim.sh PREFIX PROGRAM [ARGS...]     (env ODU_SIM: odu-sim)
set -euo pipefail
prefix=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

fail() {
  echo "run_with_sim: $*" >&2
  exit 1
}
[ -n "${ODU_SIM:-}" ] && [ -x "$ODU_SIM" ] ||
  fail "ODU_SIM must name the native odu-sim (configure with -DODU_SIM=...)"
[ -d "$prefix/drive_c" ] || fail "no wine prefix at $prefix"

source "$here/wine_env.sh"
wine=$(wine_loader "$(wine_arch)") || fail "no Wine for the prefix at $prefix"

# COM ports the pty is reachable under: those found through the registry
# (two digits, so only the "\\.\" form opens them), one named directly; and
# one on a pty that nobody answers.
discovered_com=12
direct_com=5
driver_com=14
silent_com=15
usb_vendor=1209
sim_password=sim-console-pw
firmware_password=sim-firmware-pw

work=$(mktemp -d "${TMPDIR:-/tmp}/rv4410-wine-XXXXXX")
sim_pid="" ftp_pid="" pasv_ftp_pid="" silent_pid="" hostile_pid="" fill_sim_pid="" fill_pid=""
cleanup() {
  local status=$?
  if [ -n "$fill_pid" ]; then
    kill "$fill_pid" 2>/dev/null || true
    wait "$fill_pid" 2>/dev/null || true
  fi
  # Wine lets go of the pty first: the serial device holds it as its
  # controlling terminal, and the unit's end closing would hang it up.
  timeout 60 wineserver --wait 2>/dev/null || true
  local pid
  for pid in $sim_pid $ftp_pid $pasv_ftp_pid $silent_pid $hostile_pid $fill_sim_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$prefix/dosdevices/com$discovered_com" "$prefix/dosdevices/com$direct_com" \
    "$prefix/dosdevices/com$driver_com" "$prefix/dosdevices/com$silent_com"
  exec 3<&- 4<&- 5<&- 6<&- 7<&- 8<&- 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Reads lines from fd $1 until one starts with $2 (within 20 s); prints it.
wait_for_line() {
  local fd=$1 key=$2 line
  while IFS= read -r -t 20 -u "$fd" line; do
    case $line in "$key"*)
      echo "$line"
      return 0
      ;;
    esac
  done
  return 1
}

ftp_root=$work/ftp
mkdir -p "$ftp_root/ramdisk/tmp"

mkfifo "$work/sim.out" "$work/ftp.out" "$work/silent.out" "$work/fill-sim.out" \
  "$work/hostile.out" "$work/pasv-ftp.out"
# Passwords go by the environment: other users read the argument list.
ODU_SIM_PASSWORD=$sim_password ODU_SIM_FIRMWARE_PASSWORD=$firmware_password \
  "$ODU_SIM" --telnet 127.0.0.1:0 --pty --ftp-root "$ftp_root" \
  --trace "$work/sim.trace" >"$work/sim.out" &
sim_pid=$!
exec 3<"$work/sim.out"
telnet_line=$(wait_for_line 3 "odu-sim: telnet ") || fail "odu-sim did not report its Telnet port"
serial_line=$(wait_for_line 3 "odu-sim: serial ") || fail "odu-sim did not report its pty"
wait_for_line 3 "odu-sim: ready" >/dev/null || fail "odu-sim did not become ready"
telnet_port=${telnet_line##*:}
pty=${serial_line#odu-sim: serial }

ODU_SIM_PASSWORD=$sim_password "$ODU_SIM" --telnet 127.0.0.1:0 \
  --trace "$work/fill-sim.trace" >"$work/fill-sim.out" &
fill_sim_pid=$!
exec 6<"$work/fill-sim.out"
fill_telnet_line=$(wait_for_line 6 "odu-sim: telnet ") || fail "the fill's odu-sim did not report its port"
wait_for_line 6 "odu-sim: ready" >/dev/null || fail "the fill's odu-sim did not become ready"

FTP_SERVER_PASSWORD=$firmware_password /usr/bin/python3 "$repo/scripts/ftp_server.py" \
  --root "$ftp_root" --port 0 --user root --login-folder /root >"$work/ftp.out" &
ftp_pid=$!
exec 4<"$work/ftp.out"
ftp_line=$(wait_for_line 4 "ftp_server ready port=") || fail "the FTP server did not start"
ftp_port=${ftp_line##*port=}
# The same root behind a server (or firewall) that takes passive data
# connections only.
FTP_SERVER_PASSWORD=$firmware_password /usr/bin/python3 "$repo/scripts/ftp_server.py" \
  --root "$ftp_root" --port 0 --user root --login-folder /root \
  --refuse PORT --refuse EPRT >"$work/pasv-ftp.out" &
pasv_ftp_pid=$!
exec 8<"$work/pasv-ftp.out"
pasv_ftp_line=$(wait_for_line 8 "ftp_server ready port=") || fail "the passive-only FTP server did not start"

# Holds a pty's master open and never reads or writes it.
/usr/bin/python3 -c '
import os, pty, signal, sys, tty
master, slave = pty.openpty()
tty.setraw(slave)
print("silent " + os.ttyname(slave), flush=True)
signal.pause()
' >"$work/silent.out" &
silent_pid=$!
exec 5<"$work/silent.out"
silent_line=$(wait_for_line 5 "silent ") || fail "no silent pty"
ln -sfn "${silent_line#silent }" "$prefix/dosdevices/com$silent_com"

/usr/bin/python3 "$here/hostile_units.py" >"$work/hostile.out" &
hostile_pid=$!
exec 7<"$work/hostile.out"
hostile_line=$(wait_for_line 7 "hostile ") || fail "the hostile network units did not start"

reg_add() {
  timeout 120 "$wine" reg add "$@" /f >/dev/null || fail "wine reg add $1 failed"
}
ln -sfn "$pty" "$prefix/dosdevices/com$direct_com"
# The NT family's key of the unit's USB interface.
reg_add "HKLM\\SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_${usb_vendor}&Pid_0028&Mi_00\\0_00\\Device Parameters" \
  /v PortName /t REG_SZ /d "COM$discovered_com"
# The 95 family's serial driver keys: another device first, so the scan has
# to go on to find the unit.
slabcr="HKLM\\Enum\\SLABCR\\guid"
reg_add "$slabcr\\0000" /v CRLowerDeviceID /t REG_SZ /d "USB\\VID_${usb_vendor}&PID_0029&MI_00\\0_00"
reg_add "$slabcr\\0000" /v Portname /t REG_SZ /d "COM3"
reg_add "$slabcr\\0001" /v CRLowerDeviceID /t REG_SZ /d "USB\\VID_${usb_vendor}&PID_0028&MI_00\\0_00"
reg_add "$slabcr\\0001" /v Portname /t REG_SZ /d "COM$driver_com"

export ODU_TELNET_PORT=$telnet_port ODU_FTP_PORT=$ftp_port
export ODU_USB_VENDOR_ID=$usb_vendor ODU_FIRMWARE_PASSWORD=$firmware_password
export ODU_TEST_PASSWORD=$sim_password
export ODU_TEST_DISCOVERED_PORT="\\\\.\\COM$discovered_com" ODU_TEST_DIRECT_PORT="COM$direct_com"
export ODU_TEST_SILENT_PORT="\\\\.\\COM$silent_com"
# "silent=P drip=Q closed=R", as hostile_units.py prints it.
export ODU_TEST_HOSTILE_PORTS=${hostile_line#hostile }
export ODU_TEST_FILL_TELNET_PORT=${fill_telnet_line##*:}
export ODU_TEST_PASSIVE_FTP_PORT=${pasv_ftp_line##*port=}
export ODU_TEST_FTP_ROOT=$("$wine" winepath -w "$ftp_root" 2>/dev/null)
unset ODU_SERIAL_PORT ODU_TRACE

# The whole program on Wine's own Windows version (an NT version above 5),
# then discovery again as Windows XP (NT 5, the USB key) and as Windows 98
# (the driver keys). Each pass maps only the COM port its procedure names,
# so an open proves which keys were read.
exe=$(basename "$1")
app_key="HKCU\\Software\\Wine\\AppDefaults\\$exe"
discovery_filter="--gtest_filter=SerialUnit.Discovery*:SerialUnit.OpenFailures"
status=0
run_pass() {
  local version=$1 com=$2
  shift 2
  rm -f "$prefix/dosdevices/com$discovered_com" "$prefix/dosdevices/com$driver_com"
  ln -sfn "$pty" "$prefix/dosdevices/com$com"
  if [ "$version" = default ]; then
    timeout 120 "$wine" reg delete "$app_key" /f >/dev/null 2>&1 || true
  else
    reg_add "$app_key" /v Version /t REG_SZ /d "$version"
  fi
  echo "---- $* (Windows version: $version) ----"
  timeout 300 "$wine" "$@" || status=1
}
fill_filter="--gtest_filter=DefaultFillWithAWindow.*"
# A caller's own arguments (a filter, say) choose the one pass.
if [ $# -eq 1 ]; then
  # The fill waits out two minutes of real time; the passes run meanwhile.
  timeout 300 "$wine" "$1" "$fill_filter" >"$work/fill.out" 2>&1 &
  fill_pid=$!
  run_pass default "$discovered_com" "$@" "--gtest_filter=-DefaultFillWithAWindow.*"
  run_pass winxp "$discovered_com" "$@" "$discovery_filter"
  run_pass win98 "$driver_com" "$@" "$discovery_filter"
  echo "---- $1 $fill_filter (beside the passes above) ----"
  wait "$fill_pid" || status=1
  fill_pid=""
  cat "$work/fill.out"
else
  run_pass default "$discovered_com" "$@"
fi
timeout 120 "$wine" reg delete "$app_key" /f >/dev/null 2>&1 || true

if [ "$status" -ne 0 ]; then
  for trace in "$work/sim.trace" "$work/fill-sim.trace"; do
    [ -s "$trace" ] || continue
    echo "---- $(basename "$trace"): console transcript (last 60 lines) ----" >&2
    tail -n 60 "$trace" >&2
  done
fi
exit "$status"
