#!/usr/bin/python3
"""Two whole builds of one commit, in two fresh folders, give byte-identical release files:
each folder is configured, built and packed by make-portable (OpenAL Soft fetched and built in
each) and gets the Debian source package and the packages dpkg-buildpackage builds from it
(scripts/release/build-debian), and the sha256 of every release file is compared. The .changes
and .buildinfo record the build itself (its date and its folder) and are left out.

usage: reproducible.py --work DIR [--jobs N] [--keep]
"""
import argparse
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from checks import Checks  # noqa: E402

MAKE_PORTABLE = os.path.join(SOURCE, "scripts", "release", "make-portable")
BUILD_DEBIAN = os.path.join(SOURCE, "scripts", "release", "build-debian")
# What records one build rather than its result.
BUILD_RECORDS = (".changes", ".buildinfo", ".build")
# What make package builds before packing.
TARGETS = ["quorel-invitation", "quorel-capture", "desktop-icons"]


def say(message):
    print("reproducible: " + message, flush=True)


def build_and_pack(folder, jobs):
    shutil.rmtree(folder, ignore_errors=True)
    started = time.monotonic()
    quiet = {"stdout": subprocess.DEVNULL}
    subprocess.run(["cmake", "-S", SOURCE, "-B", folder, "-DCMAKE_RULE_MESSAGES=OFF",
                    "-DQUOREL_TESTS=OFF"], check=True, **quiet)
    subprocess.run(["make", "-s", "--no-print-directory", "-C", folder, "-j%d" % jobs] + TARGETS, check=True, **quiet)
    release = os.path.join(folder, "release")
    subprocess.run(["/usr/bin/python3", MAKE_PORTABLE, "--build", folder, "--output", release,
                    "--jobs", str(jobs)], check=True, **quiet)
    subprocess.run([BUILD_DEBIAN, "source", release], check=True, **quiet)
    subprocess.run([BUILD_DEBIAN, "binary", "--jobs", str(jobs)] + glob.glob(os.path.join(release, "*.dsc"))
                   + [release], check=True, **quiet)
    say("%s built and packed in %.0f s" % (os.path.basename(folder), time.monotonic() - started))
    sums = {}
    for name in sorted(os.listdir(release)):
        if name.endswith(BUILD_RECORDS) or name.startswith("."):
            continue
        with open(os.path.join(release, name), "rb") as f:
            sums[name] = hashlib.sha256(f.read()).hexdigest()
    return sums


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="parallel jobs (default: the CPUs this process may run on)")
    parser.add_argument("--keep", action="store_true", help="keep both build folders")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    folders = [os.path.join(work, side) for side in ("first", "second")]
    checks = Checks("reproducible")
    try:
        first, second = (build_and_pack(folder, args.jobs) for folder in folders)
    except subprocess.CalledProcessError as problem:
        checks.expect(False, str(problem))
        return checks.finish()
    different = sorted(name for name in set(first) | set(second) if first.get(name) != second.get(name))
    for name in sorted(set(first) | set(second)):
        say("%s %s  %s" % ("same" if name not in different else "DIFFERS", first.get(name, "-" * 64), name))
        if name in different:
            say("     second build:  %s" % second.get(name, "missing"))
    if not args.keep and not different:
        for folder in folders:
            shutil.rmtree(folder)
    checks.expect(not different, "not byte-identical: %s" % ", ".join(different))
    checks.expect(first, "no release files")
    if not checks.problems:
        say("%d release files byte-identical" % len(first))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
