#!/bin/sh
# The man page renders without a warning and names the version being built.
#   man_page.sh PAGE VERSION
# Exits 77 where groff is missing.
set -u
page=$1 version=$2
[ -n "$(command -v groff)" ] || { echo 'groff is not installed (groff-base): not checked'; exit 77; }
out=$(groff -man -ww -z "$page" 2>&1) && [ -z "$out" ] && grep -q "vcraft-colors $version" "$page" || { echo "$out"; exit 1; }
