#!/usr/bin/env bash
# The installed completion offers what the tool accepts: the commands of
# `odu --help`, a command's own commands and options (with the global ones),
# choices, and file names where a file goes.
#   completion.sh PREFIX WORK_DIR
source "$(dirname "$0")/common.sh"
prefix=$1 work=$2
odu=$prefix/bin/odu
rm -rf "$work"
mkdir -p "$work/files"
touch "$work/files/week.csv" "$work/files/unit.state"

# Prints what completing the last word of the given line offers, with the
# completion loaded as bash-completion finds it below the prefix.
offers() {
  (cd "$work/files" && XDG_DATA_DIRS=$prefix/share bash -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion odu || exit 1
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _odu; printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$@")
}

expect() {  # expect "WORDS..." -- LINE... : every word among the offers
  local wanted=$1
  shift 2
  local got
  got=$(offers "$@")
  for word in $wanted; do
    grep -qx -- "$word" <<<"$got" || fail "'$*' does not offer '$word': $(echo $got)"
  done
}

offers odu '' >/dev/null || fail "bash-completion does not load odu's completion"
commands=$(help_commands "$odu" | sort)
[ "$(offers odu '')" = "$commands" ] ||
  fail "'odu ' offers $(offers odu '' | tr '\n' ' ') instead of $(echo $commands)"
sensors=$(help_commands "$odu" sensors | sort)
[ "$(offers odu sensors '')" = "$sensors" ] || fail "'odu sensors ' offers $(offers odu sensors '' | tr '\n' ' ')"

expect "--start --last --state --host --password-file" -- odu log --
expect "--output" -- odu --host 127.0.0.1 sensors get --o
expect "L S" -- odu set mode ''
expect "week.csv unit.state" -- odu log --new --state ''
expect "week.csv" -- odu convert w
expect "week.csv" -- odu --trace w
[ -z "$(offers odu set period '')" ] || fail "a number is completed with names"
echo "completion offers: $(echo $commands)"
