#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a user gets: the
# versioned library with its links, every public header, the package files,
# the programs with a RUNPATH relative to themselves, man pages and
# completion, the fleet module; then runs the installed odu, and the module
# through it, from a copy of the prefix.
#   install_prefix.sh BUILD_DIR SOURCE_DIR VERSION PREFIX
source "$(dirname "$0")/common.sh"
build=$1 source_dir=$2 version=$3 prefix=$4
major=${version%%.*}

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

lib=$(find "$prefix" -name "libRV4410.so.$version" -type f)
[ -n "$lib" ] || fail "no libRV4410.so.$version under $prefix"
libdir=$(dirname "$lib")
[ "$(readlink "$libdir/libRV4410.so.$major")" = "libRV4410.so.$version" ] ||
  fail "libRV4410.so.$major does not link to libRV4410.so.$version"
[ "$(readlink "$libdir/libRV4410.so")" = "libRV4410.so.$major" ] ||
  fail "the development link libRV4410.so does not link to libRV4410.so.$major"
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libRV4410.so.$major" ] || fail "SONAME is '$soname'"

expected=(bin/odu bin/odu-sim share/man/man1/odu.1.gz share/man/man1/odu-sim.1.gz
  share/bash-completion/completions/odu "${libdir#"$prefix"/}/pkgconfig/rv4410.pc"
  "${libdir#"$prefix"/}/cmake/RV4410/RV4410Config.cmake"
  "${libdir#"$prefix"/}/cmake/RV4410/RV4410ConfigVersion.cmake"
  "${libdir#"$prefix"/}/odu/odu-fleet.so" lib/systemd/system/odu-collect.service
  lib/systemd/system/odu-serve.service etc/odu/units.toml)
for header in "$source_dir"/include/*.h; do
  expected+=("include/$(basename "$header")")
done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done

# Only paths relative to the program itself: a build folder or any other
# absolute path breaks a copied or moved install.
runpath=$(readelf -d "$prefix/bin/odu" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ -n "$runpath" ] || fail "the installed odu has no RUNPATH"
IFS=: read -ra entries <<<"$runpath"
for entry in "${entries[@]}"; do
  [[ $entry == '$ORIGIN'* ]] || fail "RUNPATH entry '$entry' is not relative"
done

copy=$prefix.copy
rm -rf "$copy"
cp -a "$prefix" "$copy"
loaded=$(ldd "$copy/bin/odu" | awk '$1 ~ /^libRV4410/ {print $3}')
[[ $loaded == "$copy"/* ]] || fail "the copied odu loads '$loaded'"
[ "$("$copy/bin/odu" --version)" = "$version" ] || fail "copied odu --version"
"$copy/bin/odu" version | grep -q "^library: " || fail "copied odu version"
check_fleet_module "$copy/bin/odu" "$copy"
rm -rf "$copy"
echo "installed ${#expected[@]} checked files; SONAME $soname; RUNPATH $runpath"
