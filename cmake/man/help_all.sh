#!/bin/sh
# help2man reads a single --help. Given as the tool, this prints the tool's
# own help followed by the help of every command that takes no further
# command, each under a heading of its usage line; anything else goes to
# the tool unchanged.
#   help_all.sh ODU --help
set -eu
odu=$1
shift
[ "${1:-}" = --help ] || exec "$odu" "$@"
"$odu" --help
table=$("$odu" --completion-table)
paths=$(printf '%s\n' "$table" | awk -F'\t' '$1 == "command" && $2 != "" {print $2}')
printf '%s\n' "$paths" | while IFS= read -r path; do
  # A group's own help only lists the commands that follow it here.
  if printf '%s\n' "$paths" | grep -q "^$path "; then continue; fi
  # shellcheck disable=SC2086 # the path is the command's words
  # The usage line heads the command's section, its description under it.
  "$odu" $path --help | awk '
    /^Usage: / { sub(/^Usage: /, ""); print "\n" $0 ":" text; text = ""; next }
    /^(Options|Positionals|Subcommands):$/ || /^$/ || /-h,--help/ { next }
    /^Exit status/ { exit }
    { text = text "\n  " $0 }
    END { if (text != "") print text }'
done
