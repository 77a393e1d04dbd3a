#!/usr/bin/env bash
# The log search itself: on a small ctest record and a kept server log it passes clean
# lines (masked credentials, the game's record lines, command lines), finds each kind
# of secret, in plain text and inside Base64, and skips when no test finished before it.
set -uo pipefail
scan=$(dirname "$0")/scan-test-logs.sh
work=$(mktemp -d /tmp/sunbun-scan-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
b64() { printf '%s' "$1" | base64 -w0; }

# A ctest record of two finished tests and this one, with the given output lines.
record() {
    mkdir -p "$work/tmp" "$work/kept"
    {
        echo "Start testing: Dec 25 00:00 UTC"
        echo "1/3 Testing: first"
        echo 'Command: "/bin/sunbun" "--account" "kid@example.com"'
        echo "Output:"
        echo "----------------------------------------------------------"
        printf '%s\n' "$@"
        echo "<end of output>"
        echo '"first" end time: Dec 25 00:00 UTC'
        echo '2/3 Testing: second "quoted"'
        echo "Output:"
        echo "----------------------------------------------------------"
        echo "[info] scene MainMenu"
        echo "<end of output>"
        echo '"second "quoted"" end time: Dec 25 00:00 UTC'
        echo "3/3 Testing: test_logs_hold_no_secrets"
    } > "$work/tmp/LastTest.log.tmp"
    printf '%s\n' "[info] POST /koruma/API/ cid=70002 -> 200 from 127.0.0.1" > "$work/kept/Suite.Test.server.log"
}

failures=0
expect() {  # expected-status kind-or-empty line...
    local want=$1 kind=$2 out status
    shift 2
    record "$@"
    out=$(bash "$scan" "$work/tmp" "$work/kept" 2>&1)
    status=$?
    if [ "$status" != "$want" ] || { [ -n "$kind" ] && ! grep -qF "FOUND $kind" <<<"$out"; }; then
        echo "FAIL: wanted status $want${kind:+ and \"$kind\"} for: $*" >&2
        echo "$out" | sed 's/^/    /' >&2
        failures=$((failures + 1))
    fi
}

record_json='{"UserCharacter":[{"Level":1}],"AreaUnlock":[1,0,0]}'
day_json='{"distanceOneRun":5,"usedGaget":1}'
login_masked='{"name":"Hopper","user_key":"***","access_token":"***","id":1}'
login_open='{"name":"Hopper","user_key":"0123456789abcdef","access_token":"feedface00112233","id":1}'

# Clean: ordinary lines, masked credentials (also in Base64), the game's record lines.
expect 0 "" "[info] POST /identity/signin -> 200 from 127.0.0.1" \
    "[info] {\"code\":201,\"data\":\"$(b64 "$login_masked")\"}" \
    "[info] cid=70003&id=42&user_key=***&tokens=***&api_key=***" \
    "[info] json hasil save (812 bytes, not logged)" "[info] STRING JSON TO SAVE (40 bytes, not logged)"

# Each kind found, in plain text or in Base64.
expect 1 "an e-mail address" "[info] signed in kid@example.com"
expect 1 "the server tests' API key" "[info] key k3yForTestsOnly0123456789abcdefghij"
expect 1 "the game tests' API key" "[info] key KEY$(printf 'k%.0s' $(seq 60))"
expect 1 "a fixture password" "[error] wrong password-123"
expect 1 "a fixture token-signing key" "[info] test-secret-0123456789abcdef"
expect 1 "an ID token (JWT)" "[info] token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIiwiZW1haWwiOiJ4In0.c2lnbmF0dXJlc2lnbmF0dXJl"
expect 1 "a credential form field" "[info] body cid=70002&api_key=abcdef123456&id=1"
expect 1 "a credential in JSON" '[info] {"access_token":"feedface00112233"}'
expect 1 "a credential in JSON" "[info] {\"code\":201,\"data\":\"$(b64 "$login_open")\"}"
expect 1 "a record form field" "[info] body save_data=$(b64 "$record_json")"
expect 1 "a progress record (JSON)" "[info] got $record_json"
expect 1 "a progress record (JSON)" "[info] got $(b64 "$record_json")"
expect 1 "the day's progress (JSON)" "[info] day $day_json"
expect 1 "a progress record (JSON)" "[info] json hasil save $record_json"
expect 1 "the day's progress (JSON)" "[info] STRING JSON TO SAVE $(b64 "$day_json")"
expect 1 "a credential in JSON" "[info] SUCCES GET DATA {\"code\":201,\"data\":\"$(b64 "$login_open")\"}"

# Output with a NUL byte in it (not text to grep) is still searched.
record "[info] before"
{
    head -n 5 "$work/tmp/LastTest.log.tmp"
    printf '[info] raw \000 byte, then kid@example.com\n'
    tail -n +6 "$work/tmp/LastTest.log.tmp"
} > "$work/with-nul" && mv "$work/with-nul" "$work/tmp/LastTest.log.tmp"
if bash "$scan" "$work/tmp" "$work/kept" >/dev/null 2>&1; then
    echo "FAIL: an e-mail address after a NUL byte was not found" >&2
    failures=$((failures + 1))
fi

# A fuzz replay's output (made-up credential-shaped texts) is not read.
record "[info] first output"
sed -i 's/^2\/3 Testing: second "quoted"$/2\/3 Testing: FuzzReplay.api_replies/; s/^\[info\] scene MainMenu$/[info] reply user_key=uk-fuzz-0123/' \
    "$work/tmp/LastTest.log.tmp"
if ! bash "$scan" "$work/tmp" "$work/kept" >/dev/null 2>&1; then
    echo "FAIL: a fuzz replay's output was searched" >&2
    failures=$((failures + 1))
fi

# A secret in a kept server log is found as well.
record "[info] scene MainMenu"
echo "[info] saved for kid@example.com" >> "$work/kept/Suite.Test.server.log"
if bash "$scan" "$work/tmp" "$work/kept" >/dev/null 2>&1; then
    echo "FAIL: an e-mail address in a kept server log was not found" >&2
    failures=$((failures + 1))
fi

# Started before any other test finished: nothing to read, skipped rather than passed.
printf 'Start testing: Dec 25 00:00 UTC\n1/1 Testing: test_logs_hold_no_secrets\n' > "$work/tmp/LastTest.log.tmp"
bash "$scan" "$work/tmp" "$work/kept" >/dev/null 2>&1
status=$?
if [ "$status" != 77 ]; then
    echo "FAIL: with no finished test the search answered $status, not 77 (skipped)" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "the log search finds every kind and passes clean lines"
exit $((failures > 0))
