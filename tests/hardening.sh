#!/bin/sh
# The program is built hardened: full RELRO and a position-independent executable.
#   hardening.sh BINARY
# Exits 77 where readelf is missing.
set -u
binary=$1
[ -n "$(command -v readelf)" ] || { echo 'readelf is not installed (binutils): not checked'; exit 77; }
readelf -d "$binary" | grep -q BIND_NOW && readelf -lW "$binary" | grep -q GNU_RELRO &&
  readelf -h "$binary" | grep -q 'DYN (Position-Independent'
