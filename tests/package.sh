#!/bin/sh
# The Debian package holds the program, its man page and its documents, and
# the packaged program runs. Run in the build folder, which CPack packs.
#   package.sh VERSION
# Exits 77 where a tool is missing.
set -eu
version=$1
for tool in dpkg-deb dpkg-shlibdeps file; do
  [ -n "$(command -v $tool)" ] || { echo "$tool is not installed (dpkg-dev, file): not checked"; exit 77; }
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cpack -G DEB -B "$work" > "$work/cpack.log"
deb=$(ls "$work"/vcraft-colors_*.deb)
dpkg-deb -x "$deb" "$work/root"
test -f "$work/root/usr/share/man/man1/vcraft-colors.1.gz"
test -f "$work/root/usr/share/doc/vcraft-colors/README.md"
test -f "$work/root/usr/share/doc/vcraft-colors/docs/using.md"
test -f "$work/root/usr/share/doc/vcraft-colors/docs/preview.svg"
dpkg-deb -f "$deb" Depends | grep -q libc6
"$work/root/usr/bin/vcraft-colors" --version | grep -qx "vcraft-colors $version"
