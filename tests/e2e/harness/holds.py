"""Holds of the program at chosen frames, through the library the harness preloads into it
(tests/e2e/frame_hold.c).

A case asks for the frame of a moment of the show; the program stops its own clock at that
moment, draws a whole frame at it and stops itself just after presenting it, outside any request
to the X server. The frame stays on the screen, whenever the harness gets round to its
screenshot, and the clock goes on from the same moment when the harness lets the program go on:
the moments a case takes one after another each stand certain, however busy the machine.
"""
import os
import signal
import time

from checks import Unfinished

REQUEST_FILE = "holds"
STALL = 5.0                 # real seconds without a new frame of capture after which a hold is late
UNTAKEN = 30.0              # real seconds of a running program that has not taken a request up
                            # (a start on a loaded machine stays far below it)


def state(pid):
    """The process state letter of /proc/PID/stat ("T" when stopped), or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


class FrameHolds:
    """The requests of one run and whether the program stands held now."""

    def __init__(self, run_dir, capture_path):
        self.path = os.path.join(run_dir, REQUEST_FILE)
        self.capture_path = capture_path
        self.sequence = 0
        self.process = None
        self.held = False
        if os.path.exists(self.path):
            os.remove(self.path)
        if os.path.exists(self.taken_path()):
            os.remove(self.taken_path())

    def env(self):
        return {"QUOREL_E2E_HOLDS": self.path, "QUOREL_E2E_HOLD_CAPTURE": self.capture_path}

    def taken_path(self):
        """Where the library acknowledges the last request it took up, by its sequence number."""
        return self.path + ".taken"

    def taken(self):
        try:
            with open(self.taken_path()) as f:
                return int(f.read().strip() or 0) == self.sequence
        except (OSError, ValueError):
            return False

    def request(self, kind, frames=0):
        """Writes a new request at once (renamed into place, so the library never reads half)."""
        self.sequence += 1
        partial = self.path + ".part"
        with open(partial, "w") as f:
            f.write("%d %s %d\n" % (self.sequence, kind, frames))
        os.replace(partial, self.path)

    def go_on(self):
        """Lets a held program go on; its clock goes on from where it stood."""
        if self.held:
            self.held = False
            os.kill(self.process.pid, signal.SIGCONT)

    def hold(self, kind, frames, growing, name):
        """Asks for a hold, lets a held program go on to it, and waits until it stands there.
        growing: a function that tells how far the capture has got (None without one), so that a
        show that stops moving is reported instead of waited on without end."""
        self.request(kind, frames)
        self.go_on()
        self.wait_held(growing, name)

    def wait_held(self, growing, name):
        last, moved = None, time.monotonic()
        asked, taken = moved, False
        while True:
            now = state(self.process.pid)
            if now == "T":
                self.held = True
                return
            if now is None or self.process.poll() is not None:
                raise Unfinished("%s: the program ended (status %s) before the frame asked for"
                                 % (name, self.process.poll()))
            taken = taken or self.taken()
            if not taken and time.monotonic() - asked > UNTAKEN:
                raise Unfinished("%s: the program ran %.0f s without presenting a frame through the "
                                 "hold library, so it cannot be held" % (name, UNTAKEN))
            reached = growing() if growing else None
            if reached != last:
                last, moved = reached, time.monotonic()
            elif time.monotonic() - moved > STALL:
                raise Unfinished("%s: the show stood still before the frame asked for" % name)
            time.sleep(0.002)
