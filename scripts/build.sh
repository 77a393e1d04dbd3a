#!/usr/bin/env bash
# Configures and builds everything into BUILD_DIR (default: build/).
# SUNBUN_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer.
# BUILD_TYPE (default Release, -O2 without debug information: the quickest to build
# and what players run); RelWithDebInfo or Debug for a debugger or a profiler.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${BUILD_DIR:-$root/build}
sanitize=${SUNBUN_SANITIZE:-0}
type=${BUILD_TYPE:-Release}
# ccache keeps compiled objects between builds and clean checkouts (CI builds a fresh clone).
launcher=()
# Paths are taken relative to the checkout so that another clone's objects are hits.
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  # Room for both builds (normal and sanitizer) of the whole tree, unless set otherwise.
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-12G}
fi
# Debug keeps line tables only (-g1): enough for sanitizer reports, a fifth quicker to compile.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1" \
  -DSUNBUN_SANITIZE=$([[ $sanitize == 1 ]] && echo ON || echo OFF) "${launcher[@]}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
