#!/usr/bin/env bash
# Both installed man pages render without warnings, and odu(1) covers every
# command that `odu --help` lists, each with its own section.
#   man_pages.sh PREFIX
source "$(dirname "$0")/common.sh"
prefix=$1
for page in odu odu-sim; do
  file=$prefix/share/man/man1/$page.1.gz
  text=$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l "$file" 2>"$prefix/$page.warnings") ||
    fail "man -l $file"
  [ ! -s "$prefix/$page.warnings" ] || fail "$page(1): $(cat "$prefix/$page.warnings")"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS; do
    grep -q "^$section" <<<"$text" || fail "$page(1) has no $section"
  done
  [ "$page" = odu ] && odu_text=$text
done
commands=$(help_commands "$prefix/bin/odu")
[ -n "$commands" ] || fail "no commands in odu --help"
for command in $commands; do
  grep -Eq "^ +odu $command( |:)" <<<"$odu_text" ||
    fail "odu(1) has no section for $command"
done
echo "both pages render; odu(1) covers $(wc -w <<<"$commands") commands"
