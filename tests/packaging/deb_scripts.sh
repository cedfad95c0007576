#!/usr/bin/env bash
# The .deb's maintainer scripts, run on a throwaway root (DPKG_ROOT) with
# stand-ins for every command that would change the system: the user and
# group made once, the units file given to their group, nothing else.
#   deb_scripts.sh WORK_DIR
source "$(dirname "$0")/common.sh"
deb=$(ls "$1"/*.deb)
work=$1/scripts
rm -rf "$work"
mkdir -p "$work/control" "$work/bin" "$work/root"
dpkg-deb -e "$deb" "$work/control"
dpkg-deb -x "$deb" "$work/root"
state=$work/state

# Stand-ins keep the accounts in STATE/passwd and STATE/group and log
# each call to STATE/calls; chmod is the real one, on the throwaway root.
stand_in() {
  printf '#!/bin/sh\nPATH=/usr/bin:/bin\n%s\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
log='echo "$(basename "$0") $*" >>"$ODU_STATE/calls"'
stand_in getent "grep -q \"^\$2:\" \"\$ODU_STATE/\$1\""
stand_in addgroup "$log; echo \"\$3:x:999:\" >>\"\$ODU_STATE/group\""
stand_in adduser "$log; for name; do :; done; echo \"\$name:x:999:999\" >>\"\$ODU_STATE/passwd\""
stand_in dpkg-statoverride "grep -qx \"\$2\" \"\$ODU_STATE/statoverride\""
for name in chgrp systemctl deb-systemd-invoke deb-systemd-helper; do
  stand_in "$name" "$log"
done
ln -s "$(command -v chmod)" "$work/bin/chmod"

# Runs a maintainer script as dpkg would, on the throwaway root.
#   run SCRIPT ARG...
run() {
  env -i PATH="$work/bin" DPKG_ROOT="$work/root" ODU_STATE="$state" \
    /bin/sh "$work/control/$1" "${@:2}" || fail "$*: status $?"
}
fresh_state() {
  rm -rf "$state"
  mkdir -p "$state"
  touch "$state/passwd" "$state/group" "$state/calls" "$state/statoverride"
  chmod 0644 "$work/root/etc/odu/units.toml"
}
units_file=$work/root/etc/odu/units.toml

fresh_state
run postinst configure
expected="addgroup --system --quiet odu
adduser --system --quiet --ingroup odu --home /var/lib/odu --no-create-home odu
chgrp odu $units_file"
[ "$(cat "$state/calls")" = "$expected" ] ||
  fail "first configure: $(cat "$state/calls")"
[ "$(stat -c %a "$units_file")" = 640 ] || fail "units file mode on install"

# Again (an upgrade, a reconfigure, a configure after a failed one): no
# second user, and the units file kept to the group.
: >"$state/calls"
run postinst configure 3.1.0
[ "$(cat "$state/calls")" = "chgrp odu $units_file" ] ||
  fail "second configure: $(cat "$state/calls")"
[ "$(grep -c '^odu:' "$state/passwd")" = 1 ] || fail "odu made twice"
[ "$(grep -c '^odu:' "$state/group")" = 1 ] || fail "group odu made twice"

# A group made by the admin beforehand gets its user; an override of the
# units file's owner and mode is the admin's.
fresh_state
echo 'odu:x:500:' >"$state/group"
echo /etc/odu/units.toml >"$state/statoverride"
run postinst configure
[ "$(cat "$state/calls")" = "adduser --system --quiet --ingroup odu --home /var/lib/odu --no-create-home odu" ] ||
  fail "configure with a group and an override: $(cat "$state/calls")"
[ "$(stat -c %a "$units_file")" = 644 ] || fail "the override was not kept"

# Removal stops nothing outside a live systemd; the purge forgets the
# units' enabled state and keeps the user.
: >"$state/calls"
run prerm remove
run postrm remove
[ ! -s "$state/calls" ] || fail "remove: $(cat "$state/calls")"
run postrm purge
[ "$(cat "$state/calls")" = "deb-systemd-helper purge odu-collect.service odu-serve.service" ] ||
  fail "purge: $(cat "$state/calls")"
grep -q '^odu:' "$state/passwd" || fail "purge removed the user"
echo "postinst, prerm and postrm on a throwaway root"
