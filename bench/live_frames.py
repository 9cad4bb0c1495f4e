#!/usr/bin/python3
"""Frame intervals of live runs around each state change, from a timestamp on every buffer swap.

usage: scripts/python bench/live_frames.py --program EXE --assets DIR --shim LIB --work DIR [--runs N]

Plays the whole show in real time on a private X server (the end-to-end harness's world, sound
captured), answering N, with LIB (bench/swap_clock.c) preloaded. The captured sound places every
swap on the show's own clock; for each state change the slowest of the three swap intervals after
it is printed beside the median of the twenty intervals on either side. Takes about 45 s a run.
"""
import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

from cases.common import answer, quit_with_escape      # noqa: E402
from harness.clock import HANDOVER, STATE_ENDS, beats_to_main_seconds   # noqa: E402
from harness.world import World                         # noqa: E402

MAIN_LENGTH = 32.95         # seconds of the main track
CHANGES = [                 # state entered, and when: seconds of the intro or beats of the main track
    (3, "intro", HANDOVER)] + [(state + 1, "beats", beats) for state, beats in sorted(STATE_ENDS.items())] + [
    (8, "main", MAIN_LENGTH)]
AFTER = 3                   # swaps after a change that may carry its frame
AROUND = 20                 # intervals on either side that make its neighbours
SAMPLE = 0.05               # real seconds between readings of the show's clock
FIRST_FRAME_ENDS = 0.1      # show seconds: swaps before this end the loading, not a frame


def fit(pairs):
    """show time = slope * monotonic + offset, by least squares over (monotonic, show) pairs."""
    xs, ys = [p[0] for p in pairs], [p[1] for p in pairs]
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    slope = sum((x - mx) * (y - my) for x, y in pairs) / sum((x - mx) ** 2 for x in xs)
    return lambda x: my + slope * (x - mx)


def one_run(args, index):
    swap_log = os.path.join(os.path.abspath(args.work), "swaps-%d.txt" % index)
    os.environ["QUOREL_SWAP_LOG"] = swap_log
    os.environ["QUOREL_E2E_PRELOAD"] = os.path.abspath(args.shim)
    paths = [os.path.abspath(p) for p in (args.program, args.assets, args.work)]
    with World("live-frames-%d" % index, *paths) as world:
        run = world.start("live")
        answer(world, run, "n")
        clock = run.start_sound_clock()
        main = clock.main_offset()
        pairs = []
        while clock.now() < main + MAIN_LENGTH + 1.0:
            pairs.append((time.monotonic(), clock.now()))
            time.sleep(SAMPLE)
        quit_with_escape(world, run)
        if world.problems:
            raise SystemExit("live_frames: the run went wrong: %s" % world.problems)
    show_time = fit(pairs)
    with open(swap_log) as f:
        swaps = [show_time(int(line.split()[0]) / 1e9) for line in f if line.strip()]
    intervals = [1000.0 * (b - a) for a, b in zip(swaps, swaps[1:])]
    figures = {}
    for state, kind, value in CHANGES:
        at = value if kind == "intro" else main + (beats_to_main_seconds(value) if kind == "beats" else value)
        first = next(i for i, t in enumerate(swaps) if t >= at) - 1     # interval ending at that swap
        changed = intervals[first:first + AFTER]
        nearby = intervals[max(0, first - AROUND):first] + intervals[first + AFTER:first + AFTER + AROUND]
        figures[state] = (max(changed), statistics.median(nearby))
    # The first frame of the show follows the loading, which no viewer sees as a stutter.
    shown = [i for i in range(len(intervals)) if swaps[i + 1] > FIRST_FRAME_ENDS]
    slowest = max(shown, key=intervals.__getitem__)
    return figures, (intervals[slowest], swaps[slowest + 1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for name in ("program", "assets", "shim", "work"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    results = []
    for index in range(args.runs):
        print("live_frames: run %d of %d ..." % (index + 1, args.runs), flush=True)
        results.append(one_run(args, index))
    print("state  slowest of %d after the change (ms, per run)   neighbours' median (ms)" % AFTER)
    for state, _, _ in CHANGES:
        changed = ", ".join("%5.1f" % r[0][state][0] for r in results)
        nearby = ", ".join("%4.1f" % r[0][state][1] for r in results)
        print("%5d  %-44s %s" % (state, changed, nearby))
    for index, (_, (interval, at)) in enumerate(results):
        print("run %d: slowest interval of the show %.1f ms, ending at %.2f s" % (index + 1, interval, at))
    return 0


if __name__ == "__main__":
    sys.exit(main())
