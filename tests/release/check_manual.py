#!/usr/bin/python3
"""The capture's manual page names every option its --help prints, and no other: each entry of
the page's OPTIONS section against each option line of the help, both ways.

usage: check_manual.py --capture EXE --page packaging/quorel-capture.1.in
"""
import argparse
import re
import subprocess
import sys

from release_checks import Checks

HELP_OPTION = re.compile(r"^  (--[a-z][a-z-]*)\b", re.M)       # "  --size WxH   picture size ..."
PAGE_OPTION = re.compile(r"^\.B[IR]? \\-\\-([a-z][a-z-]*)")   # ".BI \-\-size " W" x H" after .TP


def page_options(page):
    """The options the OPTIONS section's tagged paragraphs name."""
    section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", page, re.M | re.S)
    if not section:
        return None
    lines = section.group(1).splitlines()
    return {"--" + match.group(1) for tag, line in zip(lines, lines[1:]) if tag == ".TP"
            for match in [PAGE_OPTION.match(line)] if match}


def compare(checks, args):
    shown = subprocess.run([args.capture, "--help"], stdout=subprocess.PIPE, text=True, timeout=30)
    checks.require(shown.returncode == 0, "quorel-capture --help exits %d" % shown.returncode)
    helped = set(HELP_OPTION.findall(shown.stdout))
    checks.require(helped, "quorel-capture --help lists no option")
    with open(args.page, encoding="utf-8") as f:
        paged = page_options(f.read())
    checks.require(paged, "%s has no OPTIONS section with options in it" % args.page)
    for option in sorted(helped - paged):
        checks.expect(False, "--help prints %s, the manual page does not name it" % option)
    for option in sorted(paged - helped):
        checks.expect(False, "the manual page names %s, --help does not print it" % option)
    checks.note("options in both: %s" % " ".join(sorted(helped & paged)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--capture", required=True)
    parser.add_argument("--page", required=True)
    args = parser.parse_args()
    checks = Checks("capture manual")
    checks.run(compare, checks, args)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
