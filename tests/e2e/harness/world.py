"""What one case owns: its folder, its X server, the program under test and the sound matcher;
and, as Checks, what it checked. A case fails if any check failed; the figures it measured are
printed either way, so the test log holds them."""
import os
import shutil

from checks import Checks

from . import capture as cap
from . import screen
from .show import Run

KEEP_SHOTS = os.environ.get("QUOREL_E2E_SHOTS") == "1"   # keep every screenshot as a PNG


class World(Checks):
    def __init__(self, name, program, assets, work, hold_library=None):
        """hold_library: the frame-hold library preloaded into the program (see holds.py); without
        it the harness stops the program itself where it stands, at the moment its clock says."""
        super().__init__(name)
        self.program = program
        self.hold_library = hold_library
        self.assets = assets
        self.dir = os.path.join(work, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        references = cap.decode_tracks(assets, os.path.join(work, "tracks"))
        self.matcher = cap.Matcher(references)
        self.references = references
        self.xserver = None
        self.pulse = None
        self.runs = []
        self.shots = []         # (shot, canvas, picture) to compare once the run is over
        self.shot_count = 0

    def __enter__(self):
        from .xserver import XServer
        self.xserver = XServer(os.path.join(self.dir, "xvfb.log"))
        return self

    def __exit__(self, *exc):
        for run in self.runs:
            run.close()
        if self.xserver:
            self.xserver.stop()
        if self.pulse:
            self.pulse.stop()
        return False

    def use_xserver(self, **options):
        """Replaces the case's X server by one made with XServer's options (depth, without)."""
        from .xserver import XServer
        self.xserver.stop()
        self.xserver = XServer(os.path.join(self.dir, "xvfb.log"), **options)
        return self.xserver

    def start_pulse(self):
        """A PulseAudio daemon of the case's own, stopped with the case."""
        from .pulse import PulseServer
        self.pulse = PulseServer(os.path.join(self.dir, "pulse"))
        return self.pulse

    def start(self, name, **options):
        run = Run(self, name, **options)
        self.runs.append(run)
        return run

    # Screenshots ---------------------------------------------------------------------------

    def grab(self, run, label, freeze=False):
        """A screenshot. With freeze the program is held at its next frame first (unless a hold
        already stands), so the picture is one whole frame however long the grab takes; it stays
        held until the case lets it go on."""
        self.shot_count += 1
        path = os.path.join(run.dir, "%02d-%s.ppm" % (self.shot_count, label.replace(" ", "-")))
        if freeze and not run.held:
            run.hold_now()
        taken_at = run.clock.now() if run.clock else None
        shot = screen.grab(self.xserver, path)
        shot.show_time = taken_at
        return shot

    def compare_later(self, shot, canvas, picture):
        """Queues a comparison, so grabbing the next moment is not delayed by this one's check."""
        self.shots.append((shot, canvas, picture))

    def compare_now(self, shot, canvas, picture):
        self.compare_later(shot, canvas, picture)
        return self.compare_queued()

    def compare_queued(self):
        """Compares every queued screenshot; keeps failing ones (all with KEEP_SHOTS) as PNG."""
        matched = True
        for shot, canvas, picture in self.shots:
            problems = screen.check(shot, canvas, picture)
            for problem in problems:
                self.expect(False, problem + " (see %s)" % os.path.splitext(shot.path)[0] + ".png")
            if problems or KEEP_SHOTS:
                shot.save_png()
            matched = matched and not problems
            os.remove(shot.path)
        self.shots = []
        return matched

    def finish(self):
        self.compare_queued()
        return super().finish()

