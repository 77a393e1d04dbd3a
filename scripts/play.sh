#!/usr/bin/env bash
# Builds everything and plays: in a window when a display is there, else a short
# headless demo. Extra arguments go to the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR="$root/build" "$root/scripts/build.sh"
data="${SUNBUN_PLAY_DIR:-$root/build/play}"
mkdir -p "$data"
args=(--data-dir "$data/persistent" --log "$data/sunbun.log")
if [[ -z "${DISPLAY:-}" ]]; then
  echo "play: no display; running the headless demo (10 s of game time)"
  args+=(--headless --seconds 10)
fi
exec "$root/build/apps/sunbun/sunbun" "${args[@]}" "$@"
