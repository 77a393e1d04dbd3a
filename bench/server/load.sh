#!/usr/bin/env bash
# Load test of sunbun-server with wrk, on 127.0.0.1 only: requests per second and
# latency percentiles of the name check (10002) and of progress-record saves (70002),
# beside the trivial "/koruma/version.txt", against one server in one run.
#   bench/server/load.sh [BUILD_DIR] [SECONDS_PER_ENDPOINT] [CONNECTIONS]
# SUNBUN_LOAD_DB=postgresql://... runs the server on that (empty) PostgreSQL
# database instead of SQLite. Needs wrk and curl. Prints one "RESULT" line per endpoint and fails when any
# request failed (connection error, time-out or a status other than 2xx), then one "RATIO" line: each command's
# requests per second against the trivial endpoint's, measured in the same run.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
seconds=${2:-10}
connections=${3:-16}
bin=$build/apps/sunbun-server/sunbun-server
[ -x "$bin" ] || { echo "no $bin: build the target sunbun-server first" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is missing: apt-get install -y wrk" >&2; exit 2; }

work=$(mktemp -d /tmp/sunbun-load.XXXXXX)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

head -c 300 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 64 > "$work/api.key"
head -c 300 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 48 > "$work/token.key"
chmod 600 "$work/api.key" "$work/token.key"  # the server refuses key files others may read
port=$((20000 + RANDOM % 20000))
base=http://127.0.0.1:$port

db=()
[ -n "${SUNBUN_LOAD_DB:-}" ] && db=(--db "$SUNBUN_LOAD_DB")
echo "password-123" | "$bin" account add load@example.com --data "$work/data" "${db[@]}" --pbkdf2-iterations 1000 >/dev/null
"$bin" serve --listen 127.0.0.1:$port --data "$work/data" "${db[@]}" --api-key-file "$work/api.key" \
    --secret-file "$work/token.key" --threads 64 --log-file "$work/server.log" &
server_pid=$!
for _ in $(seq 100); do curl -sf "$base/koruma/version.txt" >/dev/null && break; sleep 0.05; done

token=$(curl -sf -d email=load@example.com -d password=password-123 "$base/identity/signin" |
    sed -n 's/.*"id_token":"\([^"]*\)".*/\1/p')
login=$(curl -sf --data-urlencode cid=10001 --data-urlencode email=load@example.com \
    --data-urlencode "tokens=$token" --data-urlencode name=LoadRunner "$base/koruma/API/" |
    sed -n 's/.*"data":"\([^"]*\)".*/\1/p' | base64 -d)
user_id=$(echo "$login" | sed -n 's/.*"id":\([0-9]*\).*/\1/p')
user_key=$(echo "$login" | sed -n 's/.*"user_key":"\([^"]*\)".*/\1/p')

# A default progress record, as the game writes it.
rep() { local out="" i; for ((i = 0; i < $1; i++)); do out+="${out:+,}$2"; done; printf '%s' "$out"; }
record='{"UserCharacter":[{"Level":1,"Type":0,"TotalScanned":0,"HealthPoint":100.0},'
record+=$(rep 5 '{"Level":0,"Type":0,"TotalScanned":0,"HealthPoint":0.0}')
record+='],"UserPowerups":['$(rep 10 '{"TypePower":0,"Unlocked":false}')
record+='],"UserTools":['$(rep 26 '{"TypeTool":0,"Unlocked":false,"AddedItem":0}')
record+='],"Collections":{"Character":['$(rep 120 0)'],"Powerup":['$(rep 28 0)'],"Tools":['$(rep 52 0)']}'
record+=',"AreaUnlock":[1,0,0],"AchivementUser":{"collectedSunbun":[0,0],"arenaPlayed":[0,0,0],"gadgetUsed":['
record+=$(rep 26 0)'],"playerUsed":['$(rep 6 0)'],"s_characterCard":0,"s_toolsCard":0,"s_sideCharactedCard":0'
record+=',"totalDistancePre":0,"totalDistanceFuture":0,"totalDistanceNow":0,"totalSunPre":0,"totalSunFuture":0'
record+=',"totalSunNow":0,"highestScorePre":0,"highestScoreFuture":0,"highestScoreNow":0}}'
save_data=$(printf '%s' "$record" | base64 -w0 | sed 's/+/%2B/g; s/\//%2F/g; s/=/%3D/g')

printf 'cid=10002&name=FreeName&app_version=1' > "$work/check.body"
printf 'cid=70002&id=%s&user_key=%s&save_data=%s&api_key=%s&app_version=1' \
    "$user_id" "$user_key" "$save_data" "$(cat "$work/api.key")" > "$work/save.body"
# Both must succeed once before they are timed.
for body in check save; do
    code=$(curl -s -o /dev/null -w '%{http_code}' --data-binary "@$work/$body.body" \
        -H 'Content-Type: application/x-www-form-urlencoded' "$base/koruma/API/")
    [ "$code" = 200 ] || { echo "$body request answered $code" >&2; exit 1; }
done

failed=0
declare -A rps
run() {  # label path [body-file]
    local out line
    out=$(LABEL=$1 BODY_FILE=${3:-} wrk -t4 -c"$connections" -d"${seconds}s" --latency -s "$here/report.lua" "$base$2")
    line=$(echo "$out" | grep '^RESULT')
    echo "$line"
    rps[$1]=$(echo "$line" | sed -n 's/.*rps= *\([0-9]*\).*/\1/p')
    echo "$out" | grep -q 'errors=0$' || failed=1
}
echo "sunbun-server load, ${seconds}s per endpoint, $connections connections, $(nproc) cores, $([ -n "${SUNBUN_LOAD_DB:-}" ] && echo PostgreSQL || echo SQLite)"
run version.txt /koruma/version.txt
run 10002-check-name /koruma/API/ "$work/check.body"
run 70002-save /koruma/API/ "$work/save.body"
ratio() { awk -v a="${rps[$1]:-0}" -v b="${rps[version.txt]:-0}" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }
echo "RATIO against version.txt: 10002-check-name=$(ratio 10002-check-name) 70002-save=$(ratio 70002-save)"
[ "$failed" = 0 ] || { echo "some requests failed" >&2; exit 1; }
