#!/usr/bin/env bash
# The AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer
# run: Sorn and its unit and window tests built into build-asan/ and run
# there on a private Xvfb. Any report fails the run, whether it ends a test
# or comes from a program that a window test ends by itself.
#
# scripts/test.sh sources this file and calls build_asan and run_asan_tests;
# run on its own, the script does the same. The build uses Debian's clang,
# whose sanitizers share one runtime, so every report lands in the same files.

# The sanitizers' settings: the suppression files of tools/sanitizers/, no
# recovery, and every report written to a file under $1 instead of standard
# error, so that the run sees each one, whichever process made it.
sanitizer_options() {
  local reports=$1 supp=$PWD/tools/sanitizers
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:exitcode=99:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$reports/asan:log_exe_name=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:halt_on_error=1:print_stacktrace=1"
}

# Builds build-asan/: everything the unit and window tests need.
build_asan() {
  source scripts/ccache.sh
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    "${compiler_launcher[@]}" -DSORN_SANITIZE=address,undefined -DSORN_BUILD_BENCH=OFF
  cmake --build build-asan -j "$(nproc)"
}

# Runs the tests labelled unit or window in build-asan/ on an Xvfb of their
# own, then fails when any process left a report.
run_asan_tests() {
  local status=0 reports=$PWD/build-asan/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  (
    source scripts/xvfb.sh
    trap stop_xvfb EXIT
    start_xvfb
    export WEBKIT_DISABLE_DMABUF_RENDERER=1
    # No accessibility bus runs beside the private Xvfb; GTK's bridge to it
    # would keep strings and a D-Bus buffer that a report cannot tell from
    # GLib allocations of the program's own.
    export NO_AT_BRIDGE=1
    sanitizer_options "$reports"
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -L 'unit|window'
  ) || status=1

  if compgen -G "$reports/*" >/dev/null; then
    echo "sanitizer reports:" >&2
    for report in "$reports"/*; do
      echo "== $report" >&2
      cat "$report" >&2
    done
    status=1
  fi
  return "$status"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  cd "$(dirname "$0")/.."
  scripts/install-deps.sh
  build_asan
  run_asan_tests
fi
