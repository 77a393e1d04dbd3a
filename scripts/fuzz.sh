#!/usr/bin/env bash
# Fuzzes every reader of outside input with libFuzzer, by hand:
#     scripts/fuzz.sh [SECONDS] [TARGET...]      (default: 60 s each, every target)
# CI does not run this: it replays the kept corpora (tests/fuzz/corpus) through the
# same targets in the normal and sanitizer builds (the FuzzReplay.* tests). Real
# fuzzing is run by hand, with this script, on a machine that has Debian's clang.
#
# Configures a clang build in build-fuzz (AddressSanitizer, UndefinedBehaviorSanitizer
# without its "function" check, which clang 14 cannot compile with coverage on
# coroutines), builds the fuzz_* programs, and runs each target for SECONDS. Runs go
# FUZZ_PARALLEL at a time (default 1). New inputs land in build-fuzz/fuzz-runs/TARGET/
# and findings as crash-*/leak-*/timeout-* there: keep a finding by copying it into
# tests/fuzz/corpus/TARGET/ with a name that says what it broke, once it is fixed.
# With FUZZ_KEEP_GOING=1 a run goes on past findings (libFuzzer's fork mode), to
# collect more than the first one or to fuzz around a finding not fixed yet.
# With FUZZ_SKIP_BUILD=1 the programs already in build-fuzz are run as they are (to
# start another run while the tree changes under it).
# With FUZZ_MERGE=1 the inputs a run found that reach code the kept corpus does not
# are merged into tests/fuzz/corpus/TARGET/ (libFuzzer's -merge=1), for the replay.
# Prints each target's executions and coverage (libFuzzer's "cov:" figure).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-60}
shift || true
parallel=${FUZZ_PARALLEL:-1}

if ! command -v clang++ > /dev/null; then
  echo "fuzz.sh needs Debian's clang (apt-get install clang)" >&2
  exit 1
fi
all=$(sed -n 's/^set(SB_FUZZ_TARGETS \(.*\))$/\1/p' "$root/tests/fuzz/CMakeLists.txt")
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || read -r -a targets <<< "$(echo $all)"

mkdir -p "$build"
if [[ ${FUZZ_SKIP_BUILD:-0} != 1 ]]; then
  sanitize="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=function -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DSUNBUN_FUZZ=ON -DSUNBUN_BENCH=OFF \
    "-DCMAKE_C_FLAGS=$sanitize" "-DCMAKE_CXX_FLAGS=$sanitize" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" > "$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; exit 1; }
  ninja -C "$build" -j "${FUZZ_BUILD_JOBS:-4}" "${targets[@]/#/fuzz_}"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

keep_going=()
[[ ${FUZZ_KEEP_GOING:-0} != 1 ]] || keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)

run_one() {
  local name=$1 dir="$build/fuzz-runs/$1"
  mkdir -p "$dir/corpus"
  (cd "$dir" && "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
     -max_len=65536 -print_final_stats=1 -artifact_prefix="$dir/" "${keep_going[@]}" \
     "$dir/corpus" "$root/tests/fuzz/corpus/$name" > "$dir/run.log" 2>&1) || true
}

running=0
for name in "${targets[@]}"; do
  echo "fuzzing $name for ${seconds}s (log: build-fuzz/fuzz-runs/$name/run.log)"
  run_one "$name" &
  running=$((running + 1))
  if (( running >= parallel )); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

if [[ ${FUZZ_MERGE:-0} == 1 ]]; then
  for name in "${targets[@]}"; do
    "$build/tests/fuzz/fuzz_$name" -merge=1 -timeout=30 -rss_limit_mb=4096 -max_len=65536 \
      "$root/tests/fuzz/corpus/$name" "$build/fuzz-runs/$name/corpus" > "$build/fuzz-runs/$name/merge.log" 2>&1 \
      || echo "merging $name failed: see build-fuzz/fuzz-runs/$name/merge.log"
  done
fi

status=0
printf '\n%-16s %12s %8s %8s  %s\n' target executions cov ft findings
for name in "${targets[@]}"; do
  dir="$build/fuzz-runs/$name"
  last=$(grep -aE '^#[0-9]+' "$dir/run.log" | tail -1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/run.log" | tail -1)
  [[ -n $execs ]] || execs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<< "$last")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")
  findings=$(find "$dir" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  (( findings == 0 )) || status=1
  printf '%-16s %12s %8s %8s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$findings"
done
exit $status
