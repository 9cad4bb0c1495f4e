"""What the README's commands need around them on a fresh Debian root, shared by first_steps.py
and readme_commands.py: the script run again in a mount namespace of its own, the command line
that runs a shell command inside the root as root with a login's plain environment, and
`make run` followed to the prompt, whose picture is checked before Escape ends it."""
import os
import signal
import subprocess
import sys
import time

from checks import Unfinished

TITLE = "QUOREL 2021 INVITATION"
LOGIN_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"   # root's, as a login gives it
POLL = 0.5                  # real seconds between looks for the prompt's window
PROMPT_DRAWN = 2.0          # real seconds for the prompt's first frames
ESCAPE_HOLD = 0.3           # longer than a frame of the show's, under software OpenGL
QUIT_TIMEOUT = 10.0         # real seconds from Escape to the end of `make run`
LOG_TAIL = 40               # lines of a log printed with a failure


def in_own_namespace(mark):
    """Runs this script again, with the same arguments, in a mount namespace of its own, where
    the root's mounts vanish with it, and returns its exit status; None when this already is
    that run (`mark` set in the environment)."""
    if os.environ.get(mark) == "1":
        return None
    command = ["unshare", "--mount", "--propagation", "private", sys.executable,
               os.path.abspath(sys.argv[0])] + sys.argv[1:]
    return subprocess.call(command, env=dict(os.environ, **{mark: "1"}))


def root_command(root, command, display=None, cpus=None, more_env=()):
    """The command line that runs the shell command inside the root, as root with a login's
    plain environment (DISPLAY too where given, and more_env's NAME=value), stopping at the
    first part that fails; on the CPUs of taskset's list `cpus` where given."""
    env = ["PATH=" + LOGIN_PATH, "HOME=/root", "LC_ALL=C.UTF-8", "TERM=dumb"]
    env += (["DISPLAY=" + display] if display else []) + list(more_env)
    line = ["chroot", root, "/usr/bin/env", "-i"] + env + ["sh", "-ec", command]
    return (["taskset", "-c", cpus] if cpus else []) + line


def tail(path, lines=LOG_TAIL):
    with open(path, errors="replace") as f:
        return "".join(f.readlines()[-lines:])


def make_run_to_prompt(checks, command, xserver, work, timeout, log_path=None):
    """Starts `command` (the README's make run, from root_command) and waits up to `timeout` real
    seconds for the prompt's window on the X server; the prompt must be drawn as the end-to-end
    cases know it (its screenshot kept as prompt.png in work), and Escape held there must end
    make run with status 0. Its output goes to log_path where given (a failure quotes its end).
    Returns the seconds to the prompt and the window's geometry (x, y, width, height)."""
    from harness import pictures, screen

    log = open(log_path, "w") if log_path else None
    ending = (lambda: "; its log ends:\n" + tail(log_path)) if log_path else (lambda: "")
    started = time.monotonic()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                               stderr=subprocess.STDOUT if log else None, start_new_session=True)
    try:
        windows = []
        while not windows and process.poll() is None and time.monotonic() - started < timeout:
            time.sleep(POLL)
            windows = xserver.find_windows(TITLE)
        if not windows:
            ended = process.poll()
            raise Unfinished("make run: no window titled %r after %.0f s (%s)%s" % (
                TITLE, time.monotonic() - started,
                "still running" if ended is None else "ended with status %d" % ended, ending()))
        seconds = time.monotonic() - started
        geometry = xserver.geometry(windows[0])
        time.sleep(PROMPT_DRAWN)
        # The prompt as the end-to-end cases know it: the question and both answers in their places.
        shot = screen.grab(xserver, os.path.join(work, "prompt.ppm"))
        for problem in screen.check(shot, screen.Canvas(geometry, screen.STRETCHED), pictures.PROMPT):
            checks.expect(False, "make run: %s (see %s)" % (problem, os.path.join(work, "prompt.png")))
        shot.save_png()
        os.remove(shot.path)
        xserver.focus(windows[0])
        xserver.key_down("Escape")
        time.sleep(ESCAPE_HOLD)
        xserver.key_up("Escape")
        try:
            status = process.wait(QUIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            status = None
        checks.expect(status == 0, "make run: %s after Escape%s" % (
            "still running %.0f s" % QUIT_TIMEOUT if status is None else "status %d" % status, ending()))
        return seconds, geometry
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        if log:
            log.close()
