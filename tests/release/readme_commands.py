#!/usr/bin/python3
"""The README's two commands on a fresh Debian root, as a new developer types them: a minimal
root made with debootstrap (with make, and nothing else), a fresh clone of this tree's last
commit in it, then `make run` and `make test` inside it, as root, which must install by
themselves whatever they need.

`make run` is interactive: it builds and starts the show, whose window is looked for on an X
server of this machine's (its socket is shared with the root); once the prompt's window is
drawn, a screenshot of it is compared with the prompt's picture and kept, Escape is held and
`make run` must end with status 0.
`make test` runs the whole suite under its own Xvfb inside the root and must end with status 0;
every entry that failed or was skipped is listed from its output.

usage: readme_commands.py --work DIR [--suite trixie|bookworm] [--jobs N] [--mirror URL] [--keep]
Needs root (debootstrap, chroot, mounts) and the Debian archive. Runs in a mount namespace of
its own, so its mounts vanish with it. DIR keeps the logs (make-run.log, make-test.log) and the
prompt's screenshot.
"""
import argparse
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "tests"))  # checks.py
sys.path.insert(0, HERE)

from checks import Checks, Unfinished  # noqa: E402
from clean_roots import MIRROR, make_root, mount_system, remove_root  # noqa: E402
from readme_root import in_own_namespace, make_run_to_prompt, root_command, tail  # noqa: E402

INSIDE_MARK = "QUOREL_README_ROOT_INSIDE"
# What a developer who types `make run` has: make itself. Everything else is the commands' job.
ROOT_PACKAGES = ["make"]
TREE = "/root/quorel-invitation"        # the clone inside the root
# Real seconds: `make run` installs the build packages and compiles everything before the
# prompt; `make test` installs the test tools, compiles the tests and runs the suite.
RUN_TIMEOUT = 1800.0
TEST_TIMEOUT = 3600.0


def say(message):
    print("readme-commands: " + message, flush=True)


def clone(root):
    """The last commit of this tree, as `git clone` gives it to a new developer."""
    subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", SOURCE, root + TREE], check=True)
    head = subprocess.run(["git", "-C", root + TREE, "log", "-1", "--format=%h %s"], check=True,
                          stdout=subprocess.PIPE, text=True).stdout.strip()
    say("cloned %s into the root's %s" % (head, TREE))


def make_run(checks, root, jobs, work):
    """`make run` up to the prompt's window, a screenshot of it, then Escape."""
    from harness.xserver import XServer

    log_path = os.path.join(work, "make-run.log")
    xserver = XServer(os.path.join(work, "xvfb.log"))
    try:
        command = root_command(root, "cd %s && JOBS=%d make run" % (TREE, jobs), xserver.display)
        seconds, geometry = make_run_to_prompt(checks, command, xserver, work, RUN_TIMEOUT, log_path)
    finally:
        xserver.stop()
    say("make run: the prompt's window after %.0f s (installing and building included), %sx%s at +%s+%s"
        % ((seconds,) + geometry[2:] + geometry[:2]))
    say("make run: ended; the show's last lines:\n%s" % tail(log_path, 5))


def unpassed_entries(log_path):
    """The ctest entries that did not pass, as its summary lists them: (name, "Failed", "Not Run",
    "Skipped" ...); and the summary's counts."""
    with open(log_path, errors="replace") as f:
        text = f.read()
    counts = re.search(r"^\d+% tests passed, (\d+) tests failed out of (\d+)", text, re.M)
    summary = text[counts.end():] if counts else ""
    entries = re.findall(r"^\s*\d+ - (.*?) \((\w[\w ]*)\)", summary, re.M)
    return entries, counts


def make_test(checks, root, jobs, work):
    log_path = os.path.join(work, "make-test.log")
    started = time.monotonic()
    with open(log_path, "w") as log:
        process = subprocess.Popen(root_command(root, "cd %s && JOBS=%d make test" % (TREE, jobs)),
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        try:
            status = process.wait(TEST_TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise Unfinished("make test: still running after %.0f s; its log ends:\n%s" % (
                TEST_TIMEOUT, tail(log_path)))
    entries, counts = unpassed_entries(log_path)
    say("make test: status %d after %.0f s; %s" % (
        status, time.monotonic() - started,
        "%s of %s entries failed" % counts.groups() if counts else "no ctest summary"))
    for name, how in entries:
        say("  %s: %s" % (how.lower(), name))
    checks.expect(status == 0 and counts, "make test: status %d (log: %s); it ends:\n%s" % (
        status, log_path, tail(log_path)))


def inside(args):
    root = os.path.join(args.work, "root")
    checks = Checks("readme-commands-" + args.suite)

    def whole_root():
        seconds = make_root(root, args.suite, args.mirror, include=ROOT_PACKAGES)
        say("%s: debootstrap made the root in %.1f s" % (args.suite, seconds))
        clone(root)
        mount_system(root)
        make_run(checks, root, args.jobs, args.work)
        make_test(checks, root, args.jobs, args.work)

    started = time.monotonic()
    try:
        checks.run(whole_root)
    except subprocess.CalledProcessError as problem:  # a clone or a mount that failed
        checks.expect(False, str(problem))
    say("%s: %.0f s in all" % (args.suite, time.monotonic() - started))
    return checks.finish()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", required=True)
    parser.add_argument("--suite", choices=["trixie", "bookworm"], default="trixie")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--mirror", default=MIRROR)
    parser.add_argument("--keep", action="store_true", help="keep the root afterwards")
    args = parser.parse_args()
    args.work = os.path.abspath(args.work)
    if os.geteuid() != 0:
        parser.error("needs root: debootstrap, chroot and mounts")
    os.makedirs(args.work, exist_ok=True)
    status = in_own_namespace(INSIDE_MARK)
    if status is None:
        return inside(args)
    # The namespace is gone with its mounts: the root can go too.
    if not args.keep:
        remove_root(os.path.join(args.work, "root"))
    return status


if __name__ == "__main__":
    sys.exit(main())
