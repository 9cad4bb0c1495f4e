#!/usr/bin/python3
"""The arm64 show, run by qemu-user inside an arm64-capable root against an X server on this
machine: to its "Fullscreen?" prompt, answered N, a few seconds of the show, then Escape and exit
status 0. Each step is a screenshot in the work folder (prompt.png, show.png), read for
something drawn and for a show that moved on from the prompt; the program's output lands in
show.log. Emulated, with Mesa's software OpenGL emulated too, every frame is slow: the waits are
long and no timing is judged.

usage: arm64_show.py --root DIR --qemu PATH --program PATH --work DIR
Needs root (chroot, a bind mount of the X server's socket folder into the root); run by
scripts/release/package-arm64 inside its mount namespace.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

from checks import Checks
from private_display import PrivateDisplay

WINDOW_WITHIN = 300.0       # seconds for the emulated show to map its prompt window
DRAWN_WITHIN = 120.0        # then for the prompt to show something drawn
SHOW_FOR = 8.0              # seconds of show after the answer
EXIT_WITHIN = 120.0         # seconds from Escape to the program's exit
KEY_HOLD = 1.0              # held long enough for an emulated frame to see it


def say(message):
    print("arm64-show: " + message, flush=True)


class XServer:
    def __init__(self, work):
        self.log = open(os.path.join(work, "xvfb.log"), "w")
        try:
            self.server = PrivateDisplay(log=self.log)
        except RuntimeError:
            self.log.close()
            raise RuntimeError("Xvfb gave no display number (see xvfb.log)")
        self.display = self.server.display
        self.env = dict(os.environ, DISPLAY=self.display)

    def run(self, *command, check=True):
        return subprocess.run(command, env=self.env, check=check, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=60)

    def window(self):
        found = self.run("xdotool", "search", "--onlyvisible", "--name", ".", check=False).stdout.split()
        return found[0] if found else None

    def hold(self, window, key):
        self.run("xdotool", "windowfocus", window, check=False)
        self.run("xdotool", "keydown", key)
        time.sleep(KEY_HOLD)
        self.run("xdotool", "keyup", key)

    def screenshot(self, path):
        self.run("import", "-window", "root", path)
        return int(self.run("identify", "-format", "%k", path).stdout.strip())

    def stop(self):
        self.server.stop()
        self.log.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--qemu", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    checks = Checks("arm64-show")
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    xserver = XServer(work)
    sockets = os.path.join(args.root, "tmp", ".X11-unix")
    os.makedirs(sockets, exist_ok=True)
    subprocess.run(["mount", "--bind", "/tmp/.X11-unix", sockets], check=True)
    qemu = "/usr/bin/" + os.path.basename(args.qemu)
    environment = ["PATH=/usr/games:/usr/bin:/bin", "HOME=/tmp", "DISPLAY=" + xserver.display,
                   "ALSOFT_DRIVERS=null", "LC_ALL=C.UTF-8"]
    log = open(os.path.join(work, "show.log"), "w")
    started = time.monotonic()
    say("%s %s on %s" % (qemu, args.program, xserver.display))
    show = subprocess.Popen(["chroot", args.root, "/usr/bin/env", "-i"] + environment + [qemu, args.program],
                            stdout=log, stderr=subprocess.STDOUT)
    try:
        run_show(checks, xserver, show, work, started)
    finally:
        if show.poll() is None:
            show.kill()
            show.wait()
        log.close()
        xserver.stop()
        subprocess.run(["umount", sockets], check=False)
        with open(os.path.join(work, "show.log")) as f:
            output = f.read().strip()
        if output:
            say("the show's output:\n" + output)
    return checks.finish()


def run_show(checks, xserver, show, work, started):
    window = None
    while window is None and show.poll() is None and time.monotonic() - started < WINDOW_WITHIN:
        time.sleep(1.0)
        window = xserver.window()
    if not checks.expect(window, "no window within %.0f s (the show %s)" % (
            WINDOW_WITHIN, "exited with status %s" % show.returncode if show.poll() is not None else "runs on")):
        return
    say("the prompt's window %s after %.1f s" % (window, time.monotonic() - started))
    prompt = os.path.join(work, "prompt.png")
    colours = 1
    drawn_by = time.monotonic() + DRAWN_WITHIN
    while colours < 2 and time.monotonic() < drawn_by and show.poll() is None:
        time.sleep(2.0)
        colours = xserver.screenshot(prompt)
    say("prompt.png: %d colours, %.1f s after the start" % (colours, time.monotonic() - started))
    if not checks.expect(colours > 1, "the prompt drew nothing within %.0f s" % DRAWN_WITHIN):
        return
    xserver.hold(window, "n")
    say("N held; %.0f s of show" % SHOW_FOR)
    time.sleep(SHOW_FOR)
    shot = os.path.join(work, "show.png")
    colours = xserver.screenshot(shot)
    same = subprocess.run(["cmp", "-s", prompt, shot]).returncode == 0
    say("show.png: %d colours, %.1f s after the start" % (colours, time.monotonic() - started))
    checks.expect(show.poll() is None, "the show ended after the answer (status %s)" % show.returncode)
    checks.expect(colours > 1 and not same, "the show drew nothing new after the answer")
    xserver.hold(window, "Escape")
    escaped = time.monotonic()
    try:
        status = show.wait(timeout=EXIT_WITHIN)
    except subprocess.TimeoutExpired:
        checks.expect(False, "the show did not exit within %.0f s of Escape" % EXIT_WITHIN)
        return
    say("exit status %d, %.1f s after Escape" % (status, time.monotonic() - escaped))
    checks.expect(status == 0, "the show exited with status %d after Escape" % status)


if __name__ == "__main__":
    sys.exit(main())
