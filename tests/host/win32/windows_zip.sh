#!/bin/sh
# The zip holds the program, its README and its pages, copyright and a sample
# file, and the program in it runs under Wine. Run in the Windows build's folder, which
# CPack packs.
#   windows_zip.sh VERSION WINE
set -eu
version=$1 wine=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cpack -G ZIP -B "$work" >/dev/null
cd "$work" && cmake -E tar xf "vcraft-colors-$version-windows-x86_64.zip"
cd "vcraft-colors-$version-windows-x86_64"
test -f README.md && test -f copyright && test -f VCRAFT.CFG && test -f docs/windows.md
"$wine" ./vcraft-colors.exe --show . | grep -q '^7,1,15,1,14,1'
