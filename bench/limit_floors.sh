#!/bin/bash
# The lowest limits the invitation runs under: open files (ulimit -n) and address space (ulimit -v,
# kB), found by bisection. Each try starts the program under the limit on a private Xvfb (no
# window manager, OpenAL's silent output, every clock four times as fast through libfaketime for
# the address space),
# answers the prompt with KEY, resizes the window to 32767 x 32767 RESIZES times, lets the show
# play on to its information screen and quits with Escape; it counts as running if it is still
# there before Escape and exits with status 0 after it. A try that fails is tried once more
# before it counts, so that one slow start on a busy machine does not move the floor. The
# show's window must be on the screen before Escape: one that never opened ends with status 0 too.
#
# usage: limit_floors.sh PROGRAM [KEY] [WRAPPER...]
#   KEY: n (a window, the default) or y (fullscreen); WRAPPER: a command to run it under, such as
#   taskset -c 0,1. The environment passes on (LP_NUM_THREADS, say). Build PROGRAM with its
#   start-up gates at 0, or it refuses before the limit is met. With GRID="400000 800000 ...",
#   tries each of those address space limits instead, as the renderer's threads may start or not
#   with the room they find, so that a lower limit can run where a higher one does not.
set -u
if [ $# -lt 1 ] || [ "$1" = "--help" ]; then
    sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
program=$1 key=${2:-n}
shift $(( $# >= 2 ? 2 : 1 ))
wrapper=("$@")
PLAY_SECONDS=12     # real seconds: 48 s of the show at four times the speed, to the information screen
RESIZES=100
# The screen of every private X server of the project, from its one starter.
screen=$("$(dirname "$0")/../scripts/python" -c 'import private_display as p; print("%dx%dx%d" % (p.SCREEN + (p.DEPTH,)))')
FAKETIME_LIBRARY=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

try_once() {  # 0 if the show runs under $limit
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 "$screen" -nolisten tcp -noreset >/dev/null 2>&1 &
    local server=$! number status=1
    read -r -u "$fd" number
    exec {fd}>&-
    local faster=()
    [ "$speed_up" = yes ] && faster=(LD_PRELOAD=$FAKETIME_LIBRARY "FAKETIME=+0 x4" FAKETIME_DONT_RESET=1)
    DISPLAY=":$number" ALSOFT_DRIVERS=null env "${faster[@]}" \
        "${wrapper[@]}" sh -c "$limit; exec \"\$0\"" "$program" >"$work/out" 2>&1 &
    local show=$!
    local window=""
    for _ in $(seq 200); do
        window=$(DISPLAY=":$number" xdotool search --onlyvisible --name '^QUOREL 2021 INVITATION$' 2>/dev/null)
        [ -n "$window" ] && break
        kill -0 "$show" 2>/dev/null || break
        sleep 0.1
    done
    sleep 0.5
    DISPLAY=":$number" xdotool keydown "$key" sleep 0.15 keyup "$key" 2>/dev/null
    sleep 1
    window=$(DISPLAY=":$number" xdotool search --onlyvisible --name '^QUOREL 2021 INVITATION$' 2>/dev/null | head -1)
    local chain=()
    for _ in $(seq "$RESIZES"); do chain+=(windowsize "${window:-0}" 32767 32767 sleep 0.002); done
    [ -n "$window" ] && DISPLAY=":$number" xdotool "${chain[@]}" 2>/dev/null
    sleep "$PLAY_SECONDS"
    # A show whose window did not open ends with status 0 all the same: it must be on the screen.
    local shown
    shown=$(DISPLAY=":$number" xdotool search --onlyvisible --name '^QUOREL 2021 INVITATION$' 2>/dev/null)
    if [ -n "$window" ] && [ -n "$shown" ] && kill -0 "$show" 2>/dev/null; then
        DISPLAY=":$number" xdotool keydown Escape sleep 0.15 keyup Escape 2>/dev/null
        for _ in $(seq 50); do kill -0 "$show" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$show" 2>/dev/null && kill -9 "$show"
        wait "$show"
        status=$?
    fi
    kill "$server"
    wait "$server" 2>/dev/null
    return "$status"
}

runs_under() {
    try_once || try_once
}

floor() {  # floor OPTION LOW HIGH STEP: the lowest value in (LOW, HIGH] that runs, within STEP
    local option=$1 low=$2 high=$3 step=$4
    while [ $(( high - low )) -gt "$step" ]; do
        local middle=$(( (low + high) / 2 ))
        limit="ulimit $option $middle"
        if runs_under; then high=$middle; else low=$middle; fi
    done
    echo "$high"
}

speed_up=yes
if [ -n "${GRID:-}" ]; then  # each address space limit of GRID (kB) tried in turn, not bisected
    for value in $GRID; do
        limit="ulimit -v $value"
        if runs_under; then echo "ulimit -v $value: runs"; else echo "ulimit -v $value: does not run"; fi
    done
    exit 0
fi
# libfaketime opens a descriptor of its own: the open files are counted at the show's own pace.
speed_up=no
echo "open files: the show runs from ulimit -n $(floor -n 3 64 1)"
speed_up=yes
echo "address space: the show runs from ulimit -v $(floor -v 100000 8000000 20000) kB (to within 20000)"
