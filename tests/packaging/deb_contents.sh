#!/usr/bin/env bash
# The .deb holds every product under /usr with computed dependencies, the
# units file of its services as a conffile, and its contents, unpacked
# anywhere, run.
#   deb_contents.sh WORK_DIR SOURCE_DIR VERSION
source "$(dirname "$0")/common.sh"
work=$1 source_dir=$2 version=$3
major=${version%%.*}
deb=$(ls "$work"/*.deb)

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libcurl4 libstdc++6; do
  [[ $depends == *"$needed "* ]] || fail "Depends lacks $needed: $depends"
done
[[ $depends =~ (^|, )adduser(,|$) ]] || fail "Depends lacks adduser: $depends"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"

listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
expected=('usr/bin/odu' 'usr/bin/odu-sim'
  "usr/lib/([^/]+/)?libRV4410\\.so\\.$version" "usr/lib/([^/]+/)?libRV4410\\.so\\.$major"
  'usr/lib/([^/]+/)?libRV4410\.so' 'usr/lib/([^/]+/)?pkgconfig/rv4410\.pc'
  'usr/lib/([^/]+/)?cmake/RV4410/RV4410Config\.cmake'
  'usr/lib/([^/]+/)?cmake/RV4410/RV4410ConfigVersion\.cmake'
  'usr/share/man/man1/odu\.1\.gz' 'usr/share/man/man1/odu-sim\.1\.gz'
  'usr/share/bash-completion/completions/odu' 'usr/share/doc/rv4410/copyright'
  'usr/lib/([^/]+/)?odu/odu-fleet\.so'
  'usr/lib/systemd/system/odu-collect\.service'
  'usr/lib/systemd/system/odu-serve\.service' 'etc/odu/units\.toml')
for header in "$source_dir"/include/*.h; do
  expected+=("usr/include/$(basename "$header" | sed 's/\./\\./g')")
done
for pattern in "${expected[@]}"; do
  grep -Eqx "$pattern" <<<"$listing" || fail "the package lacks $pattern"
done
outside=$(grep -Ev '^(usr/|etc/$|etc/odu/$|etc/odu/units\.toml$)' <<<"$listing" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
conffiles=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles) ||
  fail "no conffiles in the control archive"
[ "$conffiles" = /etc/odu/units.toml ] || fail "conffiles: $conffiles"

root=$work/root
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
# The copyright file names the licence, in Debian's machine-readable
# format, and points to the text Debian systems hold: the source tree's.
copyright=$root/usr/share/doc/rv4410/copyright
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$copyright" || fail "the copyright file is not machine-readable"
grep -qx 'License: Apache-2.0' "$copyright" ||
  fail "the copyright file names no Apache-2.0 licence"
grep -q '/usr/share/common-licenses/Apache-2.0' "$copyright" ||
  fail "the copyright file does not point to the licence's text"
if [ -f /usr/share/common-licenses/Apache-2.0 ]; then
  cmp "$source_dir/LICENSE" /usr/share/common-licenses/Apache-2.0 >&2 ||
    fail "LICENSE is not the text the copyright file points to"
fi
odu=$root/usr/bin/odu
# A system prefix needs no RUNPATH: the loader's paths find the library.
if readelf -d "$odu" | grep -q -E '\((RUNPATH|RPATH)\)'; then
  fail "the packaged odu carries a RUNPATH"
fi
libdir=$(dirname "$(find "$root/usr/lib" -name "libRV4410.so.$major")")
[ "$(LD_LIBRARY_PATH=$libdir "$odu" --version)" = "$version" ] ||
  fail "odu --version from the package"
LD_LIBRARY_PATH=$libdir "$odu" version | grep -q "^library: " ||
  fail "odu version from the package"
LD_LIBRARY_PATH=$libdir check_fleet_module "$odu" "$root"
# The example units, uncommented, are what odu reads.
example=$root/units.toml
sed -e 's/^# \(\[units\.\)/\1/' -e 's/^# \([a-z_]* = \)/\1/' \
  "$root/etc/odu/units.toml" >"$example"
units=$(LD_LIBRARY_PATH=$libdir "$odu" units --config "$example" |
  awk 'NR > 1 {print $1}')
[ "$units" = $'lab3\nbench' ] || fail "the example's units: $units"
echo "$deb: ${#expected[@]} expected files; Depends: $depends"
