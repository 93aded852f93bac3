#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, then runs each for a bounded
# time, several at once.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
#
# Each target starts from its seed corpus (fuzz/corpus/<target>/) and from
# what earlier runs in this build tree found (build-fuzz/corpus/<target>/).
# A crash, a leak or a time-out fails the run; the input that caused it is
# left in build-fuzz/artifacts/<target>/, to be fixed at its cause and kept
# in fuzz/regressions/<target>/, which the ordinary tests replay.
#
# scripts/test.sh sources this file and calls build_fuzzers and run_fuzzers.

# Builds only the fuzz targets and the libraries they test.
build_fuzzers() {
  source scripts/ccache.sh
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    "${compiler_launcher[@]}" -DSORN_FUZZ=ON -DSORN_SANITIZE=address,undefined \
    -DSORN_BUILD_TESTS=OFF -DSORN_BUILD_BENCH=OFF
  cmake --build build-fuzz -j "$(nproc)" --target sorn_fuzzers
}

# Every target of fuzz/corpus/, by name.
all_fuzz_targets() {
  local dir
  for dir in fuzz/corpus/*/; do basename "$dir"; done
}

# Runs target $2 for $1 seconds; its output goes to build-fuzz/logs/<target>.log
# and its outcome to build-fuzz/logs/<target>.failed when it found something.
fuzz_one() {
  local seconds=$1 target=$2 program=build-fuzz/bin/fuzz_$2
  local corpus=build-fuzz/corpus/$target artifacts=build-fuzz/artifacts/$target
  local log=build-fuzz/logs/$target.log
  if [[ ! -x $program ]]; then
    echo "$target: no fuzz target of that name" | tee "build-fuzz/logs/$target.failed" >&2
    return
  fi
  mkdir -p "$corpus" "$artifacts"
  local dict=()
  [[ -f fuzz/dictionaries/$target.dict ]] && dict=(-dict="fuzz/dictionaries/$target.dict")
  # The first folder collects new inputs; the seed corpus is only read.
  # A single input taking over 10 s, or 2 GiB of memory, is a finding.
  if "$program" "$corpus" "fuzz/corpus/$target" "${dict[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1; then
    echo "$target: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
  else
    {
      echo "$target: FAILED; the input is in $artifacts/, the report in $log"
      grep -E '^(==[0-9]+==ERROR|SUMMARY|property broken|.*runtime error)' "$log" | head -5
    } | tee "build-fuzz/logs/$target.failed" >&2
  fi
}

# run_fuzzers <seconds per target> [target...]: every target named (all by
# default), as many at once as there are cores.
run_fuzzers() {
  local seconds=$1 target failed
  shift
  local targets=("$@")
  [[ ${#targets[@]} -gt 0 ]] || mapfile -t targets < <(all_fuzz_targets)
  rm -rf build-fuzz/logs
  mkdir -p build-fuzz/logs
  (
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    for target in "${targets[@]}"; do
      while [[ $(jobs -rp | wc -l) -ge $(nproc) ]]; do wait -n || true; done
      fuzz_one "$seconds" "$target" &
    done
    wait
  )
  failed=$(find build-fuzz/logs -name '*.failed' | wc -l)
  echo "fuzz targets without findings: $((${#targets[@]} - failed)) of ${#targets[@]}"
  [[ $failed -eq 0 ]]
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  cd "$(dirname "$0")/.."
  seconds=${1:-60}
  shift || true
  [[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]] || {
    echo "usage: scripts/fuzz.sh [seconds per target] [target...]" >&2
    exit 2
  }
  scripts/install-deps.sh
  build_fuzzers
  run_fuzzers "$seconds" "$@"
fi
