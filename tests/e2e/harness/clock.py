"""The show's own time: seconds since the intro track started, as the program itself counts them.

With a capture the clock is the mixer's: the capture's length, placed against the intro's first
sample found by cross-correlation. Without one (no audio device) the program runs on a wall clock
of its own; then the show's time is found from the screen, by the moment the answer "Ja." appears.

With the frame-hold library in the program, the sound clock holds the show instead of waiting for
it: the program stands at the frame of the time asked for, and its clocks stand with it.
"""
import time

import show_facts

from . import capture as cap

HANDOVER = show_facts.timing("handoverSeconds")  # seconds of the intro: the main track takes over
BPM = show_facts.timing("mainTempo")             # tempo of the main track
# The beats of the main track at which states 3 to 6 end.
STATE_ENDS = {3: show_facts.timing("titleFromBeat"), 4: show_facts.timing("helloFromBeat"),
              5: show_facts.timing("barsFromBeat"), 6: show_facts.timing("greetingsFromBeat")}
PROBE = 0.5             # seconds of a track matched to place its start
MATCH_SCORE = 0.8       # lowest correlation that counts as the track being there
NOMINAL_LATENCY = 1.0 / 60   # a frame: how late the handover comes after 4.0 s, for estimates
# Seconds of sound after the capture's first loud sample at which a run with holds is first held:
# enough to place the intro by, well before the first moment a case takes (1.3 s of the intro).
PARK_AFTER_SOUND = PROBE + 0.3
MAIN_PLACED = HANDOVER + PROBE + 0.3    # show time by which the main track can be placed
# A held show is held at the handover too, a mixer's period after it: the frame drawn there hands
# over with the mixer standing, so the main track starts within a period of 4.0 s however late
# a busy machine would have run that frame.
HANDOVER_HELD = HANDOVER + cap.PERIOD_FRAMES / cap.RATE


def beats_to_main_seconds(beats):
    return beats * 60.0 / BPM


class SoundClock:
    """Show time from the growing capture."""

    def __init__(self, capture, matcher, speed, holds=None, name="the show", go_on=None):
        """go_on: lets the program go on, however it stands (held at a frame or stopped where it
        stood); None when nothing ever stops it."""
        self.capture = capture
        self.matcher = matcher
        self.speed = speed              # how much faster than real time the program's clocks run
        self.holds = holds              # the run's FrameHolds, or None
        self.name = name
        self.go_on = go_on or (holds.go_on if holds else (lambda: None))
        self.intro_frame = None         # capture frame of the intro's first frame
        self.main_frame = None          # capture frame of the main track's first frame
        self.said_nominal = False       # whether the main track's nominal start was reported

    def start(self, timeout):
        """Waits for the intro to sound and places its start; returns False if it never does.
        With holds the program stands held once the intro has sounded long enough."""
        if self.holds:
            self.holds.wait_held(self.capture.frames, self.name)
        if cap.wait_for(self.capture.find_sound, timeout) is None:
            return False
        sound = self.capture.sound_start
        if not cap.wait_for(lambda: self.capture.frames() > sound + (PROBE + 0.25) * cap.RATE,
                            5.0 + 2.0 / self.speed):
            return False
        frame, score = self.matcher.find(self.capture.path, "intro", 0.0, PROBE,
                                         (sound / cap.RATE - 0.3, sound / cap.RATE + 0.1))
        if score < MATCH_SCORE:
            return False
        self.intro_frame = frame
        return True

    def now(self):
        return (self.capture.frames() - self.intro_frame) / cap.RATE

    def wait(self, show_time):
        """Sleeps until the show has reached show_time, letting a held or stopped program go on
        (the capture grows only while it runs); False if the capture stopped growing."""
        self.go_on()
        stalled_since, last = time.monotonic(), -1.0
        while True:
            now = self.now()
            if now >= show_time:
                return True
            if now != last:
                stalled_since, last = time.monotonic(), now
            elif time.monotonic() - stalled_since > 3.0:
                return False
            time.sleep(0.004)

    def hold(self, show_time):
        """Holds the program at the frame drawn at show_time (at once if it is past); gives the
        clock's reading there."""
        self.holds.hold("capture", self.intro_frame + round(show_time * cap.RATE), self.capture.frames, self.name)
        return self.now()

    def main_offset(self):
        """Show time at which the main track started (measured once it has played a little). A
        held program is held at the handover, then where the track can be placed, and stays held."""
        if self.main_frame is None:
            if self.holds and self.holds.held:
                if self.now() < HANDOVER_HELD:
                    self.hold(HANDOVER_HELD)
                if self.now() < MAIN_PLACED:
                    self.hold(MAIN_PLACED)
            elif not self.wait(MAIN_PLACED):
                return self.nominal_main_offset("the capture stopped growing before it")
            intro = self.intro_frame / cap.RATE
            frame, score = self.matcher.find(self.capture.path, "music", 0.0, PROBE,
                                             (intro + HANDOVER - 0.1, intro + HANDOVER + 0.3))
            self.main_frame = frame if score >= MATCH_SCORE else None
            if self.main_frame is None:
                return self.nominal_main_offset("it matched only %.3f there" % score)
        return (self.main_frame - self.intro_frame) / cap.RATE

    def nominal_main_offset(self, why):
        """The main track's start where the show puts it, for a run whose capture cannot place it;
        said once, since every later moment of the run stands on it."""
        offset = HANDOVER + NOMINAL_LATENCY
        if not self.said_nominal:
            self.said_nominal = True
            print("%s: the main track's start is not in the capture (%s); taken as %.4f s"
                  % (self.name, why, offset), flush=True)
        return offset

    def at_beats(self, beats):
        """Show time of a beat of the main track."""
        return self.main_offset() + beats_to_main_seconds(beats)


class ScreenClock:
    """Show time for a run without sound: started from the moment the answer appears on screen."""

    ANSWER_APPEARS = 1.5        # seconds of the show at which "Ja." is first drawn

    def __init__(self, speed):
        self.speed = speed
        self.origin = None      # monotonic time of the show's start

    def start_from(self, seen_at):
        self.origin = seen_at - self.ANSWER_APPEARS / self.speed

    def now(self):
        return (time.monotonic() - self.origin) * self.speed

    def change_speed(self, speed):
        """From this moment on the show's time runs this much faster than real time, going on
        from where it stands: a show timed by a real device runs at real speed, its stand-in at
        the speed of the program's own clocks."""
        show_time = self.now()
        self.speed = speed
        self.origin = time.monotonic() - show_time / speed

    def wait(self, show_time):
        delay = (show_time - self.now()) / self.speed
        if delay > 0:
            time.sleep(delay)
        return True

    def main_offset(self):
        return HANDOVER + NOMINAL_LATENCY

    def at_beats(self, beats):
        return self.main_offset() + beats_to_main_seconds(beats)
