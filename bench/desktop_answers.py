#!/usr/bin/python3
"""Whether the rest of the desktop goes on while the invitation runs, and what its frames cost.

usage: scripts/python bench/desktop_answers.py --program EXE --assets DIR --shim LIB --work DIR
                          [--fullscreen] [--stops N] [--resize-runs N]

Plays the show on a private X server (the end-to-end harness's world, sound captured), answering
N (or Y with --fullscreen), with LIB (bench/swap_clock.c) preloaded, and prints:
- another client's round trips (a GetInputFocus request and its reply, as XSync makes) over
  ROUND_TRIP_SECONDS while the show runs: median and maximum;
- the show's processor time per frame over the same seconds, from /proc and the swap log;
- the show stopped (SIGSTOP) at N random moments: how often another client got no answer
  within STALL_LIMIT seconds, and the slowest answer;
- then, with --resize-runs, that many fresh runs each resized HUGE_RESIZES times to 32767 x 32767
  by another client: how many runs the show did not survive.
Takes about a minute, plus 10 s a resize run.
"""
import argparse
import os
import random
import signal
import socket
import statistics
import struct
import sys
import time

from cases.common import answer, quit_with_escape
from harness.world import World

ROUND_TRIP_SECONDS = 10.0
ROUND_TRIP_PAUSE = 0.001    # real seconds between two round trips of the other client
STALL_LIMIT = 0.5           # real seconds another client waits for an answer before it counts
STOP_GAP = (0.0, 0.05)      # real seconds the show runs between two stops, drawn at random
HUGE_SIDE = 32767
HUGE_RESIZES = 1000
HUGE_PAUSES = [0.001 * (1 + i % 4) for i in range(HUGE_RESIZES)]
AFTER_RESIZES = 1.5         # real seconds the show must live on after the last resize
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
GET_INPUT_FOCUS = 43


class OtherClient:
    """A plain X client on the case's server, spoken to over its socket."""

    def __init__(self, display, timeout):
        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.settimeout(timeout)
        self.connection.connect("/tmp/.X11-unix/X" + display[1:])
        self.connection.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, 0, 0))
        header = self._receive(8)
        self._receive(4 * struct.unpack_from("<H", header, 6)[0])

    def _receive(self, count):
        data = b""
        while len(data) < count:
            chunk = self.connection.recv(count - len(data))
            if not chunk:
                raise ConnectionError("the X server closed the connection")
            data += chunk
        return data

    def round_trip(self):
        """Seconds from the request to its reply."""
        began = time.monotonic()
        self.connection.sendall(struct.pack("<BxH", GET_INPUT_FOCUS, 1))
        self._receive(32)
        return time.monotonic() - began

    def close(self):
        self.connection.close()


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def swaps_between(log, begin, end):
    with open(log) as f:
        return sum(1 for line in f if line.strip() and begin <= int(line) / 1e9 <= end)


def round_trips_and_cpu(world, run, swap_log):
    client = OtherClient(world.xserver.display, STALL_LIMIT * 10)
    times = []
    cpu_before, began = cpu_seconds(run.process.pid), time.monotonic()
    while time.monotonic() - began < ROUND_TRIP_SECONDS:
        times.append(client.round_trip())
        time.sleep(ROUND_TRIP_PAUSE)
    ended, cpu_after = time.monotonic(), cpu_seconds(run.process.pid)
    client.close()
    frames = swaps_between(swap_log, began, ended)
    print("round trips of another client: %d, median %.3f ms, max %.3f ms" %
          (len(times), 1000 * statistics.median(times), 1000 * max(times)))
    print("show: %d frames in %.1f s, %.1f ms of processor time a frame (%.0f %% of a core)" %
          (frames, ended - began, 1000 * (cpu_after - cpu_before) / max(frames, 1),
           100 * (cpu_after - cpu_before) / (ended - began)))


def random_stops(world, run, count):
    stalls, slowest = 0, 0.0
    for _ in range(count):
        time.sleep(random.uniform(*STOP_GAP))
        os.kill(run.process.pid, signal.SIGSTOP)
        try:
            client = OtherClient(world.xserver.display, STALL_LIMIT)
            taken = client.round_trip()
            client.close()
        except (socket.timeout, ConnectionError):
            taken = STALL_LIMIT
            stalls += 1
        finally:
            os.kill(run.process.pid, signal.SIGCONT)
        slowest = max(slowest, taken)
    print("show stopped %d times: another client got no answer within %.1f s %d times; slowest answer %.1f ms"
          % (count, STALL_LIMIT, stalls, 1000 * slowest))


def huge_resizes(world, index):
    run = world.start("resize-%d" % index, sound="null")
    window, _, _ = answer(world, run, "n")
    time.sleep(0.5)
    world.xserver.resize_again_and_again(window, HUGE_SIDE, HUGE_SIDE, HUGE_PAUSES)
    time.sleep(AFTER_RESIZES)
    status = run.process.poll()
    print("resize run %d: %s" % (index, "survived" if status is None else "ended with status %s" % status))
    if status is None:
        quit_with_escape(world, run)
    run.close()
    return status is None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--fullscreen", action="store_true")
    parser.add_argument("--stops", type=int, default=300)
    parser.add_argument("--resize-runs", type=int, default=0)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    swap_log = os.path.join(os.path.abspath(args.work), "swaps.txt")
    os.environ["QUOREL_SWAP_LOG"] = swap_log
    os.environ["QUOREL_E2E_PRELOAD"] = os.path.abspath(args.shim)
    paths = [os.path.abspath(p) for p in (args.program, args.assets, args.work)]
    with World("desktop-answers", *paths) as world:
        run = world.start("show")
        answer(world, run, "y" if args.fullscreen else "n")
        print("show running %s; measuring for %.0f s" % ("fullscreen" if args.fullscreen else "windowed",
                                                         ROUND_TRIP_SECONDS))
        time.sleep(1.0)
        round_trips_and_cpu(world, run, swap_log)
        random_stops(world, run, args.stops)
        world.require(run.process.poll() is None, "the show ended during the stops")
        quit_with_escape(world, run)
        os.environ.pop("QUOREL_E2E_PRELOAD")
        survived = sum(huge_resizes(world, index) for index in range(args.resize_runs))
        if args.resize_runs:
            print("huge resizes: %d of %d runs survived %d resizes to %dx%d" %
                  (survived, args.resize_runs, HUGE_RESIZES, HUGE_SIDE, HUGE_SIDE))
        return world.finish()


if __name__ == "__main__":
    sys.exit(main())
