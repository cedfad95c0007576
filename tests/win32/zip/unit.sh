# Sourced by the zip tests: a native odu-sim on a free loopback port,
# stopped by its PID when the test ends, and the Wine environment.
#   start_unit [ODU-SIM OPTIONS...]   sets unit_port
[ -n "${ODU_SIM:-}" ] && [ -x "$ODU_SIM" ] || {
  echo "ODU_SIM must name the native odu-sim" >&2
  exit 1
}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
unit_password=zip-test-pw
work=$(mktemp -d "${TMPDIR:-/tmp}/rv4410-zip-XXXXXX")
unit_pid=""
stop_unit() {
  local status=$?
  if [ -n "$unit_pid" ]; then
    kill "$unit_pid" 2>/dev/null || true
    wait "$unit_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap stop_unit EXIT
trap 'exit 1' INT TERM

start_unit() {
  # The password goes by the environment: other users read the argument list.
  ODU_SIM_PASSWORD=$unit_password "$ODU_SIM" --telnet 127.0.0.1:0 --seed 15 \
    "$@" >"$work/unit.out" 2>&1 &
  unit_pid=$!
  for _ in $(seq 100); do
    if grep -q '^odu-sim: ready' "$work/unit.out"; then
      unit_port=$(sed -n 's/^odu-sim: telnet 127\.0\.0\.1:\([0-9]*\)$/\1/p' \
        "$work/unit.out")
      return 0
    fi
    kill -0 "$unit_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/unit.out" >&2
  echo "odu-sim did not start" >&2
  exit 1
}

failures=0
# expect_same WHAT EXPECTED ACTUAL
expect_same() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1" >&2
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2 || true
    failures=$((failures + 1))
  fi
}
