"""One private X server per case, and the X tools the cases drive it with."""
import os
import subprocess
import time

from private_display import DEPTH as SCREEN_DEPTH, SCREEN, PrivateDisplay, screen

KEY_HOLD = 0.12                 # seconds a key stays down: longer than a frame, shorter than key repeat


class XServer:
    """An Xvfb that picks its own free display number, so cases can run side by side."""

    def __init__(self, log_path, depth=SCREEN_DEPTH, without=(), more_screens=(), reset=False, size=SCREEN,
                 auth=None):
        """size: pixels of screen 0; depth: its bits per pixel; without: names of extensions the
        server lacks; more_screens: (width, height, depth) of screens 1, 2 and on; reset: the server resets
        whenever its last client leaves, as a bare server started by xinit does; auth: the file of
        the cookies of the clients the server lets in."""
        self.log = open(log_path, "wb")
        disabled = [arg for name in without for arg in ("-extension", name)]
        screens = screen(0, size, depth)
        for number, (width, height, bits) in enumerate(more_screens, 1):
            screens += screen(number, (width, height), bits)
        auth_options = ["-auth", auth] if auth else []
        try:
            self.server = PrivateDisplay(screens + disabled + auth_options, self.log, reset)
        except RuntimeError:
            self.log.close()
            raise RuntimeError("Xvfb did not start (see %s)" % log_path)
        self.display = self.server.display
        self.process = self.server.process

    def env(self):
        """What a client needs to reach this server and no other."""
        return {"DISPLAY": self.display}

    def run(self, *args, timeout=10.0, check=True):
        """Runs one X tool on this server and returns its standard output."""
        env = dict(os.environ)
        env.pop("XAUTHORITY", None)
        env.update(self.env())
        result = subprocess.run(list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
        return result.stdout.decode(errors="replace")

    def stop(self):
        self.server.stop()
        self.log.close()

    # Windows -----------------------------------------------------------------------------

    def find_windows(self, title):
        """Ids of the mapped windows with exactly this title."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title, check=False)
        return [int(line) for line in out.split()]

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen, or None once it is gone."""
        out = self.run("xdotool", "getwindowgeometry", "--shell", str(window), check=False)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        if not {"X", "Y", "WIDTH", "HEIGHT"} <= values.keys():
            return None
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def override_redirect(self, window):
        """True for a window that bypasses window management, as a fullscreen window does here."""
        out = self.run("xwininfo", "-id", str(window), check=False)
        return "Override Redirect State: yes" in out

    def icon(self, window):
        """(width, height, ARGB pixels) of the window's _NET_WM_ICON, or None if it has none."""
        out = self.run("xprop", "-len", "8000000", "-id", str(window), "-notype", "32c", "_NET_WM_ICON",
                       check=False, timeout=30)
        if "=" not in out:
            return None
        values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
        if len(values) < 2:
            return None
        width, height = values[0], values[1]
        return width, height, values[2:2 + width * height]

    def root_window(self):
        out = self.run("xwininfo", "-root")
        return int(out.split("Window id:")[1].split()[0], 16)

    def focus(self, window):
        self.run("xdotool", "windowfocus", str(window), check=False)

    def move(self, window, x, y):
        self.run("xdotool", "windowmove", str(window), str(x), str(y), check=False)

    def resize(self, window, width, height):
        self.run("xdotool", "windowsize", str(window), str(width), str(height), check=False)

    def resize_again_and_again(self, window, width, height, pauses):
        """Resizes the window once before each pause, in one xdotool run, so that the resizes land
        at every moment of the program's frame."""
        chain = []
        for pause in pauses:
            chain += ["windowsize", str(window), str(width), str(height), "sleep", "%.3f" % pause]
        self.run("xdotool", *chain, timeout=10.0 + 2.0 * sum(pauses), check=False)

    def pointer(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y), check=False)

    # Keys ---------------------------------------------------------------------------------

    def key_down(self, key):
        self.run("xdotool", "keydown", key)

    def key_up(self, key):
        self.run("xdotool", "keyup", key)

    def press(self, key, hold=KEY_HOLD):
        """Holds a key as a person does: a polled key state sees it, key repeat does not start."""
        self.key_down(key)
        time.sleep(hold)
        self.key_up(key)


def missing_display():
    """The name of a display no server answers on: no socket and no lock file of its number."""
    number = 900
    while os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
        number += 1
    return ":%d" % number
