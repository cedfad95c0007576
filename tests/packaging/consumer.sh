#!/usr/bin/env bash
# Builds the consumer project against the installed prefix, once through
# find_package(RV4410) and once through pkg-config, and reads a status from
# the installed odu-sim with each.
#   consumer.sh SOURCE_DIR PREFIX WORK_DIR
source "$(dirname "$0")/common.sh"
source_dir=$1 prefix=$2 work=$3

rm -rf "$work"
mkdir -p "$work"
start_sim "$prefix/bin/odu-sim" "$work/sim.out"
pc_dir=$(dirname "$(find "$prefix" -name rv4410.pc)")

for finds_by in cmake pkg-config; do
  build=$work/$finds_by
  PKG_CONFIG_PATH=$pc_dir cmake -S "$source_dir/tests/packaging/consumer" \
    -B "$build" -DCMAKE_PREFIX_PATH="$prefix" -DCONSUMER_FINDS_BY=$finds_by \
    >"$work/$finds_by.log" 2>&1 || fail "configure ($finds_by): $(cat "$work/$finds_by.log")"
  cmake --build "$build" >>"$work/$finds_by.log" 2>&1 ||
    fail "build ($finds_by): $(cat "$work/$finds_by.log")"
  loaded=$(ldd "$build/consumer" | awk '$1 ~ /^libRV4410/ {print $3}')
  [[ $loaded == "$prefix"/* ]] || fail "$finds_by consumer loads '$loaded'"
  out=$(ODU_TELNET_PORT=$sim_port "$build/consumer" 127.0.0.1 secret) ||
    fail "$finds_by consumer: $out"
  [[ $out =~ ^serial\ [A-Za-z0-9-]+\ count\ 20$ ]] ||
    fail "$finds_by consumer printed '$out'"
  echo "$finds_by: $out"
done
