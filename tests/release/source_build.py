#!/usr/bin/python3
"""The source package built as a build daemon builds it, then its autopkgtest: in a fresh
Debian 12 root (a debootstrap --variant=buildd one, made once and kept as a tarball, unpacked
afresh each run), the .dsc and the files it names alone are unpacked with dpkg-source -x, the
build dependencies installed with apt-get build-dep, and dpkg-buildpackage run as a user who is
not root (Rules-Requires-Root: no); then autopkgtest runs debian/tests on the packages it built,
with its chroot runner on that same root.

usage: source_build.py --dsc FILE --work DIR [--jobs N] [--mirror URL] [--keep]

  DIR/bookworm-buildd.tar   the kept root, made on the first run (make test-release: build-dsc/)
  DIR/root                  the fresh root of this run (removed afterwards unless --keep)
  DIR/autopkgtest           autopkgtest's output folder (its log, each test's output)

Needs root (debootstrap, chroot, mounts) and the Debian archive on the network. Runs in a mount
namespace of its own, so its mounts vanish with it.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import time


from checks import Checks

MIRROR = "http://deb.debian.org/debian"
SUITE = "bookworm"
BUILD_USER = "builder"
INSIDE_MARK = "QUOREL_SOURCE_BUILD_INSIDE"


def say(message):
    print("source-build: " + message, flush=True)


def run(command, **options):
    say("$ " + " ".join(command))
    return subprocess.run(command, check=True, **options)


def in_root(root, *command, user=None, log=None):
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND": "noninteractive",
           "LC_ALL": "C.UTF-8", "HOME": "/build" if user else "/root"}
    chroot = ["chroot"] + (["--userspec=%s:%s" % (user, user)] if user else []) + [root]
    say("(root) $ " + " ".join(command) + (" >" + log if log else ""))
    if log:
        with open(log, "a") as out:
            return subprocess.run(chroot + ["/usr/bin/env", "-i"] + ["%s=%s" % item for item in env.items()]
                                  + list(command), stdout=out, stderr=subprocess.STDOUT).returncode
    return subprocess.run(chroot + ["/usr/bin/env", "-i"] + ["%s=%s" % item for item in env.items()]
                          + list(command)).returncode


def kept_root(work, mirror):
    """The buildd root as a tarball, debootstrap'd on the first run."""
    tarball = os.path.join(work, "%s-buildd.tar" % SUITE)
    if os.path.isfile(tarball):
        return tarball
    scratch = os.path.join(work, "debootstrap")
    shutil.rmtree(scratch, ignore_errors=True)
    started = time.monotonic()
    with open(os.path.join(work, "debootstrap.log"), "w") as log:
        status = subprocess.run(["debootstrap", "--variant=buildd", SUITE, scratch, mirror],
                                stdout=log, stderr=subprocess.STDOUT).returncode
    if status != 0:
        raise RuntimeError("debootstrap failed with status %d (see %s/debootstrap.log)" % (status, work))
    run(["tar", "-C", scratch, "-cf", tarball + ".partial", "."])
    os.replace(tarball + ".partial", tarball)
    shutil.rmtree(scratch)
    say("debootstrap made the %s root in %.0f s" % (SUITE, time.monotonic() - started))
    return tarball


def dsc_files(dsc):
    """The .dsc and the files its Files field names."""
    with open(dsc) as f:
        listed = f.read().split("\nFiles:\n", 1)[1].split("\n\n", 1)[0]
    names = [line.split()[-1] for line in listed.splitlines() if line.startswith(" ") and line.split()]
    return [dsc] + [os.path.join(os.path.dirname(dsc), name) for name in names]


def build(checks, args, root, log):
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    run(["tar", "-C", root, "-xf", kept_root(args.work, args.mirror)])
    build_folder = os.path.join(root, "build")
    os.makedirs(build_folder)
    for path in dsc_files(args.dsc):
        checks.require(os.path.isfile(path), "the source package lacks %s" % path)
        shutil.copy(path, build_folder)
    run(["mount", "-t", "proc", "proc", os.path.join(root, "proc")])
    run(["mount", "--rbind", "/dev", os.path.join(root, "dev")])
    name = os.path.basename(args.dsc)
    checks.require(in_root(root, "useradd", "--home-dir", "/build", BUILD_USER) == 0, "useradd failed")
    checks.require(in_root(root, "chown", "-R", "%s:%s" % (BUILD_USER, BUILD_USER), "/build") == 0, "chown failed")
    steps = [
        ((["apt-get", "update", "-q"], None), "apt-get update"),
        ((["dpkg-source", "--extract", "/build/" + name, "/build/tree"], BUILD_USER), "dpkg-source -x"),
        ((["apt-get", "build-dep", "-y", "-q", "--no-install-recommends", "/build/tree"], None), "apt-get build-dep"),
    ]
    for (command, user), label in steps:
        started = time.monotonic()
        status = in_root(root, *command, user=user, log=log)
        say("%s: status %d in %.0f s" % (label, status, time.monotonic() - started))
        checks.require(status == 0, "%s failed (see %s)" % (label, log))
    started = time.monotonic()
    status = in_root(root, "sh", "-c", "cd /build/tree && dpkg-buildpackage -us -uc -j%d" % args.jobs,
                     user=BUILD_USER, log=log)
    say("dpkg-buildpackage as %s: status %d in %.0f s" % (BUILD_USER, status, time.monotonic() - started))
    checks.require(status == 0, "dpkg-buildpackage failed in the fresh root (see %s)" % log)
    changes = glob.glob(os.path.join(build_folder, "*.changes"))
    checks.require(len(changes) == 1, "expected one .changes, found %s" % changes)
    with open(changes[0]) as f:
        built = re.findall(r"^ \S+ \d+ \S+ \S+ (\S+\.deb)$", f.read(), re.M)
    checks.note("built from the .dsc: %s" % ", ".join(built))
    for deb in built:
        same = os.path.join(os.path.dirname(args.dsc), deb)
        if os.path.isfile(same):
            identical = subprocess.run(["cmp", "-s", same, os.path.join(build_folder, deb)]).returncode == 0
            checks.note("%s: %s the one make package built here" % (deb, "the same bytes as" if identical else "differs from"))
    checks.expect(any(deb.startswith("quorel-invitation_") for deb in built)
                  and any(deb.startswith("quorel-capture_") for deb in built), "the build made no show or capture package")
    return changes[0]


def autopkgtest(checks, args, root, changes):
    output = os.path.join(args.work, "autopkgtest")
    shutil.rmtree(output, ignore_errors=True)
    started = time.monotonic()
    status = subprocess.run(["autopkgtest", "--output-dir", output, changes, "--", "chroot", root]).returncode
    say("autopkgtest: status %d in %.0f s" % (status, time.monotonic() - started))
    summary = os.path.join(output, "summary")
    if os.path.isfile(summary):
        with open(summary) as f:
            results = f.read().strip()
        checks.note("autopkgtest summary:\n" + results)
        for test in ("show", "capture"):
            checks.expect(re.search(r"^%s\s+PASS" % test, results, re.M), "the autopkgtest %s did not pass" % test)
    checks.expect(status == 0, "autopkgtest failed with status %d (see %s)" % (status, output))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dsc", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="parallel jobs (default: the CPUs this process may run on)")
    parser.add_argument("--mirror", default=MIRROR)
    parser.add_argument("--keep", action="store_true", help="keep the root")
    args = parser.parse_args()
    if os.geteuid() != 0:
        parser.error("needs root: debootstrap, chroot and mounts")
    args.dsc, args.work = os.path.abspath(args.dsc), os.path.abspath(args.work)
    if os.environ.get(INSIDE_MARK) != "1":
        return subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable]
                              + sys.argv, env=dict(os.environ, **{INSIDE_MARK: "1"})).returncode
    os.makedirs(args.work, exist_ok=True)
    checks = Checks("source-build")
    root = os.path.join(args.work, "root")
    log = os.path.join(args.work, "build.log")
    if os.path.exists(log):
        os.remove(log)

    def steps():
        changes = build(checks, args, root, log)
        autopkgtest(checks, args, root, changes)

    checks.run(steps)
    status = checks.finish()
    if not args.keep:
        subprocess.run(["umount", "-R", os.path.join(root, "dev")], check=False)
        subprocess.run(["umount", os.path.join(root, "proc")], check=False)
        if not [line for line in open("/proc/self/mounts") if line.split()[1].startswith(root + "/")]:
            shutil.rmtree(root, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
