#!/usr/bin/env bash
# Runs a binding's test program against odu-sim on a free loopback port:
# ODU_TELNET_PORT names the port, ODU_TEST_PASSWORD the console password.
# The unit is stopped by its PID on every exit.
#
#   run_with_sim.sh PROGRAM [ARGS...]     (env ODU_SIM: odu-sim)
set -euo pipefail
[ -x "${ODU_SIM:-}" ] || { echo "run_with_sim: ODU_SIM names no odu-sim" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/rv4410-bindings-XXXXXX")
sim_pid=""
cleanup() {
  local status=$?
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  exec 3<&- 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

export ODU_TEST_PASSWORD=sim-console-pw
mkfifo "$work/sim.out"
# The password goes by the environment: other users read the argument list.
ODU_SIM_PASSWORD=$ODU_TEST_PASSWORD "$ODU_SIM" --telnet 127.0.0.1:0 >"$work/sim.out" &
sim_pid=$!
exec 3<"$work/sim.out"
port=""
while IFS= read -r -t 20 -u 3 line; do
  case $line in
    "odu-sim: telnet "*) port=${line##*:} ;;
    "odu-sim: ready") break ;;
  esac
done
[ -n "$port" ] || { echo "run_with_sim: odu-sim did not report its port" >&2; exit 1; }
export ODU_TELNET_PORT=$port
"$@"
