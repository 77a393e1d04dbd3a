#!/bin/sh
# Exchanges save files with the format's own runtime:
#   exchange.sh TOOL MONO PEER WORKDIR
# 1. our writer's file is read there as the same object graph,
# 2. written back unchanged there, it is byte for byte our file,
# 3. a file written there (with lifetime records and spare list room) reads here as
#    the graph it wrote.
set -eu
tool=$1 mono=$2 peer=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$tool" write ours.ys > ours.txt 2> /dev/null
"$mono" "$peer" ours.ys same.ys theirs.ys theirs.txt > seen.txt
diff ours.txt seen.txt
cmp ours.ys same.ys
"$tool" read theirs.ys > read.txt 2> /dev/null
diff theirs.txt read.txt
grep -q '^AchivementUser.counters\[9\]=2147483647$' read.txt
echo "save file exchange: $(wc -l < read.txt) members agree"
