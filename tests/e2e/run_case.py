#!/usr/bin/python3
"""Runs one end-to-end case of the invitation on a private X server.

usage: run_case.py CASE --program EXE --assets DIR --work DIR
       run_case.py --list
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
    args = parser.parse_args()
    if args.list:
        print("\n".join(sorted(CASES)))
        return 0
    if args.case not in CASES:
        parser.error("unknown case %r; --list shows them" % args.case)
    started = time.monotonic()
    paths = [os.path.abspath(p) for p in (args.program, args.assets, args.work)]
    with World(args.case, *paths) as world:
        world.run(CASES[args.case], world)
        result = world.finish()
    print("%s: %.1f s" % (args.case, time.monotonic() - started))
    return result


if __name__ == "__main__":
    sys.exit(main())
