# Shared by the packaging tests: failure reporting and children stopped by
# PID on the way out.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

children=()
stop_children() {
  local pid
  for pid in "${children[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_children EXIT

# Starts odu-sim on a free loopback port; sets sim_port.
start_sim() {
  local sim=$1 out=$2
  "$sim" --telnet 127.0.0.1:0 --records 20 >"$out" 2>&1 &
  children+=($!)
  for _ in $(seq 100); do
    grep -q '^odu-sim: ready' "$out" && break
    kill -0 "${children[-1]}" 2>/dev/null || fail "odu-sim ended: $(cat "$out")"
    sleep 0.1
  done
  grep -q '^odu-sim: ready' "$out" || fail "odu-sim not ready: $(cat "$out")"
  sim_port=$(sed -n 's/^odu-sim: telnet 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")
}

# The commands that `odu [COMMAND...] --help` lists, one a line.
help_commands() {
  "$@" --help | awk '/^[A-Za-z ]*[Cc]ommands:$/ {in_list = 1; next}
    in_list && /^$/ {in_list = 0}
    in_list && /^  [a-z]/ {print $1}'
}

# The installed odu loads its fleet module: `collect` over a units file
# that does not exist gets as far as the module's reading of it (exit 2);
# a module that cannot be loaded ends the run with 1 before that.
#   check_fleet_module ODU WORK_DIR
check_fleet_module() {
  local odu=$1 work=$2 out status=0
  out=$("$odu" collect --config "$work/no-units.toml" \
    --db "sqlite:$work/no-units.sqlite" 2>&1) || status=$?
  [ "$status" = 2 ] && [[ $out == *"cannot read the units file"* ]] ||
    fail "the installed odu collect did not run its module (exit $status): $out"
}
