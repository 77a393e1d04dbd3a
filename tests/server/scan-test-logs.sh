#!/usr/bin/env bash
# Searches the logs the test suites wrote for secrets: the fixtures' API keys,
# passwords and signing keys, e-mail addresses, ID tokens, credentials in form fields
# or JSON, and progress records or the day's progress (as JSON, or as Base64 of JSON,
# which is decoded and searched the same way).
#   scan-test-logs.sh CTEST_TEMPORARY_DIR KEPT_LOGS_DIR
# What it reads:
#   - the output of every test of this ctest run that finished before it (stdout and
#     stderr, where the game's and the server's log lines go unless a test captures
#     them in memory): ctest keeps it in CTEST_TEMPORARY_DIR/LastTest.log.tmp while it
#     runs. Only the tests' output is read, not ctest's own lines (the command lines);
#   - the log files of the sunbun-server programs the server tests ran, kept in
#     KEPT_LOGS_DIR before the tests' folders are removed.
# Not read: logs that tests capture in memory and never write out, files other
# suites write into folders of their own and remove, and the fuzz replays' output.
# ctest starts it last, alone (lowest cost, run serially): it says what it read, and
# fails on any finding, naming file, line and kind. (After a run in which it failed,
# ctest starts it first; it then has nothing to read and is skipped.)
# The game's online-save steps name records by their size only, so records are
# searched on every line like the rest.
set -uo pipefail

temporary=${1:?usage: scan-test-logs.sh CTEST_TEMPORARY_DIR KEPT_LOGS_DIR}
kept=${2:?usage: scan-test-logs.sh CTEST_TEMPORARY_DIR KEPT_LOGS_DIR}
ctest_log=$temporary/LastTest.log.tmp
[ -f "$ctest_log" ] || ctest_log=$temporary/LastTest.log
[ -f "$ctest_log" ] || { echo "no ctest output in $temporary: run this through ctest" >&2; exit 1; }

# ctest closes each finished test's record with a '"NAME" end time:' line.
done_tests=$(grep -acE '^".*" end time:' "$ctest_log" || true)
if [ "$done_tests" -eq 0 ]; then
    # Run alone, or first: ctest starts a test that failed in its last run before the rest.
    echo "no other test of this ctest run has finished before this one: nothing to search" \
         "(run it with the suites: it is started last)"
    exit 77
fi

work=$(mktemp -d /tmp/sunbun-log-scan.XXXXXX)
trap 'rm -rf "$work"' EXIT
stream=$work/lines  # FILE:LINE:TEXT of every line read
# The fuzz replays feed the parsers made-up hostile texts, credential-shaped ones
# among them, and the code logs parts of them: their output is left out, and counted.
awk -v f="$ctest_log" -v skipped="$work/skipped" '
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
                                  fuzz = name ~ /^FuzzReplay\./; if (fuzz) print name > skipped }
    /^<end of output>$/ { inside = 0 }
    inside == 2 && !fuzz { print f ":" NR ":" $0 }
    inside == 1 { inside = 2 }          # the dashes under "Output:"
    /^Output:$/ { inside = 1 }
' "$ctest_log" > "$stream"
output_lines=$(wc -l < "$stream")
fuzz_tests=$(sort -u "$work/skipped" 2>/dev/null | wc -l)
kept_files=0
if [ -d "$kept" ]; then
    while IFS= read -r -d '' file; do
        awk -v f="$file" '{ print f ":" NR ":" $0 }' "$file" >> "$stream"
        kept_files=$((kept_files + 1))
    done < <(find "$kept" -type f -name '*.log' -print0 | sort -z)
fi
echo "read the output of the $done_tests tests of this run that finished before this one ($output_lines lines) in $ctest_log," \
     "but for $fuzz_tests fuzz replays (FuzzReplay.*)"
echo "read $kept_files server log files kept in $kept ($(($(wc -l < "$stream") - output_lines)) lines)"

# kind|extended regular expression, each searched on every line.
credentials=(
    'the server tests'"'"' API key|k3yForTestsOnly0123456789'
    'the game tests'"'"' API key|KEYk{40,}'
    'a fixture password|password-123|password-for-tests-1|correct-horse|wrong-horse|not-the-password'
    'a fixture token-signing key|test-secret-0123456789|crash-test-secret|several-servers-secret'
    'an e-mail address|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}'
    'an ID token (JWT)|eyJ[A-Za-z0-9_-]{8,}\.eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{16,}'
    'a credential form field|(api_key|user_key|tokens|access_token|id_token|password)=[^&*[:space:]]{4,}'
    'a credential in JSON|"(api_key|user_key|access_token|id_token|tokens|password)" *: *"[^"*]{4,}"'
)
records=(
    'a record form field|save_data=[^&*[:space:]]{4,}'
    'a progress record (JSON)|"(UserCharacter|UserPowerups|AchivementUser)" *:'
    'the day'"'"'s progress (JSON)|"(distanceOneRun|scanDailyToolsnSide)" *:'
)

found=0
search() {  # lines-file kind|regex ...
    local lines=$1 entry kind regex hit
    shift
    for entry in "$@"; do
        kind=${entry%%|*}
        regex=${entry#*|}
        while IFS= read -r hit; do
            echo "FOUND $kind in ${hit%:*} line ${hit##*:}$([ "$lines" = "${lines%decoded-*}" ] || echo ' (in Base64)')" >&2
            found=$((found + 1))
        done < <(grep -aE -- "$regex" "$lines" | cut -d: -f1,2)
    done
}
search "$stream" "${credentials[@]}"
search "$stream" "${records[@]}"

# Base64 of JSON (records, login data, replies) is decoded and searched the same way.
decoded() {  # lines-file -> FILE:LINE:decoded text, one line per Base64 run
    awk '{
        where = $0; sub(/:.*/, "", where); rest = substr($0, length(where) + 2)
        line = rest; sub(/:.*/, "", line); text = substr(rest, length(line) + 2)
        while (match(text, /eyJ[A-Za-z0-9+\/]+=*/)) {  # (no {m,n}: mawk has none)
            if (RLENGTH >= 20) print where ":" line ":" substr(text, RSTART, RLENGTH)
            text = substr(text, RSTART + RLENGTH)
        }
    }' "$1" | while IFS= read -r hit; do
        local where=${hit%:*} run=${hit##*:}
        while [ $((${#run} % 4)) -ne 0 ]; do run+="="; done
        printf '%s:%s\n' "$where" "$(printf '%s' "$run" | base64 -d 2>/dev/null | tr '\n' ' ')"
    done
}
decoded "$stream" > "$work/decoded-all"
search "$work/decoded-all" "${credentials[@]}" "${records[@]}"

if [ "$found" -gt 0 ]; then
    echo "$found findings: the lines named above hold secrets or records" >&2
    exit 1
fi
echo "no secrets, e-mail addresses or records found"
