"""A private PulseAudio daemon for one case: a sound device the case can take away mid-show."""
import os
import signal
import subprocess
import time

START_TIMEOUT = 10.0        # seconds for the daemon's socket to appear


class PulseServer:
    """pulseaudio on a socket of its own, playing into a null sink; kill() is the device lost."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(os.path.join(folder, "run"), exist_ok=True)
        self.socket = os.path.join(folder, "native")
        if os.path.exists(self.socket):
            os.remove(self.socket)
        env = dict(os.environ)
        env.update({"HOME": folder, "XDG_RUNTIME_DIR": os.path.join(folder, "run"),
                    "PULSE_RUNTIME_PATH": os.path.join(folder, "run")})
        self.log = open(os.path.join(folder, "pulseaudio.log"), "wb")
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--use-pid-file=no", "--exit-idle-time=-1",
             "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket,
             "--load=module-null-sink"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + START_TIMEOUT
        while not os.path.exists(self.socket):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("pulseaudio did not start (see %s)" % self.log.name)
            time.sleep(0.05)

    def env(self):
        """What a client needs to play through this daemon with OpenAL Soft."""
        return {"ALSOFT_DRIVERS": "pulse", "PULSE_SERVER": "unix:" + self.socket}

    def kill(self):
        """The device goes away at once, as when the daemon crashes."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()

    def stop(self):
        self.kill()
        self.log.close()
