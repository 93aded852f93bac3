#!/usr/bin/env bash
# The AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer
# run: Sorn and its unit and window tests built into build-asan/ and run
# there on a private Xvfb. Any report fails the run, whether it ends a test
# or comes from a program that a window test ends by itself.
#
# scripts/test.sh sources this file and calls sanitize_tests; run on its own,
# the script does the same.

# The sanitizers' settings: the suppression files of tools/sanitizers/, no
# recovery, and every report also written to a file under $1, which the run
# checks at its end.
sanitizer_options() {
  local reports=$1 supp=$PWD/tools/sanitizers
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:exitcode=99:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$reports/asan:log_exe_name=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:exitcode=99"
  export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:halt_on_error=1:print_stacktrace=1:exitcode=99:log_path=$reports/ubsan:log_exe_name=1"
}

# Builds build-asan/ and runs the tests labelled unit or window there.
sanitize_tests() {
  local jobs launcher=() status=0
  jobs=$(nproc)
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DSORN_SANITIZE=address,undefined -DSORN_BUILD_BENCH=OFF
  cmake --build build-asan -j "$jobs"

  local reports=$PWD/build-asan/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  (
    source scripts/xvfb.sh
    trap stop_xvfb EXIT
    start_xvfb
    export WEBKIT_DISABLE_DMABUF_RENDERER=1
    sanitizer_options "$reports"
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|window'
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
  sanitize_tests
fi
