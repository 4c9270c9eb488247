#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the screenshots the metainfo shows, under a virtual X server with openbox:
#   packaging/screenshots.sh [DORVANE [OUTPUT_FOLDER]]
# DORVANE is the window's executable (build/src/dorvane), OUTPUT_FOLDER where the pictures go
# (packaging/screenshots):
#   main-window.png  the main window beside the preview of a small tree of music files;
#   progress.png     the progress dialog of a rename run over a tree of 150,000 files.
# Needs xvfb, openbox, xdotool and imagemagick (apt-get install xvfb openbox xdotool
# imagemagick). The window renames the folder it is started on: it is started only inside a
# throwaway folder made here, on throwaway trees, with a throwaway home (it may remember the
# folder it chose there), and everything is removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$(realpath "${1:-build/src/dorvane}")
out=$(realpath -m "${2:-$here/screenshots}")
[ -x "$app" ] || { echo "$app: no such program (build it first)" >&2; exit 2; }
for tool in Xvfb openbox xdotool import convert; do
    command -v "$tool" >/dev/null ||
        { echo "$tool is missing: apt-get install xvfb openbox xdotool imagemagick" >&2; exit 2; }
done

work=$(mktemp -d /tmp/dorvane-screenshots.XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -CONT "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The X server takes a display number nobody uses and writes it to the file.
Xvfb -displayfd 3 -screen 0 1400x800x24 -dpi 96 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

mkdir -p "$work/home/.config" "$work/run" "$out"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# Waits up to 20 seconds for a visible window with exactly this title; prints its id.
wait_window() {
    local id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "no window titled \"$1\" appeared" >&2
    return 1
}

# Where a window stands on the screen with its frame: x y width height. (xwininfo, since
# xdotool's geometry counts the frame's offset twice under openbox.)
frame_of() {
    local info x y w h left=0 right=0 top=0 bottom=0 extents
    info=$(xwininfo -id "$1")
    x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    w=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    h=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
    # openbox's title bar and borders around the window.
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | grep -o '[0-9][0-9, ]*$' | tr -d ' ') || true
    [ -n "$extents" ] && IFS=, read -r left right top bottom <<<"$extents"
    echo $((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))
}

# Crops the screen to the frames of the given windows, with a small margin, into a file.
shoot() {
    local file=$1
    shift
    local x0=100000 y0=100000 x1=0 y1=0 x y w h id
    for id in "$@"; do
        read -r x y w h < <(frame_of "$id")
        ((x < x0)) && x0=$x
        ((y < y0)) && y0=$y
        ((x + w > x1)) && x1=$((x + w))
        ((y + h > y1)) && y1=$((y + h))
    done
    x0=$((x0 > 8 ? x0 - 8 : 0)) y0=$((y0 > 8 ? y0 - 8 : 0))
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "$((x1 + 8 - x0))x$((y1 + 8 - y0))+$x0+$y0" +repage \
        -strip "$file"
    echo "$file: $(identify -format '%wx%h' "$file")"
}

# Starts the window on a folder, from inside it; sets app_pid and main_window.
start_window() {
    (cd "$1" && exec "$app" "$1") >"$work/dorvane.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    main_window=$(wait_window Dorvane)
    xdotool windowmove "$main_window" 20 40
    xdotool windowactivate --sync "$main_window" 2>/dev/null ||
        xdotool windowfocus --sync "$main_window"
    sleep 1
}

stop_window() {
    kill -CONT "$app_pid" 2>/dev/null || true
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
}

# A rename run asks first in some versions of the window; the question is answered "Rename".
answer_rename_question() {
    local id
    for _ in $(seq 10); do
        id=$(xdotool search --onlyvisible --name '^Rename\?$' 2>/dev/null | tail -n 1) || true
        if [ -n "$id" ]; then
            xdotool windowactivate --sync "$id" 2>/dev/null || true
            xdotool key --clearmodifiers alt+r
            return 0
        fi
        xdotool search --onlyvisible --name '^Renaming$' >/dev/null 2>&1 && return 0
        sleep 0.1
    done
}

# The main window with the preview of a small tree of music files.
music="$work/home/Music"
mkdir -p "$music/the_beatles_-_abbey_road_(1969)" "$music/miles davis - kind of blue (1959)" \
    "$music/Various Artists - Now That's What I Call Music! 47 [Disc 1]"
touch "$music/the_beatles_-_abbey_road_(1969)"/{"01_-_come_together","02_-_something",\
"03_-_maxwell's_silver_hammer","04_-_oh!_darling"}.MP3
touch "$music/miles davis - kind of blue (1959)"/{"01 so what","02 freddie freeloader",\
"03 blue in green"}.flac
touch "$music/Various Artists - Now That's What I Call Music! 47 [Disc 1]"/{\
"01 - Outkast - Hey Ya! (Radio Mix_Club Mix)","02 - Dido - White Flag (2003)",\
"03 - the black eyed peas - where is the love (radio edit)"}.mp3
touch "$music/my_song (live).MP3" "$music/cover  art__front.JPG"

start_window "$music"
xdotool key --clearmodifiers alt+p
preview=$(wait_window Preview)
sleep 1
read -r main_x _ main_width _ < <(frame_of "$main_window")
xdotool windowmove "$preview" $((main_x + main_width + 10)) 40
sleep 1
shoot "$out/main-window.png" "$main_window" "$preview"
stop_window

# The progress dialog of a rename run long enough to be seen: the preview is asked for, its
# "Rename" starts the run, and the program is held still while the dialog is taken.
big="$work/home/Big"
mkdir -p "$big"
for album in $(seq -w 1 150); do
    folder="$big/album_${album}_-_various_artists_(live_at_the_old_hall)"
    mkdir "$folder"
    touch "$folder"/track_{001..1000}_-_a_long_title_that_is_cut_to_fit_the_stick.MP3
done
start_window "$big"
xdotool key --clearmodifiers alt+p
# The preview's own progress dialog has the same title as the preview: wait for the table.
for _ in $(seq 300); do
    preview=$(xdotool search --onlyvisible --name '^Preview$' 2>/dev/null | tail -n 1) || true
    if [ -n "$preview" ]; then
        read -r _ _ w _ < <(frame_of "$preview")
        ((w > 600)) && break
    fi
    sleep 0.1
done
sleep 1
xdotool windowactivate --sync "$preview" 2>/dev/null || true
xdotool key --clearmodifiers alt+r
answer_rename_question
progress=$(wait_window Renaming)
sleep 0.6
kill -STOP "$app_pid"
sleep 0.3
shoot "$out/progress.png" "$main_window"
stop_window
