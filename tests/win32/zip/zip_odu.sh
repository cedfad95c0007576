#!/usr/bin/env bash
# odu.exe from the unpacked zip against the Linux odu, on the same simulated
# unit: the status (table and JSON), a log range as CSV, a setting written by
# one and read back by the other, a wrong password and a bad command line.
# Output, messages and exit status are the same; only the unit's clock,
# which moves between the two runs, is left out (its table line and JSON
# fields).
#
#   zip_odu.sh UNPACK_DIR LINUX_ODU   (env ODU_SIM, WINEPREFIX)
set -euo pipefail
unpacked=$1 linux_odu=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/unit.sh"
[ -x "$linux_odu" ] || {
  echo "no Linux odu at $linux_odu" >&2
  exit 1
}
top=("$unpacked"/RV4410-*/)
start_unit
export ODU_PASSWORD=$unit_password
mkdir -p "$work/linux" "$work/windows"

# run SIDE ARGS...: stdout, then "stderr:" and stderr, then "exit: N".
run() {
  local side=$1 status=0
  shift
  if [ "$side" = linux ]; then
    (cd "$work/linux" && "$linux_odu" "$@") >"$work/out" 2>"$work/err" || status=$?
  else
    (cd "$work/windows" && timeout 120 wine "${top[0]}bin/odu.exe" "$@") \
      >"$work/out" 2>"$work/err" || status=$?
  fi
  grep -Ev '^Time \(UTC\) ' "$work/out" |
    sed -E 's/,"(time|unixTime)":("[^"]*"|[0-9]+)//g' || true
  echo "stderr:"
  cat "$work/err"
  echo "exit: $status"
}
# same WHAT ARGS...: both sides print the same.
same() {
  local what=$1
  shift
  expect_same "$what" "$(run linux "$@")" "$(run windows "$@")"
}

unit=(--host "127.0.0.1:$unit_port")
same "status" "${unit[@]}" status
same "status --json" "${unit[@]}" --json status
same "log range to CSV" "${unit[@]}" log --start 14950 --count 120 --csv -o range.csv
expect_same "the CSV files" "$(cat "$work/linux/range.csv")" \
  "$(cat "$work/windows/range.csv")"
[ "$(wc -l <"$work/windows/range.csv")" -eq 121 ] ||
  expect_same "CSV lines" 121 "$(wc -l <"$work/windows/range.csv")"

# The second run replaces the state file that the first one wrote.
for pass in first second; do
  same "log --new, $pass run" "${unit[@]}" log --new --state state.json --csv -o new.csv
  expect_same "log --new, $pass run: the CSV files" "$(cat "$work/linux/new.csv")" \
    "$(cat "$work/windows/new.csv")"
done

period() { run "$1" "${unit[@]}" --json status | sed -n 's/.*"period":\([0-9]*\).*/\1/p'; }
expect_same "set period on Windows" "Period  42 s
stderr:
exit: 0" "$(run windows "${unit[@]}" set period 42)"
expect_same "period written by odu.exe, read by Linux odu" 42 "$(period linux)"
run linux "${unit[@]}" set period 17 >/dev/null
expect_same "period written by Linux odu, read by odu.exe" 17 "$(period windows)"

ODU_PASSWORD=wrong
export ODU_PASSWORD
same "wrong password" "${unit[@]}" status
expect_same "wrong password: exit 1 and the code's line" \
  "stderr:
odu: logging in to 127.0.0.1 port $unit_port failed
86 ERROR_INVALID_PASSWORD: the unit rejected the console password
exit: 1" "$(run windows "${unit[@]}" status)"
same "version" version
same "help" --help
same "bad command line" "${unit[@]}" log --last 3 --start 5 --count 1
same "unknown option" --frobnicate status
expect_same "bad command line: exit 2" "exit: 2" \
  "$(run windows "${unit[@]}" log --last 3 --start 5 --count 1 | tail -1)"

[ "$failures" -eq 0 ] || exit 1
echo "odu.exe and Linux odu answer the same"
