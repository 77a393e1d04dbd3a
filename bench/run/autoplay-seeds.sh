#!/usr/bin/env bash
# The run's tuning figure: the autoplay plays one run for each seed 1..N (default 20),
# each as a new player (own account and data folder) against a local sunbun-server
# with the built content, and prints each run's line (after the cards it scanned),
# then the median and the shortest run length in seconds of game time. The goal: median 60..180 s, no run
# under 20 s. The camera is a folder of pictures of four gadget cards (normal editions
# of four gadgets) made once with `sunbun-cards frames`: each new player first scans
# them, as a child does, so its run has gadgets to choose from (a gadget card counts
# once a day per player, and every seed is a new player).
#   BUILD_DIR=build-x bench/run/autoplay-seeds.sh [N]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
seeds=${1:-20}
work=$(mktemp -d /tmp/sunbun-autoplay-seeds-XXXXXX)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/content/sunbun-content" build "$root/content" "$work/content" >/dev/null
cards=()
for n in 120 126 136 142; do cards+=("$build/cards/card_$n.png"); done
"$build/tools/cards/sunbun-cards" frames "$work/camera" "${cards[@]}" >/dev/null
umask 077
openssl rand -hex 96 | tr -d '\n' >"$work/api.key"
printf 'autoplay-password' >"$work/password"
umask 022
for k in $(seq "$seeds"); do
  "$build/apps/sunbun-server/sunbun-server" account add "seed$k@sunbun.local" --data "$work/server" \
    <"$work/password" >/dev/null
done
source "$root/scripts/local-server.sh"
# Every seed signs in once within a minute: the sign-in limits stay out of the way.
local_server_start "$build/apps/sunbun-server/sunbun-server" "$work/server" "$work/content" "$work/api.key" \
  "$work/server.log" --attempts-per-account 1000 --attempts-per-address 100000
server_pid=$local_server_pid

lines=()
for k in $(seq "$seeds"); do
  mkdir -p "$work/p$k"
  local_server_config "$work/p$k/config.json" "$work/p$k" "$work/api.key" "seed$k@sunbun.local" "$work/password"
  line=$("$build/apps/sunbun/sunbun" --headless --autoplay --runs 1 --seed "$k" --camera "$work/camera" --config "$work/p$k/config.json" \
           --log "$work/p$k/sunbun.log" 2>/dev/null | grep '^autoplay run=' || true)
  [[ -n $line ]] || { echo "seed $k: no autoplay line (log: $work/p$k/sunbun.log)" >&2; exit 1; }
  # The cards the scanner's pilot saw unlocked before the run (its log line).
  scanned=$(grep -o '[0-9]* cards unlocked' "$work/p$k/sunbun.log" | cut -d' ' -f1 || true)
  echo "seed=$k scanned=${scanned:-0} $line"
  lines+=("$line")
done
printf '%s\n' "${lines[@]}" | sed 's/.* seconds=//' | sort -n | awk '
  { v[NR] = $1 }
  END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "runs=%d median_seconds=%.1f shortest_seconds=%.1f longest_seconds=%.1f\n", NR, m, v[1], v[NR]
  }'
