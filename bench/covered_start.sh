#!/bin/bash
# The invitation started under a window that covers the whole screen and stays above all others
# (bench/cover_window.c), as under a screen locker: the processor time it takes while covered, and
# whether its prompt is on the screen once the cover goes.
#
# usage: covered_start.sh PROGRAM COVER_WINDOW WORK_DIR [STARTS]
# Each start runs on a private Xvfb with no window manager for COVERED_SECONDS; prints the share of
# a core the program used meanwhile and the prompt's white pixels in a screenshot after the cover.
set -eu
if [ $# -lt 3 ] || [ "$1" = "--help" ]; then
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
program=$1 cover=$2 work=$3 starts=${4:-4}
COVERED_SECONDS=5
# The screen of every private X server of the project, from its one starter.
screen=$("$(dirname "$0")/../scripts/python" -c 'import private_display as p; print("%dx%dx%d" % (p.SCREEN + (p.DEPTH,)))')
TICKS=$(getconf CLK_TCK)
mkdir -p "$work"
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
for start in $(seq 1 "$starts"); do
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 "$screen" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    server=$!
    read -r -u "$fd" number
    export DISPLAY=":$number"
    "$cover" >"$work/cover.txt" &
    covering=$!
    until grep -q covering "$work/cover.txt"; do sleep 0.05; done
    ALSOFT_DRIVERS=null "$program" >"$work/program.txt" 2>&1 &
    show=$!
    sleep 1
    before=$(cpu_ticks "$show")
    sleep "$COVERED_SECONDS"
    after=$(cpu_ticks "$show")
    kill "$covering"
    sleep 1
    import -window root "$work/after-cover.png"
    white=$(convert "$work/after-cover.png" -fill black +opaque white -fill white -opaque white \
        -format '%[fx:int(mean*w*h)]' info:)
    echo "start $start: $(( 100 * (after - before) / (TICKS * COVERED_SECONDS) )) % of a core while covered;" \
        "$white white pixels on the screen once uncovered"
    kill "$show" "$server"
    wait "$show" "$server" 2>/dev/null || true
    exec {fd}>&-
done
