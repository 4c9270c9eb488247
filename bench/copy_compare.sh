#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The copy onto a device side by side with cp -r and rsync -a, round after round on the same
# source tree to the same file system, so that a busy moment of a shared machine falls on all
# of them alike. Each round times, on an emptied destination, a first copy by each program,
# then a second run with nothing to do for dorvane-cli and rsync; every time includes the
# flush of the destination's file system (sync -f) that pulling a stick out needs. Prints
# every run, then the medians (seconds, peak memory). With --again, each program's copy is
# made once and the rounds time only the runs with nothing to do, and a dry run onto an
# empty folder.
#
#   bench/copy_compare.sh [--again] ROUNDS library|media ext4|exfat WORKDIR [DORVANE_CLI]
#
# WORKDIR must be on ext4 (the source is built there); with exfat the destination is an
# exFAT image in WORKDIR mounted through FUSE on a loop device (needs root).
set -euo pipefail

again=
if [ "${1:-}" = --again ]; then
    again=1
    shift
fi
if [ $# -lt 4 ]; then
    sed -n '3,15p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
rounds=$1 kind=$2 fs=$3 work=$4
cli=${5:-build-rel/src/dorvane-cli}
tree=$(dirname "$cli")/../bench/copy_tree
here=$(pwd)
src=$work/src dst=$work/dst
mkdir -p "$work"
[ -d "$src" ] || "$tree" "$kind" "$src"

device=
unmount() {
    if [ -n "$device" ]; then
        fusermount -u "$dst" 2>/dev/null || true
        losetup -d "$device"
        device=
    fi
}
trap unmount EXIT

# An empty destination: a fresh exFAT file system, or an emptied folder.
fresh() {
    if [ "$fs" = exfat ]; then
        unmount
        rm -f "$work/exfat.img"
        truncate -s 3G "$work/exfat.img"
        # Clusters of 4 KiB, as on a stick of a few GB: 100,000 small files fit.
        mkfs.exfat -c 4K "$work/exfat.img" >/dev/null
        device=$(losetup -f --show "$work/exfat.img")
        # The last file system may take a moment to let go of its mount point.
        for _ in $(seq 50); do rm -rf "$dst" 2>/dev/null && break; sleep 0.1; done
        mkdir -p "$dst"
        mount.exfat-fuse -o noatime "$device" "$dst" 2>/dev/null
    else
        rm -rf "$dst"
        mkdir -p "$dst"
    fi
    sync
}

# exFAT keeps times to its own resolution: rsync is told so, as its users on such sticks do.
window=
[ "$fs" = exfat ] && window=--modify-window=1

declare -A times memory
quiet=
names=("dorvane-cli first" "cp -r" "rsync -a first" "dorvane-cli again" "rsync -a again"
    "dorvane-cli dry run")
timed() { # INDEX COMMAND...
    local index=$1
    shift
    local start end
    start=$(date +%s.%N)
    # rsync cannot set owners and modes on exFAT and says so; the copy is made all the same.
    /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>&1 || true
    sync -f "$dst"
    end=$(date +%s.%N)
    [ -n "$quiet" ] && return
    local seconds peak
    seconds=$(echo "$end - $start" | bc)
    peak=$(echo "scale=1; $(tail -n 1 "$work/peak") / 1024" | bc)
    echo "round $round: ${names[$index]}: $seconds s, peak $peak MB"
    times[$index]+="$seconds "
    memory[$index]+="$peak "
}

if [ -n "$again" ]; then
    fresh
    mkdir -p "$dst/dorvane" "$dst/rsync" "$dst/empty"
    quiet=1
    timed 0 "$cli" --target fat --copy-to "$dst/dorvane" "$src"
    timed 2 rsync -a $window "$src/" "$dst/rsync/"
    quiet=
    for ((round = 1; round <= rounds; ++round)); do
        timed 3 "$cli" --target fat --copy-to "$dst/dorvane" "$src"
        timed 4 rsync -a $window "$src/" "$dst/rsync/"
        timed 5 "$cli" --target fat --dry-run --copy-to "$dst/empty" "$src"
    done
else
    for ((round = 1; round <= rounds; ++round)); do
        fresh
        timed 0 "$cli" --target fat --copy-to "$dst" "$src"
        timed 3 "$cli" --target fat --copy-to "$dst" "$src"
        fresh
        timed 1 cp -r "$src/." "$dst/"
        fresh
        timed 2 rsync -a $window "$src/" "$dst/"
        timed 4 rsync -a $window "$src/" "$dst/"
    done
fi
cd "$here"
unmount
rm -rf "$dst" "$work/exfat.img"

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
echo
for index in "${!names[@]}"; do
    [ -n "${times[$index]:-}" ] || continue
    printf 'median of %d: %8s s  %7s MB  %s\n' "$rounds" "$(median <<<"${times[$index]}")" \
        "$(median <<<"${memory[$index]}")" "${names[$index]}"
done
