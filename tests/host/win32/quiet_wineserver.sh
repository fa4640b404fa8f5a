#!/bin/sh
# Wine's server with no output of its own: it runs on after the program that
# started it, and must not hold that program's output open.
exec "$VCRAFT_WINESERVER" "$@" </dev/null >/dev/null 2>&1
