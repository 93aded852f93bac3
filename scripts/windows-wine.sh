#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, without Wine's
# debug output: the cross build's emulator for its tests.
#
#   scripts/windows-wine.sh <prefix folder> <program.exe> [arguments...]
#
# The first run makes the prefix; runs that start meanwhile wait for it.
# Wine's server and its background services are started here, with no
# output of any program: a service started by a test would hold that test's
# output open, and its runner waiting, until the server ends.
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all
# No prompts to install Wine's Mono or Gecko: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
shift
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  # What starts here outlives this run, so it gets neither output nor the lock.
  quietly() { "$@" < /dev/null > /dev/null 2>&1 9>&-; }
  [[ -f $WINEPREFIX/system.reg ]] || quietly wineboot --init
  # Exits with 0 when it started a server (kept 30 s after its last program).
  if quietly wineserver -p30; then quietly wineboot; fi
) 9> "$WINEPREFIX.lock"
exec wine "$@"
