#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs whole-run benchmarks side by side: round after round, each program once on a fresh tree,
# so that a busy moment of a shared machine falls on all of them alike. Prints every run, then
# the median time and peak memory of each program.
#
#   bench/interleave.sh ROUNDS KIND WORKDIR PROGRAM...
#
# KIND is a tree of TreeBuilder.h (library, library1m, library10k, wide, flat). A PROGRAM is a command line
# in one word or quoted, environment settings first, e.g.
#   bench/interleave.sh 5 library /tmp/b build-rel/bench/bare_rename \
#       build-rel/bench/run_rename "DORVANE_BENCH_NO_JOURNAL=1 build-rel/bench/run_rename"
# Each program is called as PROGRAM KIND WORKDIR/run and must print "in N s" (and may print
# "peak memory N MB") on its first line.
set -euo pipefail

if [ $# -lt 4 ]; then
    sed -n '3,14p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
rounds=$1 kind=$2 work=$3
shift 3
programs=("$@")

declare -A times memory
for ((round = 1; round <= rounds; ++round)); do
    for index in "${!programs[@]}"; do
        rm -rf "$work/run"
        # The removal of the last run's tree is written out before the next run starts, and
        # with BENCH_SETTLE=SECONDS left that long to settle (a mount with discard goes on
        # freeing its blocks for a while).
        sync
        sleep "${BENCH_SETTLE:-0}"
        mkdir -p "$work/run"
        line=$(env ${programs[$index]} "$kind" "$work/run" | head -n 1)
        seconds=$(sed -n 's/.* in \([0-9.]*\) s.*/\1/p' <<<"$line")
        peak=$(sed -n 's/.*peak memory \([0-9.]*\) MB.*/\1/p' <<<"$line")
        echo "round $round, program $((index + 1)): $line"
        times[$index]+="$seconds "
        memory[$index]+="${peak:-0} "
    done
done
rm -rf "$work/run"

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
echo
for index in "${!programs[@]}"; do
    printf 'median of %d: %6s s  %7s MB  %s\n' "$rounds" "$(median <<<"${times[$index]}")" \
        "$(median <<<"${memory[$index]}")" "${programs[$index]}"
done
