#!/usr/bin/env bash
# The demo: installs what it needs, builds, starts a simulated unit and a
# loopback FTP server for it, takes odu on a short tour, then collects it
# and two more simulated units into SQLite. With --serve, the dashboard
# stays up over that database until Ctrl-C. Everything it started is
# stopped on the way out, whichever step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# --no-build takes the tour with the programs of an existing tree
# (ODU_DEMO_TREE, build/linux unless set): the test command does so.
serve=0
build=1
for arg in "$@"; do
  case "$arg" in
    --serve) serve=1 ;;
    --no-build) build=0 ;;
    *)
      echo "usage: $0 [--serve] [--no-build]" >&2
      exit 2
      ;;
  esac
done

if [ "$build" = 1 ]; then
  ODU_SKIP_WINE=1 ./scripts/install-deps.sh
  ODU_SKIP_WINE=1 ODU_SKIP_FUZZ=1 ODU_SKIP_SANITIZE=1 ./scripts/build.sh
fi

tree=$(cd "${ODU_DEMO_TREE:-$root/build/linux}" && pwd)
odu=$tree/tools/odu/odu
sim=$tree/sim/odu-sim
work=$(mktemp -d /tmp/odu-demo.XXXXXX)
sim_pid=""
ftp_pid=""
fleet_pids=""

stop_all() {
  local status=$?
  trap - EXIT INT TERM
  for pid in $fleet_pids $ftp_pid $sim_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    echo "demo: failed (status $status); everything it started is stopped" >&2
  fi
  exit "$status"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits for a child's readiness line in its output file; prints the line.
wait_ready() {
  local file=$1 pattern=$2 pid=$3
  for _ in $(seq 100); do
    if grep -q "$pattern" "$file"; then
      grep "$pattern" "$file"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "demo: no readiness line from process $pid:" >&2
  cat "$file" >&2
  return 1
}

# The unit's FTP server holds the firmware folder; DLFIRM installs from it.
mkdir -p "$work/ftp/ramdisk/tmp"
"$sim" --telnet 127.0.0.1:0 --ftp-root "$work/ftp" --seed 7 \
  >"$work/sim.out" 2>&1 &
sim_pid=$!
wait_ready "$work/sim.out" "odu-sim: ready" "$sim_pid" >/dev/null
telnet_port=$(sed -n 's/^odu-sim: telnet 127\.0\.0\.1:\([0-9]*\)$/\1/p' \
  "$work/sim.out")

# The firmware-transfer account's password, kept off the command line.
FTP_SERVER_PASSWORD=mapleton /usr/bin/python3 scripts/ftp_server.py \
  --root "$work/ftp" --port 0 --user root >"$work/ftp.out" 2>&1 &
ftp_pid=$!
ftp_port=$(wait_ready "$work/ftp.out" "ready port=" "$ftp_pid" |
  sed 's/.*port=//')

export ODU_TELNET_PORT=$telnet_port ODU_FTP_PORT=$ftp_port
# The console password from a file only its owner reads.
(umask 077 && printf 'secret\n' >"$work/password")
cd "$work"

unit() { "$odu" --host 127.0.0.1 --password-file "$work/password" "$@"; }
step() {
  printf '\n$ odu %s\n' "$*"
  unit "$@"
}

echo "demo: simulated unit on 127.0.0.1:$telnet_port, FTP on port $ftp_port"
step status
step log --last 100 --csv -o last100.csv
head -4 last100.csv
step log --last 100 --converted --csv -o last100-converted.csv
head -4 last100-converted.csv
step sensors get
step sensors get -o sensors.json
printf '\n$ odu convert last100.csv --sensors sensors.json --csv -o offline.csv\n'
"$odu" convert last100.csv --sensors sensors.json --csv -o offline.csv
head -3 offline.csv
cmp -s offline.csv last100-converted.csv &&
  echo "(the same values as the unit's own conversion)"
step log --new --state log-state.json --csv -o since-last.csv
step log --new --state log-state.json --csv
step set period 30
printf '\n$ odu --json status | python3 -c ...period\n'
unit --json status |
  /usr/bin/python3 -c 'import json, sys; print("period:", json.load(sys.stdin)["period"])'

# A valid image: "MOLV" header with the "ODU2" tag, a body, and the
# checksum word that makes the body sum to zero.
/usr/bin/python3 - firmware.bin <<'PY'
import struct, sys
body = [(i * 2654435761) & 0xFFFFFFFF for i in range(4096)]
header = [0] * 64
header[0] = 0x564C4F4D
header[2] = len(body) * 4
header[4] = 0x00030300
header[37] = 0x3255444F
header[38] = 0x20261222
words = header + body + [(-sum(body)) & 0xFFFFFFFF]
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack("<%dI" % len(words), *words))
PY
printf '\n$ odu firmware check firmware.bin\n'
"$odu" firmware check firmware.bin
step firmware update --yes firmware.bin
step version

# The fleet: the demo's unit and two more, each log collected into SQLite.
units=$work/units.toml
printf '[units.demo]\nhost = "127.0.0.1:%s"\npassword_file = "%s"\n\n' \
  "$telnet_port" "$work/password" >"$units"
for name in north south; do
  seed=$([ "$name" = north ] && echo 8 || echo 9)
  "$sim" --telnet 127.0.0.1:0 --seed "$seed" --records 4000 \
    >"$work/$name.out" 2>&1 &
  fleet_pids="$fleet_pids $!"
  wait_ready "$work/$name.out" "odu-sim: ready" "$!" >/dev/null
  port=$(sed -n 's/^odu-sim: telnet 127\.0\.0\.1:\([0-9]*\)$/\1/p' \
    "$work/$name.out")
  printf '[units.%s]\nhost = "127.0.0.1:%s"\npassword_file = "%s"\n\n' \
    "$name" "$port" "$work/password" >>"$units"
done
db=sqlite:$work/collect.sqlite
printf '\n$ odu collect --config units.toml --db %s\n' "$db"
"$odu" collect --config "$units" --db "$db"
printf '\n$ odu collect --export --units north --db %s -o north.csv\n' "$db"
"$odu" collect --export --units north --db "$db" -o north.csv
head -3 north.csv

if [ "$serve" = 1 ]; then
  # Ctrl-C stops the dashboard, which ends the demo as done, not failed.
  trap 'echo' INT
  listen=${ODU_SERVE_LISTEN:-127.0.0.1:8080}
  printf '\n$ odu serve --db %s --listen %s --config units.toml\n' "$db" \
    "$listen"
  "$odu" serve --db "$db" --listen "$listen" --config "$units"
  trap 'exit 130' INT
fi
echo
echo "demo: done"
