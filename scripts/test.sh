#!/usr/bin/env bash
# Builds Sorn and runs every test:
#   - the thread sanitizer's tests, in a tree that builds only them;
#   - the unit, window, fault-run and browser tests of the main build (Release, warnings
#     as errors), the window and fault-run tests on a private Xvfb;
#   - the unit and window tests again with AddressSanitizer, LeakSanitizer and
#     UndefinedBehaviorSanitizer (scripts/sanitize.sh);
#   - every fuzz target for a bounded time (scripts/fuzz.sh);
#   - the Windows form's tests, cross-built with mingw-w64 and run under Wine.
# Compiles go through ccache when it is installed. The time each stage took
# is printed at the end.
#
#   FUZZ_SECONDS=<n> scripts/test.sh   fuzzes each target for n seconds (60)
set -euo pipefail
cd "$(dirname "$0")/.."

# --- stage times ---
stage_names=()
stage_times=()
stage_name=
stage_start=$SECONDS
# stage <name>: ends the stage under way and starts the next.
stage() {
  if [[ -n $stage_name ]]; then
    stage_names+=("$stage_name")
    stage_times+=($((SECONDS - stage_start)))
  fi
  stage_name=$1
  stage_start=$SECONDS
  [[ -z $1 ]] || echo "=== stage: $1" >&2
}
print_stage_times() {
  local i
  stage ""
  echo "stage times:" >&2
  for i in "${!stage_names[@]}"; do
    printf '  %-28s %4d:%02d\n' "${stage_names[$i]}" $((stage_times[i] / 60)) $((stage_times[i] % 60)) >&2
  done
  printf '  %-28s %4d:%02d\n' total $((SECONDS / 60)) $((SECONDS % 60)) >&2
}

source scripts/ccache.sh
source scripts/sanitize.sh
source scripts/fuzz.sh
# Paths under the checkout are hashed relative to it, and the build folder
# not at all, so a fresh checkout elsewhere finds what an earlier one
# compiled; an object taken from the cache then names the earlier folder in
# its debug information.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}

# Wine's server for the Windows tests outlives them by a while; end it with
# the run.
stop_wine() { WINEPREFIX="$PWD/build-win/wineprefix" wineserver -k 2> /dev/null || true; }
source scripts/xvfb.sh
trap 'stop_xvfb; stop_wine; print_stage_times' EXIT

stage "dependencies"
scripts/install-deps.sh
# The browser tests' packages, exactly as locked, unless they are installed
# already (npm ls checks them without the network); never a browser download:
# the tests drive Debian's chromium.
(cd tests/browser && { npm ls --all >/dev/null 2>&1 ||
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund; })
# The Windows form's libraries, built once for Windows and kept in the
# user's cache.
windows_deps=${XDG_CACHE_HOME:-$HOME/.cache}/sorn/windows-deps
scripts/windows-deps.sh "$windows_deps"

stage "build: main"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DSORN_WERROR=ON "${compiler_launcher[@]}"
cmake --build build-test -j "$jobs"

stage "build: thread sanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORN_TSAN=ON -DSORN_BUILD_BENCH=OFF \
  "${compiler_launcher[@]}"
cmake --build build-tsan -j "$jobs" --target sorn_tsan_tests

stage "build: address sanitizer"
build_asan

stage "build: fuzz targets"
build_fuzzers

# The Windows form; the build-time generators come from the main build.
stage "build: windows"
cmake -S . -B build-win -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake "${compiler_launcher[@]}" \
  -DSORN_WINDOWS_DEPS="$windows_deps/prefix" -DSORN_HOST_TOOLS="$PWD/build-test/bin"
cmake --build build-win -j "$jobs"

start_xvfb
export WEBKIT_DISABLE_DMABUF_RENDERER=1
status=0

stage "test: thread sanitizer"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L tsan || status=1

stage "test: main"
ctest --test-dir build-test --output-on-failure -j "$jobs" || status=1

stage "test: address sanitizer"
run_asan_tests || status=1

stage "fuzz: ${fuzz_seconds} s per target"
run_fuzzers "$fuzz_seconds" || status=1

stage "test: windows"
ctest --test-dir build-win --output-on-failure -j "$jobs" || status=1

exit "$status"
