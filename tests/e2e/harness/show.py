"""One run of the invitation on a case's X server, with the world around it made to order.

The world: the sound either captured by OpenAL Soft's wave writer, played into OpenAL's silent
null device, played through the case's own PulseAudio daemon, or left to OpenAL's defaults (no
device on these machines); a stand-in `xdg-open` first on the search path that records its
arguments and whether the show's window was still on the screen when it ran, and may then block
for a while as a browser's launcher does, or no opener at all; the case's X server, or no display
at all; optionally libfaketime, which makes every clock
the program reads (SFML's, the frame limit's sleeps and the mixer's) run several times faster; and
the frame-hold library (see holds.py), through which a case holds the show at a moment's frame.
"""
import contextlib
import os
import re
import shlex
import signal
import subprocess
import time

import show_facts
from checks import Unfinished

from . import capture as cap
from . import pictures, screen
from .clock import PARK_AFTER_SOUND, ScreenClock, SoundClock
from .holds import FrameHolds

TITLE = show_facts.window_title()
WEB_PAGE = show_facts.web_page()
FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
WINDOW_TIMEOUT = 20.0           # real seconds for a window to appear

# Lines that the libraries under the program write on their own, never the program: the window
# library on a server without swap control, ALSA and OpenAL Soft (its log's prefix "AL lib: " up
# to 1.20, "[ALSOFT] " since) when no sound card exists or the device goes, the audio library's
# reports of the OpenAL calls that fail without a device (each a block of lines up to a blank
# one), the shell when there is no opener.
LIBRARY_BLOCK = r"^An internal OpenAL call failed in \w+\.cpp\(\d+\)\.$"
LIBRARY_NOISE = [
    r"^Setting vertical sync not supported$",
    r"^ALSA lib .*$",
    r"^AL lib: .*$",
    r"^\[ALSOFT\] .*$",
    r"^Failed to open the audio device$",
    r"^Failed to use the XRandR extension while trying to get the desktop video modes$",
    r"^sh: \d+: xdg-open: not found$",
    # SFML 2.6, when few file handles are left to it: its joystick scan and its X input method.
    r"^Error while enumerating udev devices$",
    r"^Failed to create input context for window -- TextEntered event won't be able to return unicode$",
]

OPENER_SCRIPT = """#!/bin/sh
# Stands in for the desktop's URL opener: records its arguments and the show's visible windows.
# The X tool runs without the libraries preloaded into the program.
windows=$(env -u LD_PRELOAD -u FAKETIME xdotool search --onlyvisible --name '^%(title)s$' 2>/dev/null | wc -l)
printf '%%s\\t%%s\\n' "$windows" "$*" >> %(log)s
%(block)s
"""

# Blocks the opener for a time in real seconds, whatever clock the program's libraries run on.
OPENER_BLOCK = "env -u LD_PRELOAD -u FAKETIME sleep %.3f"


class Run:
    """The program under test, started with its world; ended by the case, never left running."""

    def __init__(self, world, name, sound="capture", opener=True, speed=1, wrapper=(),
                 opener_blocks=0.0, display=True):
        """sound: "capture", "null", "pulse" (the world's daemon) or anything else for OpenAL's
        defaults; opener_blocks: real seconds the opener takes; display: True for the case's X
        server, None for no DISPLAY at all, or a display name."""
        self.world = world
        self.xserver = world.xserver
        self.name = name
        self.speed = speed
        self.dir = os.path.join(world.dir, name)
        os.makedirs(self.dir, exist_ok=True)
        self.capture_path = os.path.join(self.dir, "capture.wav")
        self.opener_log = os.path.join(self.dir, "opener.log")
        self.stderr_path = os.path.join(self.dir, "stderr.txt")
        for stale in (self.capture_path, self.opener_log):
            if os.path.exists(stale):
                os.remove(stale)

        env = {k: v for k, v in os.environ.items()
               if not k.startswith("ALSOFT") and k not in ("LD_PRELOAD", "XAUTHORITY", "FAKETIME")}
        env.pop("DISPLAY", None)
        if display is True:
            env.update(self.xserver.env())
        elif display is not None:
            env["DISPLAY"] = display
        env["HOME"] = self.dir                      # no user configuration of OpenAL Soft
        env["XDG_CONFIG_HOME"] = self.dir
        if sound == "capture":
            conf = os.path.join(self.dir, "alsoft.conf")
            with open(conf, "w") as f:
                f.write(cap.alsoft_conf(self.capture_path))
            env["ALSOFT_CONF"] = conf
        elif sound == "null":
            env["ALSOFT_DRIVERS"] = "null"
        elif sound == "pulse":
            env.update(world.pulse.env())
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        opener_path = os.path.join(bin_dir, "xdg-open")
        if opener:
            with open(opener_path, "w") as f:
                f.write(OPENER_SCRIPT % {"title": TITLE, "log": shlex.quote(self.opener_log),
                                         "block": OPENER_BLOCK % opener_blocks if opener_blocks else ""})
            os.chmod(opener_path, 0o755)
            env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")
        else:
            if os.path.exists(opener_path):
                os.remove(opener_path)
            env["PATH"] = bin_dir                   # nothing to find: the shell reports it
        preload = [p for p in os.environ.get("QUOREL_E2E_PRELOAD", "").split() if p]
        # Holds need the program itself, not a program that starts it (Wine, a debugger, a root).
        self.holds = None
        if world.hold_library and not wrapper:
            self.holds = FrameHolds(self.dir, self.capture_path)
            env.update(self.holds.env())
            preload.append(world.hold_library)     # before libfaketime: its clock is the one held
            if sound == "capture":
                # Held as soon as the intro has played enough to place the clock by, so that the
                # first moment a case asks for still lies ahead once the clock is placed.
                self.holds.request("sound", int(PARK_AFTER_SOUND * cap.RATE))
        if speed != 1:
            preload.append(FAKETIME_LIBRARY)
            env["FAKETIME"] = "+0 x%g" % speed
            env["FAKETIME_DONT_RESET"] = "1"
        if preload:
            env["LD_PRELOAD"] = " ".join(preload)

        self.stderr = open(self.stderr_path, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen(list(wrapper) + [world.program], env=env, cwd=self.dir,
                                        stdin=subprocess.DEVNULL, stdout=self.stderr,
                                        stderr=subprocess.STDOUT)
        self.capture = cap.Capture(self.capture_path)
        self.clock = None
        self.exited_at = None
        if self.holds:
            self.holds.process = self.process
        self.plain_stop = False         # stopped by the harness itself, not held at a frame

    # The window -------------------------------------------------------------------------

    def window(self, fullscreen=None, other_than=None, timeout=WINDOW_TIMEOUT):
        """Waits for the show's window (a new one when other_than is given); returns its id."""
        self.go_on()
        def found():
            for window in self.xserver.find_windows(TITLE):
                if window == other_than:
                    continue
                rect = self.xserver.geometry(window)
                if rect is None:
                    continue
                if fullscreen is None or fullscreen == (rect[2:] == (1280, 1024)):
                    return window
            return None
        window = cap.wait_for(lambda: found() or self.process.poll() is not None, timeout, 0.05)
        if window is True or not window:
            raise Unfinished("%s: no %swindow appeared%s" % (self.name, "fullscreen " if fullscreen else "",
                             " (the program ended with status %s)" % self.process.poll()
                             if self.process.poll() is not None else ""))
        return window

    def press(self, key, hold=None):
        self.go_on()
        if hold is None:
            self.xserver.press(key)
        else:
            self.xserver.press(key, hold)

    # Time --------------------------------------------------------------------------------

    def start_sound_clock(self, timeout=20.0):
        self.clock = SoundClock(self.capture, self.world.matcher, self.speed, self.holds, self.name,
                                self.go_on)
        if not self.clock.start(timeout):
            raise Unfinished("%s: the intro never sounded in the capture" % self.name)
        return self.clock

    def start_screen_clock(self, canvas_of, timeout=20.0):
        """For runs without sound: waits until "Ja." appears and starts the clock from it."""
        self.clock = ScreenClock(self.speed)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            before = time.monotonic()
            shot = screen.grab(self.xserver, os.path.join(self.dir, "clock.ppm"))
            canvas = canvas_of()
            box = canvas.box(pictures.JA.box, (shot.width, shot.height))
            if screen.count(shot, box, "white") >= pictures.JA.least:
                self.clock.start_from((before + time.monotonic()) / 2)
                os.remove(shot.path)
                return self.clock
        raise Unfinished("%s: the answer never appeared on the screen" % self.name)

    def show_time(self, moment):
        """Show time of a moment given as ("intro", s), ("beats", b) or ("main", s)."""
        kind, value = moment
        if kind == "intro":
            return value
        if kind == "beats":
            return self.clock.at_beats(value)
        return self.clock.main_offset() + value

    # Holds --------------------------------------------------------------------------------

    @property
    def held(self):
        return self.plain_stop or bool(self.holds and self.holds.held)

    def hold_at(self, show_time):
        """Holds the program at the frame of a show time and gives the clock's reading there, or
        None if the show stopped before it. The program stays held, its frame on the screen,
        until the next hold, a key, a wait for the show, or go_on.

        With the capture's clock the frame is the one drawn at that very time, however late the
        harness comes. Without (no sound, or a program started by another), the harness waits for
        the time on its own clock and holds the next frame, which a busy machine may delay."""
        if self.holds and isinstance(self.clock, SoundClock):
            return self.clock.hold(show_time)
        self.go_on()
        if not self.clock.wait(show_time):
            return None
        self.hold_now()
        return self.clock.now()

    def hold_now(self):
        """Holds the program at the end of its next frame (stops it where it stands, without the
        frame-hold library); the time it stands is made up when it goes on, as after any stop."""
        self.go_on()
        if self.holds:
            self.holds.hold("next", 0, None, self.name)
        else:
            os.kill(self.process.pid, signal.SIGSTOP)
            self.plain_stop = True

    def go_on(self):
        """Lets a held program go on."""
        if self.holds:
            self.holds.go_on()
        if self.plain_stop:
            self.plain_stop = False
            os.kill(self.process.pid, signal.SIGCONT)

    @contextlib.contextmanager
    def stopped(self):
        """The program stopped (SIGSTOP) where it stands for the block: a stall that its clocks
        see and make up when it goes on."""
        self.go_on()
        os.kill(self.process.pid, signal.SIGSTOP)
        try:
            yield
        finally:
            os.kill(self.process.pid, signal.SIGCONT)

    # The end -----------------------------------------------------------------------------

    def wait_exit(self, timeout):
        """Exit status, or None if the program is still running after timeout real seconds."""
        self.go_on()
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        if self.exited_at is None:
            self.exited_at = time.monotonic()
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def close(self):
        self.kill()
        self.stderr.close()

    def own_messages(self):
        """Lines of the program's output that no library under it accounts for."""
        self.stderr.flush()
        with open(self.stderr_path, errors="replace") as f:
            lines = [line.rstrip("\n") for line in f]
        own, in_block = [], False
        for line in lines:
            if re.match(LIBRARY_BLOCK, line):
                in_block = True
            elif in_block:
                in_block = line != ""
            elif line and not any(re.match(p, line) for p in LIBRARY_NOISE):
                own.append(line)
        return own

    def opener_calls(self):
        """(visible show windows, arguments) for every run of the stand-in opener."""
        if not os.path.exists(self.opener_log):
            return []
        with open(self.opener_log) as f:
            return [tuple(line.rstrip("\n").split("\t", 1)) for line in f if line.strip()]
