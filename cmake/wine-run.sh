#!/bin/sh
# Runs a Windows program of the build in the test run's Wine prefix.
# The prefix comes from VELMORA_WINEPREFIX (set by ctest), never from the user's ~/.wine.
set -eu
: "${VELMORA_WINEPREFIX:?VELMORA_WINEPREFIX names the test prefix}"
set -a
. "$(dirname "$0")/wine.env"
set +a
export WINEPREFIX="$VELMORA_WINEPREFIX"
exec wine "$@"
