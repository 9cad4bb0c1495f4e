"""The one way the project starts a private X server: an Xvfb that picks a free display number
itself and reports it once it takes clients, started again when it ends without one.

Used by tests/with-display (the test programs, `make test`, `make bench`, the sanitizer run),
by the end-to-end harness (harness/xserver.py) and by the capture's cases.
"""
import os
import select
import subprocess
import time

SCREEN = (1280, 1024)   # pixels of the virtual desktop: the show's fullscreen mode on it
DEPTH = 24              # bits per pixel
START_TIMEOUT = 10.0    # seconds for Xvfb to report its display number; a loaded machine is slow
START_ATTEMPTS = 3


def screen(number=0, size=SCREEN, depth=DEPTH):
    """Xvfb's options for one screen."""
    return ["-screen", str(number), "%dx%dx%d" % (size[0], size[1], depth)]


class PrivateDisplay:
    """A running Xvfb: `display` is its name (":N"), `process` the server."""

    def __init__(self, options=None, log=subprocess.DEVNULL, reset=False):
        """options: Xvfb's options besides the display number's, the screen of SCREEN and DEPTH
        by default; log: where its output goes; reset: the server resets whenever its last client
        leaves, as a bare server started by xinit does (by default it never does, so a client
        connecting as the previous one leaves never finds it resetting)."""
        options = list(options if options is not None else screen())
        options += ["-nolisten", "tcp"] + ([] if reset else ["-noreset"])
        # Now and then, with other servers starting beside it, Xvfb finds a display number taken
        # as it claims it and ends without one; it is started again.
        for _ in range(START_ATTEMPTS):
            number = self._start(options, log)
            if number:
                break
        else:
            raise RuntimeError("Xvfb did not start in %d attempts" % START_ATTEMPTS)
        self.display = ":" + number

    def _start(self, options, log):
        """Starts Xvfb once; its display number, or None if it did not report one in time."""
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end)] + options, pass_fds=(write_end,),
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + START_TIMEOUT
        try:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    self.stop()
                    return None
                number += chunk
        finally:
            os.close(read_end)
        return number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()
