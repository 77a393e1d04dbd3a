#!/usr/bin/env bash
# Builds everything and plays against a local server: starts sunbun-server on
# 127.0.0.1 (a free port) with its embedded database and the built content, creates
# a local account, writes the game's configuration and starts the game (in a window
# when a display is there, else one headless autoplay run). The server stops when the
# game ends. Extra arguments go to the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR="$root/build" "$root/scripts/build.sh"
bin="$root/build"
play="${SUNBUN_PLAY_DIR:-$root/build/play}"
mkdir -p "$play/server" "$play/persistent" "$play/secrets"
chmod 700 "$play/secrets"

# Content, built fresh from content/.
"$bin/tools/content/sunbun-content" build "$root/content" "$play/content" >/dev/null

# Secrets of this local setup, made once, readable by the user only.
umask 077
# (192 hex digits: an alphanumeric API key of the length the game expects.)
[[ -s "$play/secrets/api.key" ]] || openssl rand -hex 96 | tr -d '\n' >"$play/secrets/api.key"
[[ -s "$play/secrets/password" ]] || openssl rand -hex 12 | tr -d '\n' >"$play/secrets/password"
umask 022
account="player@sunbun.local"
if [[ ! -f "$play/server/account.done" ]]; then
  "$bin/apps/sunbun-server/sunbun-server" account add "$account" --data "$play/server" \
    <"$play/secrets/password" >/dev/null
  touch "$play/server/account.done"
fi

source "$root/scripts/local-server.sh"
server_pid=
trap '[[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
local_server_start "$bin/apps/sunbun-server/sunbun-server" "$play/server" "$play/content" \
  "$play/secrets/api.key" "$play/server.log"
server_pid=$local_server_pid
local_server_config "$play/config.json" "$play/persistent" "$play/secrets/api.key" "$account" "$play/secrets/password"

args=(--config "$play/config.json" --log "$play/sunbun.log")
if [[ -z "${DISPLAY:-}" ]]; then
  # The autoplay signs in (registering a user name on the first start), starts a run
  # from the menu, plays it as a child would, waits through the results and quits
  # once the menu is back; it prints one "autoplay run=..." line for the run.
  echo "play: no display; the autoplay plays one run headless"
  args+=(--headless --autoplay --runs 1)
fi
"$bin/apps/sunbun/sunbun" "${args[@]}" "$@"
