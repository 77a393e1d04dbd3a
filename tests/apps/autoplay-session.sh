#!/usr/bin/env bash
# `sunbun --autoplay --runs N` as a user runs it: against a sunbun-server on 127.0.0.1
# (its own folder, the built content, a new account), headless. Passes when the game
# exits 0 after exactly N runs and prints one well-formed line per run, numbered 1..N,
# and nothing else on stdout.
#   autoplay-session.sh SUNBUN SUNBUN_SERVER SUNBUN_CONTENT CONTENT_DIR WORK_DIR RUNS SEED
set -euo pipefail
sunbun=$1 server=$2 content_tool=$3 content=$4 work=$5 runs=$6 seed=$7
rm -rf "$work"
mkdir -p "$work"
server_pid=
trap '[[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT

"$content_tool" build "$content" "$work/content" >/dev/null
umask 077
openssl rand -hex 96 | tr -d '\n' >"$work/api.key"
printf 'autoplay-password' >"$work/password"
umask 022
"$server" account add "player@sunbun.local" --data "$work/server" <"$work/password" >/dev/null
source "$(dirname "$0")/../../scripts/local-server.sh"
local_server_start "$server" "$work/server" "$work/content" "$work/api.key" "$work/server.log"
server_pid=$local_server_pid
local_server_config "$work/config.json" "$work/persistent" "$work/api.key" "player@sunbun.local" "$work/password"

set +e
timeout 300 "$sunbun" --headless --autoplay --runs "$runs" --seed "$seed" --config "$work/config.json" \
  --log "$work/sunbun.log" >"$work/stdout" 2>/dev/null
rc=$?
set -e
cat "$work/stdout"
[[ $rc == 0 ]] || { echo "FAIL: exit code $rc (log: $work/sunbun.log)"; exit 1; }
pattern='^autoplay run=([0-9]+) era=[0-2] character=[0-5] distance=[0-9]+\.[0-9] snacks=[0-9]+ golden=[0-9]+ gadgets=[0-9]+ hits=[0-9]+ score=[0-9]+ new_area=[012] seconds=[0-9]+\.[0-9]$'
n=0
while IFS= read -r line; do
  n=$((n + 1))
  [[ $line =~ $pattern ]] || { echo "FAIL: line $n is not an autoplay line: $line"; exit 1; }
  [[ ${BASH_REMATCH[1]} == "$n" ]] || { echo "FAIL: line $n numbers its run ${BASH_REMATCH[1]}"; exit 1; }
done <"$work/stdout"
[[ $n == "$runs" ]] || { echo "FAIL: $n lines for $runs runs"; exit 1; }
echo "PASS: $runs runs"
