#!/usr/bin/env bash
# Builds the Debian packages of the game (sunbun) and the server (sunbun-server) into
# OUT_DIR (default: build-package/packages/). A separate Release build without tests or
# benchmarks, installed under /usr, that does not fall back to this checkout's data.
# Not run by CI: it rebuilds everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-package}
out=${OUT_DIR:-$build/packages}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DSUNBUN_TESTS=OFF -DSUNBUN_BENCH=OFF -DSUNBUN_RECORD_CHECKOUT=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCPACK_PACKAGING_INSTALL_PREFIX=/usr
# The install rules pack what these made: the programs, the printed cards' pictures and
# tracker data (cards), and the packs the server serves (served-content).
ninja -C "$build" -j "${JOBS:-6}" sunbun sunbun-server sunbun-content cards served-content
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out")
ls -l "$out"/*.deb
