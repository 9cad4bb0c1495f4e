"""What the finished capture of a show says about its sound.

Both tracks are placed in the capture by cross-correlation with their decoded files: the intro
from its first sample, the main track by its first and its last seconds. A track counts as there
when the correlation exceeds GOOD_MATCH; the intro counts as gone after the handover when its
later stretch matches below POOR_MATCH at the place it would have reached.
"""
from . import capture as cap
from .clock import HANDOVER

GOOD_MATCH = 0.9
POOR_MATCH = 0.5
STRETCH = 3.0                   # seconds of a track matched at once
FRAME = 1.0 / 60                # the frame limit's period
PERIOD = cap.PERIOD_FRAMES / cap.RATE
SLACK = 0.002                   # seconds of frame-to-frame jitter of the frame limit


class Analysis:
    def __init__(self):
        self.intro = None       # capture seconds of the intro's first sample
        self.main = None        # capture seconds of the main track's first sample
        self.handover = None    # main.start - intro.start
        self.end_matches = False


def analyse(world, run, expect_main_to_end=True, strict_sync=True):
    """Checks the capture of a finished run and returns the figures found."""
    found = Analysis()
    path, rate = run.capture_path, cap.RATE
    total = run.capture.frames()
    sound = cap.Capture(path).find_sound()
    world.expect(sound is not None, "%s: the capture holds no sound at all" % run.name)
    if sound is None:
        return found
    start = sound / rate
    frame, score = world.matcher.find(path, "intro", 0.0, STRETCH, (start - 0.3, start + 0.1))
    world.expect(score >= GOOD_MATCH, "%s: the intro's first %.0f s match only %.3f" % (run.name, STRETCH, score))
    found.intro = frame / rate
    scores = ["intro from its start %.4f" % score]
    world.expect(cap.Capture(path).loud_frames(0, frame - 8) == 0,
                 "%s: something sounds before the intro starts" % run.name)

    near = found.intro + HANDOVER
    frame, score = world.matcher.find(path, "music", 0.0, STRETCH, (near - 0.2, near + 0.4))
    world.expect(score >= GOOD_MATCH, "%s: the main track's first %.0f s match only %.3f" % (run.name, STRETCH, score))
    found.main = frame / rate
    scores.append("main track from its start %.4f" % score)
    found.handover = found.main - found.intro
    world.note("%s: intro starts at %.4f s of the capture, main track at %.4f s: %.4f s later"
               % (run.name, found.intro, found.main, found.handover))
    if strict_sync:
        latest = HANDOVER + FRAME + PERIOD + SLACK
        world.expect(HANDOVER - 1.0 / rate <= found.handover <= latest,
                     "%s: the main track starts %.4f s after the intro, outside %.1f .. %.4f s"
                     % (run.name, found.handover, HANDOVER, latest))
    else:
        world.expect(HANDOVER - 1.0 / rate <= found.handover <= HANDOVER + 0.15,
                     "%s: the main track starts %.4f s after the intro" % (run.name, found.handover))

    # The intro falls silent at the handover: its later part is not where it would have been.
    later = 4.5
    _, score = world.matcher.find(path, "intro", later, 2.0,
                                  (found.intro + later - 0.01, found.intro + later + 0.01))
    world.expect(score < POOR_MATCH, "%s: the intro still plays after the handover (match %.3f)" % (run.name, score))
    scores.append("intro after the handover %.4f" % score)

    if expect_main_to_end:
        main_length = cap.Capture(world.references["music"]).frames() / rate
        last = main_length - STRETCH
        frame, score = world.matcher.find(path, "music", last, STRETCH,
                                          (found.main + last - 0.05, found.main + last + 0.05))
        found.end_matches = score >= GOOD_MATCH and abs(frame / rate - found.main) <= 2.0 / rate
        scores.append("main track's end %.4f" % score)
        world.expect(found.end_matches, "%s: the main track's last %.0f s are not in place (match %.3f at %+d frames)"
                     % (run.name, STRETCH, score, frame - round(found.main * rate)))
        after = round((found.main + main_length) * rate) + 8
        world.expect(cap.Capture(path).loud_frames(after, total - after) == 0,
                     "%s: something sounds after the main track ended" % run.name)
        world.note("%s: main track played to its end at %.3f s of the capture; %.2f s of silence followed"
                   % (run.name, found.main + main_length, max(0, total - after) / rate))
    world.note("%s: correlations: %s" % (run.name, ", ".join(scores)))
    return found
