#!/usr/bin/env bash
# Runs the README's shell blocks marked "```sh runnable", as written, one
# after another in one shell, in a temporary folder where build/linux is the
# tree under test and HOME is empty. The first block must start the
# simulated unit and keep its process id in SIM_PID; whatever happens, that
# process is stopped by its id when this script ends, and the whole run is
# bounded (ODU_README_TIMEOUT seconds, 120 by default).
#
#   run_blocks.sh README TREE
set -euo pipefail
readme=$1
tree=$(cd "$2" && pwd)
limit=${ODU_README_TIMEOUT:-120}

work=$(mktemp -d /tmp/odu-readme.XXXXXX)
pidfile=$work/sim.pid
script_pid=""

stop() {
  local status=$?
  trap - EXIT INT TERM
  local pid
  for pid in $(cat "$pidfile" 2>/dev/null) $script_pid; do
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  exit "$status"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The blocks, each announced on stderr so a failure says which one it was.
# The DEBUG trap hands SIM_PID to this script as soon as the block sets it.
{
  echo 'set -euo pipefail'
  printf 'trap '\''[ -z "${SIM_PID:-}" ] || [ -s %q ] || echo "$SIM_PID" >%q'\'' DEBUG\n' \
    "$pidfile" "$pidfile"
  awk '
    /^```/ && !inside {
      inside = 1
      run = ($0 ~ /^```sh runnable[[:space:]]*$/)
      if (run) { n++; printf "echo \"== README block %d (line %d)\" >&2\n", n, NR }
      next
    }
    /^```/ && inside { inside = 0; run = 0; next }
    inside && run { print }
  ' "$readme"
} >"$work/blocks.sh"

grep -q '^echo "== README block 1 ' "$work/blocks.sh" ||
  fail "$readme has no block marked \`\`\`sh runnable"
first=$(awk '/^echo "== README block 2 /{exit} NR > 2 {print}' "$work/blocks.sh")
grep -q 'odu-sim ' <<<"$first" && grep -q 'SIM_PID=\$!' <<<"$first" ||
  fail "the README's first runnable block does not start odu-sim into SIM_PID"

mkdir -p "$work/run/build" "$work/home"
ln -s "$tree" "$work/run/build/linux"

# Nothing of the caller's settings or files: only what the blocks set.
set +e
(
  cd "$work/run"
  exec env -u ODU_PASSWORD -u ODU_TELNET_PORT -u ODU_FTP_PORT -u ODU_TRACE \
    -u ODU_SERIAL_PORT -u ODU_TIMEOUT_MS -u ODU_CONNECT_TIMEOUT_MS \
    -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" \
    timeout -k 5 "$limit" bash "$work/blocks.sh"
) >"$work/out" 2>&1 </dev/null &
script_pid=$!
wait "$script_pid"
status=$?
script_pid=""
set -e

cat "$work/out"
[ "$status" -ne 124 ] && [ "$status" -ne 137 ] ||
  fail "the README's blocks did not end within $limit s"
[ "$status" -eq 0 ] ||
  fail "a README block ended with status $status (the last one named above)"
[ -s "$pidfile" ] || fail "the README's first block left no SIM_PID"
sim=$(cat "$pidfile")
kill -0 "$sim" 2>/dev/null ||
  fail "the simulated unit (pid $sim) was gone before the last block ended"
echo "README blocks: all ran"
