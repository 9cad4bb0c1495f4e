#!/usr/bin/python3
"""Runs one end-to-end case of the invitation on a private X server.

usage: run_case.py CASE --program EXE --assets DIR --work DIR [--hold-library LIB]
       run_case.py --list
LIB is the frame-hold library (tests/e2e/frame_hold.c), through which a case holds the show at the
frame of each moment it checks; without it the harness stops the program at its own clock's word.
Environment: QUOREL_E2E_SHOTS=1 keeps every screenshot as a PNG in the case's folder;
QUOREL_E2E_PRELOAD lists libraries to preload into the program (the sanitizer run's shim).
"""
import argparse
import os
import sys
import time


from cases import CASES                 # noqa: E402
from harness.world import World         # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--program")
    parser.add_argument("--assets")
    parser.add_argument("--work")
    parser.add_argument("--hold-library")
    args = parser.parse_args()
    if args.list:
        print("\n".join(sorted(CASES)))
        return 0
    if args.case not in CASES:
        parser.error("unknown case %r; --list shows them" % args.case)
    started = time.monotonic()
    paths = [os.path.abspath(p) for p in (args.program, args.assets, args.work)]
    hold_library = os.path.abspath(args.hold_library) if args.hold_library else None
    with World(args.case, *paths, hold_library=hold_library) as world:
        world.run(CASES[args.case], world)
        result = world.finish()
    print("%s: %.1f s" % (args.case, time.monotonic() - started))
    return result


if __name__ == "__main__":
    sys.exit(main())
