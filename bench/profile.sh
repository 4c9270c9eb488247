#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Profiles the run of one whole-run benchmark alone, without the building of its tree: the
# program stops itself once the tree is built, perf attaches, and the run goes on.
#
#   bench/profile.sh OUTPUT KIND WORKDIR PROGRAM [PERF RECORD OPTIONS...]
#
# e.g. bench/profile.sh /tmp/lib.perf library /tmp/b build-rel/bench/run_rename -g
# Environment settings for the program (DORVANE_BENCH_NO_HELPER=1, ...) are taken from the
# environment profile.sh is called in.
set -euo pipefail

if [ $# -lt 4 ]; then
    sed -n '3,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
output=$1 kind=$2 work=$3 program=$4
shift 4

rm -rf "$work/run"
mkdir -p "$work/run"
DORVANE_BENCH_STOP=1 "$program" "$kind" "$work/run" &
pid=$!
until [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = T ]; do
    sleep 0.05
done
perf record -o "$output" "$@" -p "$pid" 2>/dev/null &
perfPid=$!
sleep 0.5
kill -CONT "$pid"
wait "$pid"
kill -INT "$perfPid" 2>/dev/null || true
wait "$perfPid" || true
rm -rf "$work/run"
