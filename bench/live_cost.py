#!/usr/bin/python3
"""The live show's CPU, draws and frame intervals beside the floor's: an empty loop of the same
window playing the same tracks.

usage: scripts/python bench/live_cost.py --show EXE --floor EXE --assets DIR --shim LIB --work DIR
                    [--pairs N] [--hold SECONDS] [--threads LIST]

Each run plays the whole show in real time on a private X server (the end-to-end harness's
world, sound captured), answered N and held on the information screen for --hold seconds, with
LIB (bench/swap_clock.c) preloaded: every buffer swap leaves its time, the process's and the main
thread's CPU time and the draws since the swap before. The captured sound places every swap on
the show's own clock, and so in a state of the timeline; the floor's swaps are placed by the same
clock, in the same windows of show time.

Runs go in pairs, show and floor one after the other (the order alternating), for each value of
LP_NUM_THREADS in --threads ("unset" leaves it out), so that a load on the machine falls on both
alike. Every figure is the median [min..max] over the pairs; the ratio is of the medians. Pin the
whole script to a few cores (taskset -c) on a shared machine: the X servers and the programs
inherit it. A run takes about 40 s plus the hold.
"""
import argparse
import os
import statistics
import sys
import time

from cases.common import answer, quit_with_escape
from harness.clock import HANDOVER, STATE_ENDS, beats_to_main_seconds
from harness.world import World
from live_frames import MAIN_LENGTH, SAMPLE, fit        # beside this script

# The windows of show time that make each state, by when the state begins: seconds of the intro,
# beats of the main track, or seconds of the main track. State 1 is one frame, counted with 2.
STATES = [
    ("2 word reveal", ("intro", 0.0)), ("3 refusal words", ("intro", HANDOVER)),
    ("4 event title", ("beats", STATE_ENDS[3])), ("5 hello crawl", ("beats", STATE_ENDS[4])),
    ("6 raster bars", ("beats", STATE_ENDS[5])), ("7 greetings", ("beats", STATE_ENDS[6])),
    ("8 information", ("main", MAIN_LENGTH))]
SLOW_INTERVAL = 20.0        # ms: an interval longer than this lost a frame at 60 frames a second
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class Frame:
    """One buffer swap: when, the CPU spent up to it, and what the frame it ended drew."""

    def __init__(self, line, show_time):
        monotonic, process, thread, self.draws, self.vertices = (int(f) for f in line.split())
        self.at = show_time(monotonic / 1e9)
        self.process = process / 1e9
        self.thread = thread / 1e9


def ticks_of(pid):
    """CPU seconds a process has spent so far, user and system, from /proc."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def one_run(args, program, name, threads):
    if threads is None:
        os.environ.pop("LP_NUM_THREADS", None)
    else:
        os.environ["LP_NUM_THREADS"] = threads
    swap_log = os.path.join(os.path.abspath(args.work), name, "swaps.txt")
    os.environ["QUOREL_SWAP_LOG"] = swap_log
    os.environ["QUOREL_E2E_PRELOAD"] = os.path.abspath(args.shim)
    paths = [os.path.abspath(p) for p in (program, args.assets, args.work)]
    with World(name, *paths) as world:
        run = world.start("live")
        answer(world, run, "n")
        clock = run.start_sound_clock()
        main = clock.main_offset()
        server = world.xserver.process.pid
        pairs = []
        server_from = None
        end = main + MAIN_LENGTH + args.hold
        while clock.now() < end:
            if server_from is None:
                server_from = ticks_of(server)
            pairs.append((time.monotonic(), clock.now()))
            time.sleep(SAMPLE)
        server_cpu = ticks_of(server) - server_from
        quit_with_escape(world, run)
        if world.problems:
            raise SystemExit("live_cost: the %s run went wrong: %s" % (name, world.problems))
    show_time = fit(pairs)
    with open(swap_log) as f:
        frames = [Frame(line, show_time) for line in f if line.strip()]
    return figures(frames, main, end, server_cpu)


def window_of(moment, main):
    kind, value = moment
    if kind == "intro":
        return value
    return main + (beats_to_main_seconds(value) if kind == "beats" else value)


def figures(frames, main, end, server_cpu):
    """The run's figures: the whole show from the intro's start to the end of the hold, and each
    state's frames (a frame belongs to the state in which its swap came)."""
    starts = [window_of(moment, main) for _, moment in STATES] + [end]
    shown = [(a, b) for a, b in zip(frames, frames[1:]) if 0.0 <= b.at < end]
    result = {}

    def summary(pairs):
        count = len(pairs)
        intervals = sorted(1000.0 * (b.at - a.at) for a, b in pairs)
        return {
            "CPU ms/frame": 1000.0 * sum(b.process - a.process for a, b in pairs) / count,
            "main ms/frame": 1000.0 * sum(b.thread - a.thread for a, b in pairs) / count,
            "draws/frame": statistics.fmean(b.draws for _, b in pairs),
            "vertices/frame": statistics.fmean(b.vertices for _, b in pairs),
            "interval p99 ms": intervals[min(count - 1, int(0.99 * count))],
            "interval max ms": intervals[-1],
            "intervals > 20 ms": sum(i > SLOW_INTERVAL for i in intervals),
        }

    whole = summary(shown)
    result["whole run"] = {
        "process CPU s": sum(b.process - a.process for a, b in shown),
        "main thread CPU s": sum(b.thread - a.thread for a, b in shown),
        "Xvfb CPU s": server_cpu,
        "frames": len(shown),
        "intervals > 20 ms": whole["intervals > 20 ms"],
        "interval max ms": whole["interval max ms"],
    }
    for (label, _), start, stop in zip(STATES, starts, starts[1:]):
        result[label] = summary([(a, b) for a, b in shown if start <= b.at < stop])
    return result


def number(value):
    return "%.0f" % value if abs(value) >= 100 else "%.2f" % value


def spread(values):
    return "%s [%s..%s]" % tuple(number(v) for v in (statistics.median(values), min(values),
                                                     max(values)))


def report(title, floor_runs, show_runs):
    print("\n%s: median [min..max] of %d pairs" % (title, len(show_runs)))
    print("%-16s %-18s %-22s %-22s %s" % ("", "", "floor", "show", "show/floor"))
    for group in show_runs[0]:
        for key in show_runs[0][group]:
            floor = [run[group][key] for run in floor_runs]
            show = [run[group][key] for run in show_runs]
            low = statistics.median(floor)
            ratio = "%.2fx" % (statistics.median(show) / low) if low else "-"
            print("%-16s %-18s %-22s %-22s %s" % (group, key, spread(floor), spread(show), ratio))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for name in ("show", "floor", "assets", "shim", "work"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--hold", type=float, default=10.0,
                        help="seconds on the information screen before Escape")
    parser.add_argument("--threads", default="2,unset",
                        help="values of LP_NUM_THREADS, comma-separated; 'unset' leaves it out")
    args = parser.parse_args()
    if args.pairs < 1 or args.hold < 1.0:
        parser.error("--pairs must be at least 1 and --hold at least 1 second")
    os.makedirs(args.work, exist_ok=True)
    settings = [None if t == "unset" else t for t in args.threads.split(",")]
    affinity = sorted(os.sched_getaffinity(0))
    print("live_cost: %d pairs for each LP_NUM_THREADS of %s, on CPUs %s, load average %s" %
          (args.pairs, args.threads, affinity, os.getloadavg()), flush=True)
    runs = {(t, kind): [] for t in settings for kind in ("floor", "show")}
    total = 2 * args.pairs * len(settings)
    done = 0
    for pair in range(args.pairs):
        for threads in settings:
            order = ("floor", "show") if pair % 2 == 0 else ("show", "floor")
            for kind in order:
                done += 1
                print("live_cost: run %d of %d: %s, LP_NUM_THREADS=%s ..." %
                      (done, total, kind, threads or "unset"), flush=True)
                program = args.floor if kind == "floor" else args.show
                name = "%s-%s-%d" % (kind, threads or "unset", pair + 1)
                runs[(threads, kind)].append(one_run(args, program, name, threads))
    for threads in settings:
        report("LP_NUM_THREADS=%s" % (threads or "unset"), runs[(threads, "floor")],
               runs[(threads, "show")])
    print("\nload average at the end %s" % (os.getloadavg(),))
    return 0


if __name__ == "__main__":
    sys.exit(main())
