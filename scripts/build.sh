#!/usr/bin/env bash
# Configures and builds everything into BUILD_DIR (default: build/).
# SUNBUN_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${BUILD_DIR:-$root/build}
sanitize=${SUNBUN_SANITIZE:-0}
type=${BUILD_TYPE:-RelWithDebInfo}
# ccache keeps compiled objects between builds and clean checkouts (CI builds a fresh clone).
launcher=()
# Paths are taken relative to the checkout so that another clone's objects are hits.
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
  -DSUNBUN_SANITIZE=$([[ $sanitize == 1 ]] && echo ON || echo OFF) "${launcher[@]}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
