# Sourced by the scripts that play against a local game server (play.sh, the
# autoplay's program test and its seeds benchmark):
#   local_server_start SERVER DATA_DIR CONTENT_DIR API_KEY_FILE LOG_FILE [SERVE_FLAG...]
#     starts sunbun-server (SERVER) on a free port of 127.0.0.1 with its embedded
#     database in DATA_DIR and the built content, waits until it answers and sets
#     local_server_port, local_server_url and local_server_pid (the caller stops it);
#   local_server_config FILE PERSISTENT_DIR API_KEY_FILE ACCOUNT PASSWORD_FILE
#     writes the game's configuration for that server.
local_server_start() {
  local server=$1 data=$2 content=$3 key=$4 log=$5
  shift 5
  # A free port: one that nothing answers on.
  while :; do
    local_server_port=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$local_server_port") 2>/dev/null || break
  done
  "$server" serve --listen "127.0.0.1:$local_server_port" --data "$data" --content "$content" \
    --api-key-file "$key" --log-file "$log" "$@" &
  local_server_pid=$!
  local_server_url="http://127.0.0.1:$local_server_port"
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$local_server_port") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "local server: nothing answers on port $local_server_port (log: $log)" >&2
  return 1
}

local_server_config() {
  cat >"$1" <<JSON
{
  "persistentDir": "$2",
  "apiUrl": "$local_server_url/koruma/API/",
  "apiKeyFile": "$3",
  "appVersion": "1.0.0",
  "contentUrl": "$local_server_url/content",
  "timeUrl": "$local_server_url",
  "identityUrl": "$local_server_url",
  "account": "$4",
  "passwordFile": "$5"
}
JSON
}
