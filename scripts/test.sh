#!/usr/bin/env bash
# Builds Sorn and runs every test: the thread sanitizer's tests in a build of
# their own, then the unit, window and browser tests, the window tests on a
# private Xvfb, then the Windows form's tests, cross-built with mingw-w64 and
# run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test -j "$jobs"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORN_TSAN=ON -DSORN_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs"

# The browser tests' packages, exactly as locked, unless they are installed
# already (npm ls checks them without the network); never a browser download:
# the tests drive Debian's chromium.
(cd tests/browser && { npm ls --all >/dev/null 2>&1 ||
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund; })

# The Windows form: its libraries built once for Windows and kept in the
# user's cache, the build-time generators taken from the native build.
windows_deps=${XDG_CACHE_HOME:-$HOME/.cache}/sorn/windows-deps
scripts/windows-deps.sh "$windows_deps"
cmake -S . -B build-win -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DSORN_WINDOWS_DEPS="$windows_deps/prefix" -DSORN_HOST_TOOLS="$PWD/build-test/bin"
cmake --build build-win -j "$jobs"

# Wine's server for the Windows tests outlives them by a while; end it with
# the run.
stop_wine() { WINEPREFIX="$PWD/build-win/wineprefix" wineserver -k 2> /dev/null || true; }
source scripts/xvfb.sh
trap 'stop_xvfb; stop_wine' EXIT
start_xvfb
export WEBKIT_DISABLE_DMABUF_RENDERER=1

status=0
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L tsan || status=1
ctest --test-dir build-test --output-on-failure -j "$jobs" || status=1
ctest --test-dir build-win --output-on-failure -j "$jobs" || status=1
exit "$status"
