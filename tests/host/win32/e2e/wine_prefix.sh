#!/bin/sh
# Makes the Wine prefix the Windows program runs in, unless the Windows build
# made it already.
#   wine_prefix.sh PREFIX WINE
set -u
prefix=$1 wine=$2
test -f "$prefix/system.reg" || WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d "$wine" wineboot -i
