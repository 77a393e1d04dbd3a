#!/usr/bin/env bash
# Configures and builds everything into BUILD_DIR (default: build/).
# SUNBUN_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${BUILD_DIR:-$root/build}
sanitize=${SUNBUN_SANITIZE:-0}
type=${BUILD_TYPE:-RelWithDebInfo}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
  -DSUNBUN_SANITIZE=$([[ $sanitize == 1 ]] && echo ON || echo OFF) ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
