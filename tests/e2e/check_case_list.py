#!/usr/bin/python3
"""The end-to-end cases CTest runs (tests/e2e/CMakeLists.txt passes its table's names) are the
harness's cases (tests/e2e/cases), but for those run elsewhere: a case added to one list and
not the other fails here.

usage: check_case_list.py [--elsewhere NAME]... NAME...
"""
import argparse
import sys

from cases import CASES


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--elsewhere", action="append", default=[], metavar="NAME",
                        help="a harness case that CTest leaves to another runner")
    parser.add_argument("names", nargs="+")
    args = parser.parse_args()
    listed, harness = set(args.names), set(CASES) - set(args.elsewhere)
    problems = ["%s is in tests/e2e/CMakeLists.txt but the harness has no such case" % name
                for name in sorted(listed - harness)]
    problems += ["the harness's case %s is not in tests/e2e/CMakeLists.txt" % name
                 for name in sorted(harness - listed)]
    problems += ["%s runs elsewhere but is not a harness case" % name
                 for name in sorted(set(args.elsewhere) - set(CASES))]
    for problem in problems:
        print("FAILED: " + problem)
    print("e2e case list: %d cases, %s" % (len(listed), "%d problem(s)" % len(problems) if problems else "passed"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
