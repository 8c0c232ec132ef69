#!/usr/bin/env bash
# show-examples.sh BIN_DIR: runs tessarin-check from BIN_DIR on the example
# lists and shows the two lists it made, for a machine without a display.
# Exits 0 whenever the check itself ran, whether or not links are missing.
set -uo pipefail
TESSARIN_ROOT=$(cd "$(dirname "$0")/.." && pwd)
bin=$1
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
status=0
"$bin/tessarin-check" -w "$results/white.txt" -b "$results/black.txt" \
  "$TESSARIN_ROOT/examples/site.txt" "$TESSARIN_ROOT/examples/expected.txt" || status=$?
[ "$status" -le 1 ] || exit "$status"
echo "White List (expected links found on the site):"
tr -d '\r' < "$results/white.txt"
echo "Black List (expected links missing):"
tr -d '\r' < "$results/black.txt"
echo "tessarin-check exited with $status: 0 when every expected link is found, 1 when some are missing (as here, on purpose), 2 on an error."
exit 0
