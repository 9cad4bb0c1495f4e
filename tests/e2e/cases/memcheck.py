"""A short run under valgrind's memcheck: the prompt, the answer, five seconds of the show,
Escape. Run by scripts/valgrind-check, not by CTest (memcheck makes it take minutes).

An error counts as the project's when the innermost frame of its stack outside the C and C++
runtimes and valgrind's own wrappers lies in the invitation's executable (which holds all of the
show's code): the program did the bad access, or allocated the lost block, itself. Errors inside
Mesa, X11, OpenAL or SFML are listed by library and counted apart.
"""
import collections
import os
import re
import time
import xml.etree.ElementTree as ElementTree

from harness import capture as cap
from harness.show import TITLE

from .common import answer

SHOW_SECONDS = 5.0          # seconds of the show (its sound) before Escape
START_TIMEOUT = 240.0       # real seconds for the window to appear under memcheck
ESCAPE_HOLD = 120.0         # real seconds Escape may stay down before the window closes
EXIT_TIMEOUT = 300.0
RUNTIMES = re.compile(r"vgpreload|/libc\.so|/libstdc\+\+|/libm\.so|/ld-linux|/libgcc_s")


def memcheck_command(xml_path):
    return ["valgrind", "--tool=memcheck", "--leak-check=full", "--track-origins=yes", "--num-callers=40",
            "--xml=yes", "--xml-file=" + xml_path]


def classify(xml_path, program):
    """(errors in the project's code, Counter of other errors by library, project error texts)."""
    root = ElementTree.parse(xml_path).getroot()
    program = os.path.realpath(program)
    ours, theirs, texts = 0, collections.Counter(), []
    for error in root.iter("error"):
        frames = error.find("stack").findall("frame") if error.find("stack") is not None else []
        owner = "?"
        for frame in frames:
            obj = frame.findtext("obj") or ""
            if obj and not RUNTIMES.search(obj):
                owner = os.path.realpath(obj)
                break
        kind = error.findtext("kind")
        if owner == program:
            ours += 1
            what = error.findtext("what") or error.findtext("xwhat/text") or kind
            where = ["%s (%s:%s)" % (f.findtext("fn"), f.findtext("file"), f.findtext("line")) for f in frames[:6]]
            texts.append("%s: %s" % (what, " < ".join(where)))
        else:
            theirs[(os.path.basename(owner), kind)] += 1
    return ours, theirs, texts


def memcheck(world):
    xml_path = os.path.join(world.dir, "memcheck.xml")
    run = world.start("memcheck", wrapper=memcheck_command(xml_path))
    answer_started = time.monotonic()
    run.window(fullscreen=False, timeout=START_TIMEOUT)
    world.note("memcheck: prompt shown after %.0f s" % (time.monotonic() - answer_started))
    answer(world, run, "n")
    # Memcheck runs one thread at a time and the mixer falls far behind the wall clock, so the
    # five seconds are the show's own: past the handover to the main track at four.
    started = cap.wait_for(run.capture.find_sound, START_TIMEOUT)
    world.expect(started is not None, "memcheck: the intro never sounded")
    shown = lambda: (run.capture.frames() - (run.capture.sound_start or 0)) / cap.RATE
    waited = time.monotonic()
    cap.wait_for(lambda: started is None or shown() >= SHOW_SECONDS, START_TIMEOUT, 0.1)
    world.note("memcheck: Escape after %.1f s of the show, %.0f s of real time"
               % (shown(), time.monotonic() - waited))
    # A frame under memcheck takes long: Escape stays down until the window has gone, as the
    # show reads it from the keyboard when it handles the key's event.
    world.xserver.key_down("Escape")
    cap.wait_for(lambda: not world.xserver.find_windows(TITLE) or run.process.poll() is not None,
                 ESCAPE_HOLD, 0.2)
    world.xserver.key_up("Escape")
    status = run.wait_exit(EXIT_TIMEOUT)
    world.expect(status == 0, "memcheck: exit status %s" % status)
    if status is None:
        run.kill()
        return
    ours, theirs, texts = classify(xml_path, world.program)
    world.note("memcheck: exit status %s; %d error(s) in the project's code, %d in other libraries"
               % (status, ours, sum(theirs.values())))
    for (library, kind), count in sorted(theirs.items()):
        world.note("  %4d %s in %s" % (count, kind, library))
    for text in texts:
        world.note("  project: " + text)
    world.expect(ours == 0, "memcheck: %d error(s) in the project's code" % ours)


CASES = {"memcheck": memcheck}
