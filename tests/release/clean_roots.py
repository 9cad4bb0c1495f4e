#!/usr/bin/python3
"""The release on clean Debian 12 systems: two fresh minimal roots made with debootstrap, with
nothing added but Xvfb, xdotool, Mesa's drivers and ALSA's library (so no SFML, OpenAL Soft or
FLAC).

  archive  the portable archive unpacked into /opt and the whole show played from it
  deb      the Debian package installed with apt-get (which must fetch the SFML runtimes by
           itself), the same show started from the menu entry's Exec line, the package removed

The show is the end-to-end harness's whole windowed show (tests/e2e): the prompt, N, every
scene by screenshot, the main track found in the captured sound, the information screen, F,
Escape and exit status 0. The harness and its X server stay on this machine; only the program
under test (and the opener it starts) runs inside the root, which shares the X server's socket.

usage: clean_roots.py --build DIR --work DIR [--mirror URL] [--keep] [--only archive|deb]
Needs root (debootstrap, chroot, mounts) and the Debian archive on the network. Each root runs
in a mount namespace of its own, so its mounts vanish with it.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

SUITE = "bookworm"
MIRROR = "http://deb.debian.org/debian"
# A desktop's X server, the key sender the stand-in opener uses, and Mesa's software OpenGL;
# and ALSA's library, which every desktop has and the archive must not bundle (a minimal root
# lacks it, and OpenAL Soft's sndio output links it).
ROOT_PACKAGES = ["xvfb", "xdotool", "libgl1-mesa-dri", "libglx-mesa0", "libasound2"]
# Packages the portable archive must do without; the .deb's install has to bring their runtimes.
ABSENT_PACKAGES = ["libsfml-audio2.5", "libsfml-graphics2.5", "libsfml-window2.5",
                   "libsfml-system2.5", "libopenal1", "libflac12", "libvorbis0a", "libogg0"]
CASE = "timeline-windowed"
APP_ID = "example.quorel.Invitation"
INSIDE_MARK = "QUOREL_CLEAN_ROOT_INSIDE"
ROOT_ENTRY_TIMEOUT = 2.0        # seconds for chroot to have entered the root


def say(message):
    print("clean-roots: " + message, flush=True)


def run(command, **options):
    say("$ " + " ".join(command))
    return subprocess.run(command, check=True, **options)


def in_root(root, *command, check=True, capture=False):
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND": "noninteractive",
           "LC_ALL": "C.UTF-8", "HOME": "/root"}
    result = subprocess.run(["chroot", root] + list(command), env=env, text=True,
                            stdout=subprocess.PIPE if capture else None,
                            stderr=subprocess.STDOUT if capture else None)
    if check and result.returncode != 0:
        raise RuntimeError("in the root: %s failed (status %d)%s" % (
            " ".join(command), result.returncode, ":\n" + result.stdout if capture else ""))
    return result


def installed(root, package):
    result = in_root(root, "dpkg-query", "-W", "-f=${db:Status-Status}", package, check=False, capture=True)
    return result.returncode == 0 and result.stdout.strip() == "installed"


def make_root(root, mirror):
    """A fresh minimal Debian 12 with only the packages the show's test needs."""
    remove_root(root)
    os.makedirs(os.path.dirname(root), exist_ok=True)
    started = time.monotonic()
    log = root + ".debootstrap.log"
    with open(log, "w") as out:
        status = subprocess.run(["debootstrap", "--variant=minbase", "--include=" + ",".join(ROOT_PACKAGES),
                                 SUITE, root, mirror], stdout=out, stderr=subprocess.STDOUT).returncode
    if status != 0:
        raise RuntimeError("debootstrap failed with status %d (see %s)" % (status, log))
    return time.monotonic() - started


def mounted_under(path):
    path = os.path.realpath(path)
    with open("/proc/self/mounts") as f:
        return [line.split()[1] for line in f if line.split()[1].startswith(path + "/")]


def remove_root(root):
    if not os.path.exists(root):
        return
    busy = mounted_under(root)
    if busy:
        raise RuntimeError("refusing to remove %s: %s still mounted" % (root, busy[0]))
    shutil.rmtree(root)


def mount_for_show(root, work):
    """What the program needs inside the root: /proc (the loader finds $ORIGIN through it),
    /dev, /sys, and the harness's work folder at its own path (captures, the opener, HOME)."""
    run(["mount", "-t", "proc", "proc", os.path.join(root, "proc")])
    run(["mount", "--rbind", "/dev", os.path.join(root, "dev")])
    run(["mount", "--rbind", "/sys", os.path.join(root, "sys")])
    inside = root + work
    os.makedirs(inside, exist_ok=True)
    run(["mount", "--bind", work, inside])


def program_root(pid):
    try:
        return os.readlink("/proc/%d/root" % pid)
    except OSError:
        return None


def play_show(root, program, work):
    """Runs the harness's whole windowed show with the program started inside the root."""
    from cases import CASES
    from harness.world import World

    class RootWorld(World):
        def start(self, name, **options):
            options["wrapper"] = ["/usr/sbin/chroot", root] + list(options.get("wrapper", ()))
            started = super().start(name, **options)
            # The program must really run inside the root, not on this machine.
            deadline = time.monotonic() + ROOT_ENTRY_TIMEOUT
            while program_root(started.process.pid) != root and time.monotonic() < deadline:
                time.sleep(0.01)
            self.expect(program_root(started.process.pid) == root,
                        "%s: the program's root is %s, not %s" % (name, program_root(started.process.pid), root))
            return started

    started = time.monotonic()
    with RootWorld(CASE, program, os.path.join(SOURCE, "assets"), work) as world:
        try:
            CASES[CASE](world)
        except AssertionError as problem:
            world.expect(False, str(problem))
        status = world.finish()
    return status, time.monotonic() - started


def check_absent(root):
    present = [package for package in ABSENT_PACKAGES if installed(root, package)]
    if present:
        raise RuntimeError("the fresh root already has %s" % ", ".join(present))


def archive_root(args, root, work):
    archives = glob.glob(os.path.join(args.build, "quorel-invitation-*-linux-x86_64.tar.gz"))
    if len(archives) != 1:
        raise RuntimeError("expected one portable archive in %s, found %s" % (args.build, archives))
    check_absent(root)
    run(["tar", "-xzf", archives[0], "-C", os.path.join(root, "opt")])
    folder = os.path.basename(archives[0])[:-len(".tar.gz")]
    program = "/opt/%s/quorel-invitation" % folder
    mount_for_show(root, work)
    ldd = in_root(root, "ldd", program, capture=True).stdout
    print(ldd, flush=True)
    if "not found" in ldd:
        raise RuntimeError("inside the root, ldd finds libraries missing")
    status, seconds = play_show(root, program, work)
    say("archive: the show from /opt/%s %s in %.1f s" % (folder, "passed" if status == 0 else "FAILED", seconds))
    return status


def menu_exec(root):
    path = os.path.join(root, "usr", "share", "applications", APP_ID + ".desktop")
    with open(path) as f:
        for line in f:
            if line.startswith("Exec="):
                return line.strip()[len("Exec="):]
    raise RuntimeError("the installed menu entry has no Exec line")


def deb_root(args, root, work):
    debs = glob.glob(os.path.join(args.build, "quorel-invitation_*_amd64.deb"))
    if len(debs) != 1:
        raise RuntimeError("expected one Debian package in %s, found %s" % (args.build, debs))
    check_absent(root)
    package = "/tmp/" + os.path.basename(debs[0])
    shutil.copy(debs[0], root + package)
    mount_for_show(root, work)
    started = time.monotonic()
    in_root(root, "apt-get", "update", "-q", capture=True)
    before = set(in_root(root, "dpkg-query", "-W", "-f=${Package}\\n", capture=True).stdout.split())
    in_root(root, "apt-get", "install", "-y", "-q", "--no-install-recommends", package, capture=True)
    after = set(in_root(root, "dpkg-query", "-W", "-f=${Package}\\n", capture=True).stdout.split())
    say("deb: apt-get installed %d packages in %.1f s: %s" % (
        len(after - before), time.monotonic() - started, " ".join(sorted(after - before))))
    missing = [name for name in ABSENT_PACKAGES[:5] if not installed(root, name)]
    if missing:
        raise RuntimeError("apt-get did not bring %s" % ", ".join(missing))
    files = [line for line in in_root(root, "dpkg", "-L", "quorel-invitation", capture=True).stdout.splitlines()
             if os.path.isfile(root + line)]

    # The menu entry's Exec line, run as a desktop would: its command found on the search path.
    command = menu_exec(root).split()
    if len(command) != 1:
        raise RuntimeError("the Exec line %r takes arguments the show does not read" % command)
    status, seconds = play_show(root, command[0], work)
    say("deb: the show from the menu entry's Exec=%s %s in %.1f s" % (command[0], "passed" if status == 0 else "FAILED", seconds))

    in_root(root, "apt-get", "remove", "-y", "-q", "quorel-invitation", capture=True)
    left = [path for path in files if os.path.lexists(root + path)]
    if installed(root, "quorel-invitation") or left:
        say("deb: FAILED: removal left %s" % (left or "the package installed"))
        return 1
    say("deb: removed cleanly (%d files gone)" % len(files))
    return status


def inside(args):
    """One root from start to end, already in its own mount namespace."""
    root = os.path.join(args.work, args.only, "root")
    work = os.path.join(args.work, args.only, "runs")
    os.makedirs(work, exist_ok=True)
    started = time.monotonic()
    try:
        seconds = make_root(root, args.mirror)
        say("%s: debootstrap made the root in %.1f s" % (args.only, seconds))
        status = (archive_root if args.only == "archive" else deb_root)(args, root, work)
    except (RuntimeError, subprocess.CalledProcessError) as problem:
        say("%s: FAILED: %s" % (args.only, problem))
        status = 1
    say("%s: %.1f s in all" % (args.only, time.monotonic() - started))
    return status


def outside(args):
    """Both roots side by side, each in a namespace of its own; their logs printed in turn."""
    kinds = [args.only] if args.only else ["archive", "deb"]
    started = time.monotonic()
    children = {}
    for kind in kinds:
        os.makedirs(os.path.join(args.work, kind), exist_ok=True)
        log = open(os.path.join(args.work, kind + ".log"), "w")
        command = ["unshare", "--mount", "--propagation", "private", sys.executable, os.path.abspath(__file__),
                   "--build", args.build, "--work", args.work, "--mirror", args.mirror, "--only", kind]
        children[kind] = (subprocess.Popen(command, env=dict(os.environ, **{INSIDE_MARK: "1"}),
                                           stdout=log, stderr=subprocess.STDOUT), log)
        say("%s: started (log in %s)" % (kind, log.name))
    results = {}
    for kind, (child, log) in children.items():
        results[kind] = child.wait()
        log.close()
    for kind in kinds:
        with open(os.path.join(args.work, kind + ".log")) as f:
            sys.stdout.write("\n===== %s =====\n%s" % (kind, f.read()))
        if not args.keep:
            remove_root(os.path.join(args.work, kind, "root"))
    total = time.monotonic() - started
    print()
    for kind in kinds:
        say("%s: %s" % (kind, "passed" if results[kind] == 0 else "FAILED"))
    say("both roots took %.1f s (%d min %02d s)" % (total, total // 60, total % 60))
    return 0 if all(status == 0 for status in results.values()) else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--mirror", default=MIRROR)
    parser.add_argument("--only", choices=["archive", "deb"])
    parser.add_argument("--keep", action="store_true", help="keep the roots afterwards")
    args = parser.parse_args()
    args.build, args.work = os.path.abspath(args.build), os.path.abspath(args.work)
    if os.geteuid() != 0:
        parser.error("needs root: debootstrap, chroot and mounts")
    if os.environ.get(INSIDE_MARK) == "1":
        return inside(args)
    return outside(args)


if __name__ == "__main__":
    sys.exit(main())
