#!/usr/bin/python3
"""The README's first commands, as a newcomer types them, on a fresh minimal Debian 12 (or 13)
root that has nothing but debootstrap's minimal base (no git, no make, no compiler): the commands of the
README's Set-up block run in turn, as root, on two CPUs, each one timed; `git clone` takes this
source's last commit in place of the address the README gives. `make run` must reach the
prompt (its window on an X server of this machine's, whose socket the root shares), drawn as
the end-to-end cases know it (its screenshot kept as DIR/prompt.png), where Escape ends it with
status 0. `make test` runs too with --through test (it takes far longer).

usage: first_steps.py --work DIR [--suite bookworm|trixie] [--mirror URL] [--through run|test]
                      [--cpus LIST] [--keep]
Needs root (debootstrap, chroot, mounts) and the Debian archive on the network.
"""
import argparse
import os
import re
import subprocess
import sys
import time

from checks import Checks, Unfinished
from clean_roots import MIRROR, make_root, mount_system, mounted_under, remove_root
from harness.xserver import XServer
from readme_root import in_own_namespace, make_run_to_prompt, root_command

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

INSIDE_MARK = "QUOREL_FIRST_STEPS_INSIDE"
REPOSITORY = "/srv/quorel-invitation.git"   # inside the root: a bare clone of this source
PROMPT_TIMEOUT = 1800.0                     # seconds for make run to install, build and show the prompt
SILENT_SOUND = ["ALSOFT_DRIVERS=null"]      # the root has no sound card


def say(message):
    print("first-steps: " + message, flush=True)


def readme_commands():
    """The commands of the README's Set-up block, comments left out."""
    with open(os.path.join(SOURCE, "README.md")) as f:
        text = f.read()
    section = text.split("\n## Set-up\n", 1)
    if len(section) != 2:
        raise Unfinished("the README has no Set-up section")
    block = re.search(r"\n\n((?: {4}.*\n)+)", section[1])
    if not block:
        raise Unfinished("the README's Set-up section has no command block")
    return [line.split("  #")[0].strip() for line in block.group(1).splitlines() if line.strip()]


def as_run(command):
    """A README command as the root runs it: without sudo (it is root), cloning this source."""
    words = command.split()
    if words[0] == "sudo":
        words = words[1:]
    if words[:2] == ["git", "clone"]:
        words[2] = "file://" + REPOSITORY
    return " ".join(words)


def steps(checks, args, root):
    commands = readme_commands()
    say("the README's Set-up commands: " + "; ".join(commands))
    names = [command.split()[:2] for command in commands]
    checks.require(["make", "run"] in names, "the README's Set-up block has no make run")
    seconds = make_root(root, args.suite, args.mirror, include=())
    say("debootstrap made a minimal %s root in %.1f s" % (args.suite, seconds))
    for tool in ("git", "make", "gcc", "cmake"):
        checks.require(not os.path.exists(os.path.join(root, "usr", "bin", tool)),
                       "the fresh root already has %s" % tool)
    subprocess.run(["git", "clone", "-q", "--bare", SOURCE, root + REPOSITORY], check=True)
    mount_system(root)

    xserver = XServer(os.path.join(args.work, "xvfb.log"))
    try:
        for command in commands:
            words = command.split()
            if words[:2] == ["make", "test"] and args.through == "run":
                break
            before = root_size(root)
            started = time.monotonic()
            line = as_run(command)
            # The commands run one shell each; the folder that `cd` names stays for the rest.
            script = "cd /root; [ ! -f /root/.folder ] || cd \"$(cat /root/.folder)\"; %s; pwd > /root/.folder" % line
            command_line = root_command(root, script, xserver.display, args.cpus, SILENT_SOUND)
            if words[:2] == ["make", "run"]:
                seconds, _ = make_run_to_prompt(checks, command_line, xserver, args.work, PROMPT_TIMEOUT)
                what = "the prompt after"
            else:
                status = subprocess.run(command_line, stdin=subprocess.DEVNULL).returncode
                seconds = time.monotonic() - started
                checks.require(status == 0, "%s: status %d after %.1f s" % (command, status, seconds))
                what = "done in"
            after = root_size(root)
            say("%s: %s %.1f s (%d min %02d s); %d packages installed, the root %d MB larger" % (
                command, what, seconds, seconds // 60, seconds % 60, after[0] - before[0], after[1] - before[1]))
    finally:
        xserver.stop()


def root_size(root):
    """(packages installed, megabytes used) of the root."""
    packages = subprocess.run(["chroot", root, "dpkg-query", "-W", "-f=${db:Status-Status}\\n"],
                              stdout=subprocess.PIPE, text=True).stdout.split().count("installed")
    return packages, du_megabytes(root)


def du_megabytes(path):
    out = subprocess.run(["du", "-smx", path], stdout=subprocess.PIPE, text=True).stdout
    return int(out.split()[0])


def inside(args):
    root = os.path.join(args.work, "root")
    checks = Checks("first-steps")
    try:
        checks.run(steps, checks, args, root)
    finally:
        for path in reversed(mounted_under(root)):
            subprocess.run(["umount", "-l", path])
    if not args.keep:
        checks.run(remove_root, root)
    return checks.finish()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", required=True)
    parser.add_argument("--mirror", default=MIRROR)
    parser.add_argument("--suite", choices=("bookworm", "trixie"), default="bookworm",
                        help="the Debian suite of the root: bookworm (12, the default) or trixie (13)")
    parser.add_argument("--through", choices=("run", "test"), default="run",
                        help="the last README command to run (make test takes far longer)")
    parser.add_argument("--cpus", default="0,1", help="the CPUs the commands may use (taskset's list)")
    parser.add_argument("--keep", action="store_true", help="keep the root afterwards")
    args = parser.parse_args()
    args.work = os.path.abspath(args.work)
    if os.geteuid() != 0:
        parser.error("needs root: debootstrap, chroot and mounts")
    os.makedirs(args.work, exist_ok=True)
    status = in_own_namespace(INSIDE_MARK)
    return inside(args) if status is None else status


if __name__ == "__main__":
    sys.exit(main())
