#!/usr/bin/env bash
# The systemd units as shipped: clean under systemd-analyze verify (no
# running systemd needed), hardened, and their command lines working when
# run as written, over a simulated unit, with the paths moved to WORK_DIR.
#   services.sh SOURCE_DIR ODU ODU_SIM MAN_DIR WORK_DIR
source "$(dirname "$0")/common.sh"
source_dir=$1 odu=$2 sim=$3 man_dir=$4 work=$5
units=("$source_dir/tools/odu/collect/odu-collect.service"
  "$source_dir/tools/odu/serve/odu-serve.service")

rm -rf "$work"
mkdir -p "$work/units" "$work/man/man1" "$work/etc" "$work/state"
cp "$man_dir/odu.1.gz" "$work/man/man1/"
for unit in "${units[@]}"; do
  sed "s|=/usr/bin/odu |=$odu |" "$unit" >"$work/units/$(basename "$unit")"
done

# verify warns of unknown keys and bad values on stderr, with status 0.
cd "$work/units"
report=$(MANPATH=$work/man systemd-analyze verify --recursive-errors=no \
  odu-collect.service odu-serve.service 2>&1) ||
  fail "systemd-analyze verify: $report"
[ -z "$report" ] || fail "systemd-analyze verify: $report"
# Exposure on systemd's scale of 0 to 10 (the threshold is in tenths).
for unit in odu-collect odu-serve; do
  exposure=$(systemd-analyze security --offline=yes --threshold=20 \
    "$unit.service" 2>&1) ||
    fail "$unit exposed over 2.0: $(grep 'Overall' <<<"$exposure")"
done
cd - >/dev/null

# The command lines, with the system's paths swapped for the work dir's.
command_of() {
  sed -n "s|^ExecStart=/usr/bin/odu |$odu |p" "$1" |
    sed -e "s|/etc/odu/|$work/etc/|g" -e "s|/var/lib/odu/|$work/state/|g" \
      -e 's|127\.0\.0\.1:8080|127.0.0.1:0|'
}
start_sim "$sim" "$work/sim.out"
printf '[units.lab]\nhost = "127.0.0.1:%s"\npassword_file = "%s"\n' \
  "$sim_port" "$work/etc/lab.password" >"$work/etc/units.toml"
(umask 077 && echo secret >"$work/etc/lab.password")

read -ra collect <<<"$(command_of "${units[0]}")"
"${collect[@]}" 2>"$work/collect.err" &
collect_pid=$!
children+=("$collect_pid")
for _ in $(seq 100); do
  grep -q '^lab: ok' "$work/collect.err" && break
  kill -0 "$collect_pid" 2>/dev/null || fail "collect ended: $(cat "$work/collect.err")"
  sleep 0.1
done
grep -q '^lab: ok' "$work/collect.err" || fail "no visit: $(cat "$work/collect.err")"
kill -TERM "$collect_pid"
status=0
wait "$collect_pid" || status=$?
[ "$status" = 0 ] || fail "collect ended with $status on SIGTERM"

read -ra serve <<<"$(command_of "${units[1]}")"
"${serve[@]}" >"$work/serve.out" 2>&1 &
children+=($!)
for _ in $(seq 100); do
  grep -q '^odu serve: ready' "$work/serve.out" && break
  kill -0 "${children[-1]}" 2>/dev/null || fail "serve ended: $(cat "$work/serve.out")"
  sleep 0.1
done
url=$(sed -n 's|^odu serve: \(http://[^ ]*/\) over .*|\1|p' "$work/serve.out")
[ -n "$url" ] || fail "serve not ready: $(cat "$work/serve.out")"
token_file=$work/state/serve.token
[ "$(stat -c %a "$token_file")" = 600 ] || fail "token file mode"
code=$(curl -s -o /dev/null -w '%{http_code}' "${url}api/units")
[ "$code" = 401 ] || fail "without the token: $code"
answer=$(curl -sf -H "Authorization: Bearer $(cat "$token_file")" "${url}api/units") ||
  fail "with the token: no answer"
[[ $answer == *'"name":"lab"'* ]] || fail "the served units: $answer"
echo "verified, exposure at most 2.0; collect and serve ran as written"
