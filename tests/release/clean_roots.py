#!/usr/bin/python3
"""The release on clean Debian 12 and Debian 13 systems: fresh minimal roots made with
debootstrap, with nothing added but Xvfb, xdotool, Mesa's drivers and ALSA's library (so no
SFML, OpenAL Soft or FLAC), two for each suite:

  archive  the portable archive unpacked into /opt and the whole show played from it
  deb      the suite's own Debian package of the show installed with apt-get (which must fetch
           the SFML runtimes by itself), the same show started from the menu entry's Exec line,
           the package removed; then the capture program's package installed (with ffmpeg),
           a short video and two stills made with it, and that package removed

The show is the end-to-end harness's whole windowed show (tests/e2e): the prompt, N, every
scene by screenshot, the main track found in the captured sound, the information screen, F,
Escape and exit status 0. The harness and its X server stay on this machine; only the program
under test (and the opener it starts) runs inside the root, which shares the X server's socket.

usage: clean_roots.py --build DIR --trixie DIR --work DIR [--mirror URL] [--keep]
                      [--only ROOT ...] [--parallel N]
--build holds the Debian 12 packages and the archive (make package), --trixie the Debian 13
packages (make package-trixie). Needs root (debootstrap, chroot, mounts) and the Debian
archive on the network. Each root runs in a mount namespace of its own, so its mounts vanish
with it; at most --parallel roots (default 2) run at once.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

from checks import Checks, Unfinished  # noqa: E402

MIRROR = "http://deb.debian.org/debian"
# Per suite: a desktop's X server, the key sender the stand-in opener uses, and Mesa's software
# OpenGL; and ALSA's library, which every desktop has and the archive must not bundle (a
# minimal root lacks it). Then the packages the portable archive must do without and the .deb's
# install has to bring (the first five), and the name the suite's packages carry.
SUITES = {
    "bookworm": {"root": ["xvfb", "xdotool", "libgl1-mesa-dri", "libglx-mesa0", "libasound2"],
                 "absent": ["libsfml-audio2.5", "libsfml-graphics2.5", "libsfml-window2.5",
                            "libsfml-system2.5", "libopenal1", "libflac12", "libvorbis0a", "libogg0"],
                 "suffix": ""},
    "trixie": {"root": ["xvfb", "xdotool", "libgl1-mesa-dri", "libglx-mesa0", "libasound2t64"],
               "absent": ["libsfml-audio2.6", "libsfml-graphics2.6", "libsfml-window2.6",
                          "libsfml-system2.6", "libopenal1", "libflac14", "libvorbis0a", "libogg0"],
               "suffix": "+deb13"},
}
ROOTS = {"bookworm-archive": ("bookworm", "archive"), "bookworm-deb": ("bookworm", "deb"),
         "trixie-archive": ("trixie", "archive"), "trixie-deb": ("trixie", "deb")}
CASE = "timeline-windowed"
APP_ID = "example.quorel.Invitation"
INSIDE_MARK = "QUOREL_CLEAN_ROOT_INSIDE"
ROOT_ENTRY_TIMEOUT = 2.0        # seconds for chroot to have entered the root
# The capture's short run: a small picture, few frames, a second of the information screen.
CAPTURE_VIDEO = ["--size", "64x48", "--fps", "10", "--hold", "1", "/tmp/capture/show.mkv"]
CAPTURE_STILLS = ["--stills", "/tmp/capture/stills", "--at", "prompt,31", "--size", "160x120"]


def say(message):
    print("clean-roots: " + message, flush=True)


def run(command, **options):
    say("$ " + " ".join(command))
    return subprocess.run(command, check=True, **options)


def in_root(root, *command, check=True, capture=False, display=None):
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND": "noninteractive",
           "LC_ALL": "C.UTF-8", "HOME": "/root"}
    if display:
        env["DISPLAY"] = display
    result = subprocess.run(["chroot", root] + list(command), env=env, text=True,
                            stdout=subprocess.PIPE if capture else None,
                            stderr=subprocess.STDOUT if capture else None)
    if check and result.returncode != 0:
        raise Unfinished("in the root: %s failed (status %d)%s" % (
            " ".join(command), result.returncode, ":\n" + result.stdout if capture else ""))
    return result


def installed(root, package):
    result = in_root(root, "dpkg-query", "-W", "-f=${db:Status-Status}", package, check=False, capture=True)
    return result.returncode == 0 and result.stdout.strip() == "installed"


def make_root(root, suite, mirror, include=None):
    """A fresh minimal Debian root with only the packages the show's test needs (or those of
    include: none at all for a newcomer's bare system)."""
    remove_root(root)
    os.makedirs(os.path.dirname(root), exist_ok=True)
    started = time.monotonic()
    log = root + ".debootstrap.log"
    include = SUITES[suite]["root"] if include is None else include
    with open(log, "w") as out:
        status = subprocess.run(["debootstrap", "--variant=minbase"] + (["--include=" + ",".join(include)] if include else [])
                                + [suite, root, mirror], stdout=out, stderr=subprocess.STDOUT).returncode
    if status != 0:
        raise Unfinished("debootstrap failed with status %d (see %s)" % (status, log))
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
        raise Unfinished("refusing to remove %s: %s still mounted" % (root, busy[0]))
    shutil.rmtree(root)


def mount_system(root):
    """/proc (the loader finds $ORIGIN through it), /dev and /sys inside the root."""
    run(["mount", "-t", "proc", "proc", os.path.join(root, "proc")])
    run(["mount", "--rbind", "/dev", os.path.join(root, "dev")])
    run(["mount", "--rbind", "/sys", os.path.join(root, "sys")])


def mount_for_show(root, work):
    """What the program needs inside the root: the system's folders, and the harness's work
    folder at its own path (captures, the opener, HOME)."""
    mount_system(root)
    inside = root + work
    os.makedirs(inside, exist_ok=True)
    run(["mount", "--bind", work, inside])


def program_root(pid):
    try:
        return os.readlink("/proc/%d/root" % pid)
    except OSError:
        return None


def desktop_path(root):
    """The PATH /etc/profile gives a user who is not root (Debian's has the games folder)."""
    with open(os.path.join(root, "etc", "profile")) as f:
        paths = re.findall(r'PATH="([^"$]+)"', f.read())
    users = [path for path in paths if "/usr/sbin" not in path.split(":")]
    if not users:
        raise Unfinished("the root's /etc/profile gives no PATH for users")
    return users[0]


def play_show(root, program, work):
    """Runs the harness's whole windowed show with the program started inside the root."""
    from cases import CASES
    from harness.world import World

    # The harness's search path (its stand-in opener first), then a desktop user's, as the
    # root's own /etc/profile gives it: on Debian that holds /usr/games, where the show's
    # package puts the show.
    user_path = ["/bin/sh", "-c", 'PATH="$PATH:%s" exec "$@"' % desktop_path(root), "sh"]

    class RootWorld(World):
        def start(self, name, **options):
            options["wrapper"] = ["/usr/sbin/chroot", root] + user_path + list(options.get("wrapper", ()))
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
        world.run(CASES[CASE], world)
        status = world.finish()
    return status, time.monotonic() - started


def check_absent(checks, root, suite):
    present = [package for package in SUITES[suite]["absent"] if installed(root, package)]
    checks.require(not present, "the fresh root already has %s" % ", ".join(present))


def archive_root(checks, args, suite, root, work):
    archives = glob.glob(os.path.join(args.build, "quorel-invitation-*-linux-x86_64.tar.gz"))
    checks.require(len(archives) == 1, "expected one portable archive in %s, found %s" % (args.build, archives))
    check_absent(checks, root, suite)
    run(["tar", "-xzf", archives[0], "-C", os.path.join(root, "opt")])
    folder = os.path.basename(archives[0])[:-len(".tar.gz")]
    program = "/opt/%s/quorel-invitation" % folder
    mount_for_show(root, work)
    ldd = in_root(root, "ldd", program, capture=True).stdout
    print(ldd, flush=True)
    checks.require("not found" not in ldd, "inside the root, ldd finds libraries missing")
    status, seconds = play_show(root, program, work)
    say("%s archive: the show from /opt/%s ran in %.1f s" % (suite, folder, seconds))
    checks.expect(status == 0, "%s archive: the show from /opt/%s failed (its problems are listed above)"
                  % (suite, folder))


def menu_exec(root):
    path = os.path.join(root, "usr", "share", "applications", APP_ID + ".desktop")
    with open(path) as f:
        for line in f:
            if line.startswith("Exec="):
                return line.strip()[len("Exec="):]
    raise Unfinished("the installed menu entry has no Exec line")


def suite_package(args, suite, package):
    """The one package of that name made for the suite: the trixie ones carry +deb13."""
    folder = args.trixie if suite == "trixie" else args.build
    found = [path for path in glob.glob(os.path.join(folder, "%s_*_amd64.deb" % package))
             if ("+deb13_" in os.path.basename(path)) == (suite == "trixie")]
    if len(found) != 1:
        raise Unfinished("expected one %s package for %s in %s, found %s" % (package, suite, folder, found))
    return found[0]


def install(root, path, *more):
    """apt-get installs the package file and more, and says what it brought."""
    package = "/tmp/" + os.path.basename(path)
    shutil.copy(path, root + package)
    started = time.monotonic()
    before = set(in_root(root, "dpkg-query", "-W", "-f=${Package}\\n", capture=True).stdout.split())
    in_root(root, "apt-get", "install", "-y", "-q", "--no-install-recommends", package, *more, capture=True)
    after = set(in_root(root, "dpkg-query", "-W", "-f=${Package}\\n", capture=True).stdout.split())
    say("apt-get installed %s and %d more packages in %.1f s: %s" % (
        os.path.basename(path), len(after - before) - 1, time.monotonic() - started,
        " ".join(sorted(after - before))))
    return after - before


def remove(checks, root, package):
    """Removes the package, which must take every one of its files with it."""
    files = [line for line in in_root(root, "dpkg", "-L", package, capture=True).stdout.splitlines()
             if os.path.isfile(root + line)]
    in_root(root, "apt-get", "remove", "-y", "-q", package, capture=True)
    left = [path for path in files if os.path.lexists(root + path)]
    if checks.expect(not installed(root, package) and not left,
                     "removing %s left %s" % (package, left or "the package installed")):
        say("removed %s cleanly (%d files gone)" % (package, len(files)))


def capture_check(checks, args, suite, root, work):
    """The capture program's package: a short video through ffmpeg, a still, then removal. It
    renders on an X server of this machine's, as the show does, whose socket the root shares."""
    from harness.xserver import XServer
    brought = install(root, suite_package(args, suite, "quorel-capture"))
    checks.require("ffmpeg" in brought, "installing quorel-capture did not bring ffmpeg")
    in_root(root, "mkdir", "-p", "/tmp/capture")
    started = time.monotonic()
    xserver = XServer(os.path.join(work, "capture-xvfb.log"))
    try:
        for options, made in ((CAPTURE_VIDEO, "/tmp/capture/show.mkv"),
                              (CAPTURE_STILLS, "/tmp/capture/stills/prompt.png")):
            result = in_root(root, "quorel-capture", *options, check=False, capture=True, display=xserver.display)
            checks.require(result.returncode == 0 and os.path.isfile(root + made),
                           "quorel-capture %s: status %d, no %s:\n%s" % (
                               " ".join(options), result.returncode, made, result.stdout[-2000:]))
    finally:
        xserver.stop()
    say("%s deb: quorel-capture wrote a video of %d bytes and two stills in %.1f s" % (
        suite, os.path.getsize(root + "/tmp/capture/show.mkv"), time.monotonic() - started))
    remove(checks, root, "quorel-capture")


def deb_root(checks, args, suite, root, work):
    deb = suite_package(args, suite, "quorel-invitation")
    check_absent(checks, root, suite)
    mount_for_show(root, work)
    in_root(root, "apt-get", "update", "-q", capture=True)
    install(root, deb)
    missing = [name for name in SUITES[suite]["absent"][:5] if not installed(root, name)]
    checks.require(not missing, "apt-get did not bring %s" % ", ".join(missing))

    # The menu entry's Exec line, run as a desktop would: its command found on the search path.
    command = menu_exec(root).split()
    checks.require(len(command) == 1, "the Exec line %r takes arguments the show does not read" % command)
    status, seconds = play_show(root, command[0], work)
    say("%s deb: the show from the menu entry's Exec=%s ran in %.1f s" % (suite, command[0], seconds))
    checks.expect(status == 0, "%s deb: the show from the menu entry's Exec=%s failed (its problems are "
                  "listed above)" % (suite, command[0]))
    remove(checks, root, "quorel-invitation")
    capture_check(checks, args, suite, root, work)


def inside(args):
    """One root from start to end, already in its own mount namespace."""
    name = args.only[0]
    suite, kind = ROOTS[name]
    root = os.path.join(args.work, name, "root")
    work = os.path.join(args.work, name, "runs")
    os.makedirs(work, exist_ok=True)
    checks = Checks(name)

    def whole_root():
        seconds = make_root(root, suite, args.mirror)
        say("%s: debootstrap made the root in %.1f s" % (name, seconds))
        (archive_root if kind == "archive" else deb_root)(checks, args, suite, root, work)

    started = time.monotonic()
    try:
        checks.run(whole_root)
    except subprocess.CalledProcessError as problem:  # a mount or an unpacking that failed
        checks.expect(False, str(problem))
    say("%s: %.1f s in all" % (name, time.monotonic() - started))
    return checks.finish()


def outside(args):
    """The roots, at most --parallel side by side, each in a namespace of its own; their logs
    printed in turn."""
    names = args.only or list(ROOTS)
    started = time.monotonic()
    results, running, waiting = {}, {}, list(names)
    while waiting or running:
        while waiting and len(running) < args.parallel:
            name = waiting.pop(0)
            os.makedirs(os.path.join(args.work, name), exist_ok=True)
            log = open(os.path.join(args.work, name + ".log"), "w")
            command = ["unshare", "--mount", "--propagation", "private", sys.executable, os.path.abspath(__file__),
                       "--build", args.build, "--trixie", args.trixie, "--work", args.work,
                       "--mirror", args.mirror, "--only", name]
            running[name] = (subprocess.Popen(command, env=dict(os.environ, **{INSIDE_MARK: "1"}),
                                              stdout=log, stderr=subprocess.STDOUT), log)
            say("%s: started (log in %s)" % (name, log.name))
        time.sleep(1)
        for name, (child, log) in list(running.items()):
            if child.poll() is not None:
                results[name] = child.returncode
                log.close()
                del running[name]
    checks = Checks("clean-roots")
    for name in names:
        with open(os.path.join(args.work, name + ".log")) as f:
            sys.stdout.write("\n===== %s =====\n%s" % (name, f.read()))
        if not args.keep:
            checks.run(remove_root, os.path.join(args.work, name, "root"))
    total = time.monotonic() - started
    print()
    for name in names:
        if checks.expect(results[name] == 0, "%s failed (its log above lists why)" % name):
            say("%s: passed" % name)
    say("the roots took %.1f s (%d min %02d s)" % (total, total // 60, total % 60))
    return checks.finish()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--trixie", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--mirror", default=MIRROR)
    parser.add_argument("--only", choices=sorted(ROOTS), nargs="+")
    parser.add_argument("--parallel", type=int, default=2)
    parser.add_argument("--keep", action="store_true", help="keep the roots afterwards")
    args = parser.parse_args()
    args.build, args.trixie, args.work = (os.path.abspath(path) for path in (args.build, args.trixie, args.work))
    if os.geteuid() != 0:
        parser.error("needs root: debootstrap, chroot and mounts")
    if os.environ.get(INSIDE_MARK) == "1":
        return inside(args)
    return outside(args)


if __name__ == "__main__":
    sys.exit(main())
