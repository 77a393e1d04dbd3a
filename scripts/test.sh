#!/usr/bin/env bash
# Builds and runs every test: once in a normal build, once with AddressSanitizer and
# UndefinedBehaviorSanitizer. Exit status is non-zero if any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

echo "== build (Release) =="
BUILD_DIR="$root/build" "$root/scripts/build.sh"
echo "== tests =="
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

if [[ ${SUNBUN_SKIP_SANITIZE:-0} != 1 ]]; then
  echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer) =="
  # The libraries' tests, the server's and the fuzz replays; the game program, the
  # window, the whole scenes, the generated content and the printed cards (drawn and
  # indexed by the build) are tested by the normal build.
  skip="apps/sunbun;platform/desktop;game/scenes;tools/runnergen;tools/cards"
  skip+=";tests/apps;tests/platform;tests/game/scenes;tests/content;tests/tools/cards"
  BUILD_DIR="$root/build-asan" SUNBUN_SANITIZE=1 BUILD_TYPE=Debug \
    CMAKE_ARGS="-DSUNBUN_BENCH=OFF -DSUNBUN_SKIP_TREES=$skip" "$root/scripts/build.sh"
  echo "== tests (sanitizers) =="
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
fi
