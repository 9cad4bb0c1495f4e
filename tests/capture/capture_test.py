#!/usr/bin/python3
"""Cases of quorel-capture, run against the built program under the test X server.

usage: capture_test.py CASE --capture EXE --assets DIR --work DIR
The whole-show case records the show once (and its stills); determinism, sync and exactness read
that recording, so CTest runs it first as their fixture.
"""
import argparse
import os
import shutil
import signal
import stat
import subprocess
import sys
import math
import time
from fractions import Fraction

import media
import show_facts
from checks import Checks, Unfinished
from harness.capture import Matcher
from media import RATE, FRAME_BYTES
from private_display import PrivateDisplay, screen

SIZE = (320, 180)                  # 16:9: the canvas between bars 40 pixels wide, 0.3 pixels a unit
FPS = 60
HOLD = 1
NOW = show_facts.day_before_event()  # the countdown reads 86400 - show time
INTRO_HEARD = int(show_facts.timing("handoverSeconds"))  # seconds of intro before the handover
# Seconds of the main track until the greetings, exactly: the beat at a tempo, as a fraction.
GREETINGS_SECONDS = (Fraction(show_facts.timing("greetingsFromBeat")) * 60
                     / Fraction(show_facts.timing("mainTempo")))
BLACK = (0, 0, 0, 255)
GREETINGS_BLUE = (0, 8, 47, 255)
# Show times of the stills the exactness case compares with the recording's frames.
STILL_TIMES = ["0.00", "1.20", "3.50", "31.00", "34.80", "36.00", "37.50"]
SKIPPED = 77                       # CTest's SKIP_RETURN_CODE for these cases
# The cases that start an X server whatever DISPLAY names: the capture's private one, or a 16-bit
# one. The others draw on the run's display, or on the capture's private one without a display.
OWN_SERVER = {"stop", "helper-killed", "screen-depth", "wrapper-children"}


class Context(Checks):
    """One case's paths and its record of checks."""

    def __init__(self, args):
        super().__init__(args.case)
        self.program = os.path.abspath(args.capture)
        self.assets = os.path.abspath(args.assets)
        self.work = os.path.abspath(args.work)
        self.show_dir = os.path.join(self.work, "whole-show")
        self.show = os.path.join(self.show_dir, "show.mkv")
        self.stills = os.path.join(self.show_dir, "stills")

    def folder(self, name):
        path = os.path.join(self.work, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    def capture(self, *arguments, env=None, check=True, cwd=None, timeout=300):
        done = subprocess.run([self.program, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env, cwd=cwd, timeout=timeout)
        if check and done.returncode != 0:
            raise Unfinished("quorel-capture %s failed (%d): %s"
                             % (" ".join(arguments), done.returncode, done.stderr.decode()))
        return done


def music_sample_frames(context):
    return len(media.samples(os.path.join(context.assets, "music.flac"))) // FRAME_BYTES


def predicted_frames(context, fps, hold_frames):
    """The timeline from the tracks alone: the handover frame, and the frames of the recording."""
    handover = INTRO_HEARD * fps                                   # the first at 4.0 s of intro
    music_frames = -(-music_sample_frames(context) * fps // RATE)  # until the track has played out
    greetings_end = handover + music_frames                        # the frame that finds it stopped
    return handover, greetings_end + 1 + hold_frames


def first_sample(frame, fps):
    return frame * RATE // fps


def pixel(frame, x, y, width=SIZE[0]):
    at = (y * width + x) * 4
    return tuple(frame[at:at + 4])


def ink(frame, area, background=BLACK, width=SIZE[0]):
    """Pixels of the rectangle (x, y, w, h) that differ from the background."""
    left, top, w, h = area
    return sum(pixel(frame, x, y, width) != background for y in range(top, top + h) for x in range(left, left + w))


def canvas(x, y):
    """A canvas position in pixels of the 320 x 180 recording."""
    return int(40 + 0.3 * x), int(0.3 * y)


def check_stereo_track(context, captured, intro, music, handover_sample):
    """The intro up to the handover's sample, the main track from exactly there, then silence."""
    start = handover_sample * FRAME_BYTES
    context.expect(captured[:start] == intro[:start], "the intro differs before the handover")
    end = start + len(music)
    context.expect(captured[start:end] == music[:len(captured) - start], "the main track differs from the handover on")
    context.expect(captured[end:].count(0) == len(captured[end:]), "not silent after the main track")


# --- the cases ------------------------------------------------------------------------------

def whole_show(context):
    """The fixture: the show recorded at 320 x 180 with a second of the information screen."""
    context.folder("whole-show")
    size = "%dx%d" % SIZE
    done = context.capture("--size", size, "--hold", str(HOLD), "--now", NOW, context.show)
    print(done.stderr.decode().strip().splitlines()[-1])
    stills = context.capture("--stills", context.stills, "--at", ",".join(STILL_TIMES), "--size", size, "--now", NOW)
    # The capture's own lines alone: nothing of the libraries it draws and encodes with.
    for run in (done, stills):
        foreign = [line for line in run.stderr.decode().splitlines() if not line.startswith("quorel-capture: ")]
        context.expect(not foreign, "lines on the standard error stream that are not the capture's: %s" % foreign)


def determinism(context):
    second = os.path.join(context.folder("determinism"), "again.mkv")
    context.capture("--size", "%dx%d" % SIZE, "--hold", str(HOLD), "--now", NOW, second)
    first_sums, second_sums = media.frame_checksums(context.show), media.frame_checksums(second)
    context.require(set(first_sums) == {0, 1}, "a video and an audio stream")
    for stream, name in ((0, "video frames"), (1, "audio packets")):
        context.expect(len(first_sums[stream]) == len(second_sums[stream]), "%s: %d against %d" % (
            name, len(first_sums[stream]), len(second_sums[stream])))
        differing = [i for i, (a, b) in enumerate(zip(first_sums[stream], second_sums[stream])) if a != b]
        if context.expect(not differing, "%s differ, first at %d" % (name, (differing or [-1])[0])):
            print("%d %s: the same MD5s" % (len(first_sums[stream]), name))
    first_audio, second_audio = media.audio_checksum(context.show), media.audio_checksum(second)
    if context.expect(first_audio == second_audio, "audio %s against %s" % (first_audio, second_audio)):
        print("audio %s in both" % first_audio)
    os.remove(second)


def sync(context):
    handover, frames = predicted_frames(context, FPS, HOLD * FPS)
    written = media.frame_count(context.show)
    print("frames: %d predicted, %d written" % (frames, written))
    context.expect(written == frames, "%d frames written, %d predicted" % (written, frames))

    captured = media.samples(context.show)
    print("audio: %d sample frames, %d for %d video frames" % (len(captured) // FRAME_BYTES,
                                                            first_sample(frames, FPS), frames))
    context.expect(len(captured) // FRAME_BYTES == first_sample(frames, FPS), "audio and video differ in length")

    # Where the main track lies in the recording, found by correlation with the decoded track.
    music = media.samples(os.path.join(context.assets, "music.flac"))
    folder = context.folder("sync")
    capture_wave, music_wave = os.path.join(folder, "capture.wav"), os.path.join(folder, "music.wav")
    media.write_wave(capture_wave, captured)
    media.write_wave(music_wave, music)
    # Two seconds of the track from its second second, searched for from 3 s to 6 s of recording.
    offset, score = Matcher({"music": music_wave}).find(capture_wave, "music", 1.0, 2.0, (3.0, 6.0))
    expected = first_sample(handover, FPS)
    print("main track found at sample %d (score %s); the handover frame %d starts at sample %d: offset %d"
          % (offset, score, handover, expected, offset - expected))
    context.expect(offset == expected, "the main track at sample %d, not at %d" % (offset, expected))
    check_stereo_track(context, captured, media.samples(os.path.join(context.assets, "intro.flac")), music, expected)


def exactness(context):
    frames_at = [int(round(float(t) * FPS)) for t in STILL_TIMES]
    for time_text, number in zip(STILL_TIMES, frames_at):
        name = "%07.2f.png" % float(time_text)
        still = media.picture_rgba(os.path.join(context.stills, name))
        context.expect(media.frame_rgba(context.show, number) == still, "frame %d differs from the still %s" % (
            number, name))
    print("frames %s equal the stills bit for bit" % frames_at)

    handover, frames = predicted_frames(context, FPS, HOLD * FPS)
    switch = handover + math.ceil(GREETINGS_SECONDS * FPS)
    countdown_moves = 37 * FPS  # the first frame of show second 37, on the information screen
    context.require(frames - HOLD * FPS < countdown_moves < frames,
                    "the countdown's move at frame %d lies outside the held information screen, frames %d to %d"
                    % (countdown_moves, frames - HOLD * FPS, frames))
    wanted = {"first": 0, "word": 72, "fading": handover - 1, "handover": handover,
              "last black": switch, "first blue": switch + 1, "info": countdown_moves - 1,
              "next second": countdown_moves, "last": frames - 1}
    decoded = dict(zip(sorted(wanted.values()), frames_of(context, sorted(wanted.values()))))
    frame = {name: decoded[number] for name, number in wanted.items()}

    context.expect(frame["first"].count(0) == len(frame["first"]) - SIZE[0] * SIZE[1], "the first frame is black")
    word_cells = [(*canvas(100 + 20 * i, 200), 6, 12) for i in range(7)]
    context.expect(all(ink(frame["word"], cell) for cell in word_cells[:6]), "the six letters at 1.2 s")
    context.expect(not ink(frame["word"], word_cells[6]), "nothing after the word")
    context.expect(ink(frame["fading"], (*canvas(100, 200), 40, 12)), "the faded word just before the handover")
    context.expect(not ink(frame["handover"], (*canvas(100, 200), 40, 12)), "no word in the handover frame")
    context.expect(ink(frame["handover"], (*canvas(630, 260), 18, 12)), "the answer in the handover frame")

    for name, colour in (("last black", BLACK), ("first blue", GREETINGS_BLUE)):
        for x, y in ((0, 0), (39, 179), (280, 0), (319, 179), (41, 1), (278, 178)):
            context.expect(pixel(frame[name], x, y) == colour,
                           "%s: %s at (%d, %d)" % (name, pixel(frame[name], x, y), x, y))
    context.expect(not ink(frame["first blue"], (0, 0, 40, 180), GREETINGS_BLUE), "nothing in the left bar")

    # The countdown reads --now plus the frame's show time: it moves at 37.0 s, on line 3 only.
    line3 = (0, canvas(0, 240)[1], SIZE[0], 10)
    changed = [i for i in range(0, len(frame["info"]), 4) if frame["info"][i:i + 4] != frame["next second"][i:i + 4]]
    rows = {i // 4 // SIZE[0] for i in changed}
    context.expect(changed, "the countdown did not move at 37.0 s")
    context.expect(rows <= set(range(line3[1], line3[1] + line3[3])), "rows %s changed" % sorted(rows))
    context.expect(frame["next second"] == frame["last"], "the countdown moved within a second")
    print("first frame black, handover at frame %d, dark blue from frame %d out to the bars, "
          "countdown moves on line 3 at 37.0 s" % (handover, switch + 1))


def frames_of(context, numbers):
    picked = "+".join("eq(n\\,%d)" % n for n in numbers)
    raw = media.run(["ffmpeg", "-v", "error", "-i", context.show, "-vf", "select=" + picked, "-vsync", "0",
                     "-f", "rawvideo", "-pix_fmt", "rgba", "-"])
    step = SIZE[0] * SIZE[1] * 4
    return [raw[i:i + step] for i in range(0, len(raw), step)]


def odd_fps(context):
    """13 fps: a frame is 3392.3 samples, so every frame's first sample is rounded down."""
    fps, hold = 13, 7  # --hold 0.5 at 13 fps is 6.5 frames, rounded to 7
    video = os.path.join(context.folder("odd-fps"), "show.mkv")
    context.capture("--size", "160x120", "--fps", str(fps), "--hold", "0.5", video)
    handover, frames = predicted_frames(context, fps, hold)
    written = media.frame_count(video)
    captured = media.samples(video)
    print("frames: %d predicted, %d written; audio %d sample frames for %d expected"
          % (frames, written, len(captured) // FRAME_BYTES, first_sample(frames, fps)))
    context.expect(written == frames, "%d frames written, %d predicted" % (written, frames))
    context.expect(len(captured) // FRAME_BYTES == first_sample(frames, fps), "%d sample frames, %d expected"
                   % (len(captured) // FRAME_BYTES, first_sample(frames, fps)))
    check_stereo_track(context, captured, media.samples(os.path.join(context.assets, "intro.flac")),
                       media.samples(os.path.join(context.assets, "music.flac")), first_sample(handover, fps))
    os.remove(video)


def for_upload(context):
    video = os.path.join(context.folder("mp4"), "show.mp4")
    context.capture("--size", "160x120", "--fps", "10", "--hold", "0", video)
    found = media.streams(video)
    print(found)
    picture = next(s for s in found if s["codec_type"] == "video")
    sound = next(s for s in found if s["codec_type"] == "audio")
    context.expect((picture["codec_name"], picture["profile"], picture["pix_fmt"]) == ("h264", "High", "yuv420p"),
                   "smooth video: %s, not H.264 High yuv420p" % picture)
    context.expect((sound["codec_name"], sound["sample_rate"], sound["channels"]) == ("aac", "44100", "2"),
                   "sound: %s, not AAC at 44100 Hz in 2 channels" % sound)
    with open(video, "rb") as data:
        head = data.read(1 << 16)
    context.expect(0 <= head.find(b"moov") < (head.find(b"mdat") % len(head)), "the index comes first (+faststart)")
    _, frames = predicted_frames(context, 10, 0)
    context.expect(media.frame_count(video) == frames, "%d frames, %d predicted" % (media.frame_count(video), frames))
    os.remove(video)

    # Exact enlargement keeps every pixel's colour: 4:4:4, not 4:2:0's 2x2 colour blocks.
    context.capture("--size", "1600x1200", "--fps", "2", "--hold", "0", video)
    picture = next(s for s in media.streams(video) if s["codec_type"] == "video")
    print(picture)
    context.expect((picture["profile"], picture["pix_fmt"]) == ("High 4:4:4 Predictive", "yuv444p"),
                   "exact video: %s, not High 4:4:4 Predictive yuv444p" % picture)
    os.remove(video)


def scratch_names(folder):
    return [name for name in os.listdir(folder) if ".partial" in name or name.endswith(".sound")]


def children(pid):
    """{name: pid} of the processes whose parent is pid (ffmpeg, Xvfb)."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                text = stat.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        if int(text[text.rindex(")") + 2:].split()[1]) == pid:
            found[name] = int(entry)
    return found


HELPERS_GONE = 5.0      # real seconds for a helper's children to end after the capture has


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def start_recording(context, folder, *arguments, env=None):
    """A capture on its own private X server, in a session of its own as a terminal would start it,
    once its frames reach ffmpeg: (process, its helpers by name)."""
    output = os.path.join(folder, "show.mkv")
    environment = dict(env or os.environ)
    environment.pop("DISPLAY", None)
    program = subprocess.Popen([context.program, "--size", "640x480", *arguments, output], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=environment, start_new_session=True)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and program.poll() is None:
        partial = [name for name in os.listdir(folder) if name.endswith(".partial")]
        if partial and os.path.getsize(os.path.join(folder, partial[0])) > 0:  # ffmpeg is writing
            break
        time.sleep(0.05)
    if program.poll() is not None:
        raise Unfinished("the capture ended before it could be stopped: %s" % program.stderr.read())
    helpers = children(program.pid)
    context.require({"ffmpeg", "Xvfb"} <= set(helpers), "helpers: %s" % helpers)
    return program, helpers


def check_nothing_left(context, folder, program, helpers, status, words):
    _, errors = program.communicate(timeout=30)
    message = errors.decode().strip().splitlines()
    print("exit %d: %s" % (program.returncode, message[-1] if message else ""))
    context.expect(program.returncode == status, "exit %d, not %d: %s" % (program.returncode, status, message))
    context.expect(words in message[-1], "%r does not say %r" % (message[-1], words))
    context.expect(os.listdir(folder) == [], "left behind: %s" % os.listdir(folder))
    # A helper's own children are no children of the capture's, which cannot wait for them: told
    # to end with their group, they end a moment after it on a busy machine.
    deadline = time.monotonic() + HELPERS_GONE
    left = [name for name, pid in helpers.items() if alive(pid)]
    while left and time.monotonic() < deadline:
        time.sleep(0.05)
        left = [name for name, pid in helpers.items() if alive(pid)]
    context.expect(not left, "still running %.0f s after the capture ended: %s" % (HELPERS_GONE, left))


def stop(context):
    """Ctrl-C on a terminal reaches the whole foreground process group; the other signals the
    capture alone. Either way the capture ends its helpers itself and leaves nothing."""
    cases = [  # signal, sent to the whole group
        (signal.SIGINT, True),
        (signal.SIGTERM, False),
        (signal.SIGHUP, False),
        (signal.SIGQUIT, False),
    ]
    for number, to_group in cases:
        folder = context.folder("stop")
        program, helpers = start_recording(context, folder)
        if to_group:
            os.killpg(program.pid, number)
        else:
            program.send_signal(number)
        print("%s to the %s:" % (signal.Signals(number).name, "process group" if to_group else "capture"), end=" ")
        check_nothing_left(context, folder, program, helpers, 128 + number, "stopped")


def helper_killed(context):
    """The private X server or ffmpeg killed mid-capture: exit 1, one line, nothing left."""
    for helper, words in (("Xvfb", "lost the connection to the X server"), ("ffmpeg", "killed by signal 9")):
        folder = context.folder("helper-killed")
        program, helpers = start_recording(context, folder)
        os.kill(helpers[helper], signal.SIGKILL)
        print("%s killed:" % helper, end=" ")
        check_nothing_left(context, folder, program, helpers, 1, words)


def stand_in_ffmpeg(context):
    """An ffmpeg that never reads, or reads everything and writes nothing: never a hang."""
    folder = context.folder("stand-in")
    cases = [  # the stand-in's script, the words of the capture's last lines
        ("echo 'waiting for nothing' >&2\nexec sleep 600\n", "waiting for nothing"),
        ("exec cat >/dev/null\n", "ffmpeg ended without writing the video"),
    ]
    for script, words in cases:
        bin_dir = os.path.join(folder, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        with open(os.path.join(bin_dir, "ffmpeg"), "w") as stand_in:
            stand_in.write("#!/bin/sh\n" + script)
        os.chmod(os.path.join(bin_dir, "ffmpeg"), stat.S_IRWXU)
        env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"])
        started = time.monotonic()
        done = subprocess.run([context.program, "--size", "160x120", "--fps", "5", "--hold", "0",
                               os.path.join(folder, "out.mkv")], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env, timeout=60)
        message = done.stderr.decode().strip()
        print("%-40r -> %d after %.1f s: %s" % (script.splitlines()[-1], done.returncode, time.monotonic() - started,
                                                message.splitlines()[-1]))
        context.expect(done.returncode == 1 and words in message, message)
        context.expect(sorted(os.listdir(folder)) == ["bin"], "left behind: %s" % os.listdir(folder))
        shutil.rmtree(bin_dir)


def output_names(context):
    """Names ffmpeg would read as a protocol are files like any other; two captures to one name
    (with --force) each work under their own scratch name, and the name ends up holding one of
    them whole."""
    folder = context.folder("output-names")
    short = ["--fps", "2", "--hold", "0"]
    for name in ("pipe:.mkv", "file:f.mkv"):
        context.capture("--size", "160x120", *short, name, cwd=folder)
        found = media.streams(os.path.join(folder, name))
        context.expect([s["codec_type"] for s in found] == ["video", "audio"], "%s: %s" % (name, found))
        print("%s: %s" % (name, found[0]))
        os.remove(os.path.join(folder, name))

    output = os.path.join(folder, "both.mkv")
    sizes = ["160x120", "192x144"]
    runs = [subprocess.Popen([context.program, "--force", "--size", size, *short, output], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE) for size in sizes]
    statuses = [run.wait(timeout=60) for run in runs]
    context.expect(statuses == [0, 0], "two captures to one name: exit %s" % statuses)
    context.require(os.listdir(folder) == ["both.mkv"], "two captures to one name: %s" % os.listdir(folder))
    picture = next(s for s in media.streams(output) if s["codec_type"] == "video")
    size = "%sx%s" % (picture["width"], picture["height"])
    frames = media.frames_rgba(output, 0, 100000, (int(picture["width"]), int(picture["height"])))
    _, expected = predicted_frames(context, 2, 0)
    print("two captures to one name: %s holds the %s one, %d whole frames" % (output, size, len(frames)))
    context.expect(size in sizes and len(frames) == expected,
                   "two captures to one name: %s holds %d frames at %s, not %d at one of %s"
                   % (output, len(frames), size, expected, sizes))


def small_disk(context):
    """Stills and a video on a full or read-only disk: exit 1 with the name and the reason,
    nothing half-written, never a hang."""
    folder = context.folder("small-disk")
    cases = [  # tmpfs options, arguments, words
        ("size=200k", ["--stills", "DIR", "--at", "1,31,34.8,36,40", "--size", "1920x1080"],
         "No space left on device"),
        ("size=3m", ["--size", "640x480", "--hold", "0", "DIR/out.mkv"], "cannot write the soundtrack"),
        ("size=10m", ["--size", "640x480", "--hold", "0", "DIR/out.mkv"], "No space left on device"),
        ("size=1m,ro", ["--stills", "DIR", "--at", "1"], "Read-only file system"),
        ("size=1m,ro", ["DIR/out.mp4"], "Read-only file system"),
    ]
    for options, arguments, words in cases:
        disk = os.path.join(folder, "disk")
        os.makedirs(disk, exist_ok=True)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", disk], stderr=subprocess.PIPE)
        if mounted.returncode != 0:
            print("SKIPPED: cannot mount a tmpfs here (%s)" % mounted.stderr.decode().strip())
            return SKIPPED
        try:
            done = context.capture(*[a.replace("DIR", disk) for a in arguments], check=False, timeout=120)
            message = done.stderr.decode().strip()
            print("%-12s %-50s -> %d: %s" % (options, " ".join(arguments), done.returncode, message.splitlines()[-1]))
            context.expect(done.returncode == 1 and words in message, message)
            left = os.listdir(disk)
            context.expect(not [name for name in left if not name.endswith(".png")], "left behind: %s" % left)
            for name in left:  # pictures written before the disk filled up are whole
                media.picture_rgba(os.path.join(disk, name))
            if "--stills" in arguments and "ro" not in options:
                failed = message.splitlines()[-1]
                context.expect(any(name in failed for name in ("0036.00.png", "0040.00.png")), failed)
        finally:
            subprocess.run(["umount", disk], check=True)


def screen_depth(context):
    """On a 16-bit screen the capture says so in one line and draws on a private 24-bit Xvfb:
    its frames are the same as those drawn on the 24-bit test display."""
    folder = context.folder("screen-depth")
    short = ["--size", "160x120", "--fps", "2", "--hold", "0", "--now", NOW]
    full = os.path.join(folder, "full.mkv")
    context.capture(*short, full, env=dict(os.environ, DISPLAY=os.environ.get("DISPLAY", "")))
    with PrivateDisplay(screen(0, (640, 480), 16)) as server:
        output = os.path.join(folder, "show.mkv")
        done = context.capture(*short, output, env=dict(os.environ, DISPLAY=server.display))
        number = server.display
    lines = done.stderr.decode().strip().splitlines()
    print("16-bit screen %s: %s" % (number, lines[0]))
    context.expect(len(lines) == 2 and "is 16-bit; drawing on a private 24-bit Xvfb" in lines[0],
                   "the capture's lines on a 16-bit screen: %s" % lines)
    shallow, deep = media.frame_checksums(output)[0], media.frame_checksums(full)[0]
    differing = [i for i, (a, b) in enumerate(zip(shallow, deep)) if a != b]
    context.expect(len(shallow) == len(deep) and not differing,
                   "frames from the 16-bit screen differ from the 24-bit ones (%d and %d frames, first "
                   "difference at %s)" % (len(shallow), len(deep), (differing or [None])[0]))


def refused_overwrite(context):
    """An existing OUTPUT stays as it is without --force (exit 1, one line, before any work), and
    a read-only one even with it; --force replaces a writable one."""
    folder = context.folder("refused-overwrite")
    output = os.path.join(folder, "show.mkv")
    short = ["--size", "160x120", "--fps", "2", "--hold", "0"]
    cases = [  # options, the file's mode, exit status, words, whether the file is replaced
        ([], 0o644, 1, "show.mkv exists; --force replaces it", False),
        (["--force"], 0o444, 1, "show.mkv is read-only; it is not replaced", False),
        (["--force"], 0o644, 0, "wrote", True),
    ]
    for options, mode, status, words, replaced in cases:
        with open(output, "w") as f:
            f.write("an earlier file\n")
        os.chmod(output, mode)
        done = context.capture(*options, *short, output, check=False)
        message = done.stderr.decode().strip().splitlines()
        print("%-8s mode %o -> %d: %s" % (" ".join(options), mode, done.returncode, message[-1] if message else ""))
        context.expect(done.returncode == status and words in message[-1], "%s mode %o: exit %d: %s" % (
            options, mode, done.returncode, message))
        with open(output, "rb") as f:
            kept = f.read() == b"an earlier file\n"
        context.expect(kept != replaced, "%s mode %o: the file was %sreplaced"
                       % (options, mode, "not " if kept else ""))
        context.expect(sorted(os.listdir(folder)) == ["show.mkv"], "left behind: %s" % os.listdir(folder))
        os.chmod(output, 0o644)
        os.remove(output)


def long_name(context):
    """A name of 255 bytes, the most a folder here takes, works for a video and for a still,
    though each scratch name is longer than its final name would allow."""
    folder = context.folder("long-name")
    limit = os.pathconf(folder, "PC_NAME_MAX")
    stem = "ó" * ((limit - len(".mkv")) // 2)  # two bytes each: the scratch name is cut between characters
    stem += "x" * (limit - len(".mkv") - len(stem.encode()))
    video = os.path.join(folder, stem + ".mkv")
    context.capture("--size", "160x120", "--fps", "2", "--hold", "0", video)
    still = "s" * (limit - len(".png"))
    context.capture("--stills", folder, "--at", "%s=31" % still, "--size", "160x120")
    names = sorted(os.listdir(folder))
    print("names of %s bytes: %s" % ([len(name.encode()) for name in names], [name[:12] + "..." for name in names]))
    context.expect(names == sorted([stem + ".mkv", still + ".png"]), "the folder holds %s" % names)
    context.expect(media.frame_count(video) == predicted_frames(context, 2, 0)[1], "%s is not whole" % video[:40])


def wrapper_children(context):
    """An ffmpeg that is a wrapper script, running the real one as its own child: a stop ends the
    real one too (the helper's whole process group), and nothing is left."""
    folder = context.folder("wrapper-children")
    bin_dir = os.path.join(context.work, "wrapper-bin")
    shutil.rmtree(bin_dir, ignore_errors=True)
    os.makedirs(bin_dir)
    with open(os.path.join(bin_dir, "ffmpeg"), "w") as wrapper:
        wrapper.write('#!/bin/sh\n"%s" "$@"\n' % shutil.which("ffmpeg"))  # no exec: the real one is a child
    os.chmod(os.path.join(bin_dir, "ffmpeg"), stat.S_IRWXU)
    env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"])
    for number in (signal.SIGTERM, signal.SIGINT):
        program, helpers = start_recording(context, folder, env=env)
        real = children(helpers["ffmpeg"])
        context.require("ffmpeg" in real, "the wrapper's children: %s" % real)
        helpers["the real ffmpeg"] = real["ffmpeg"]
        program.send_signal(number)
        print("%s to the capture, the wrapper's child %d:" % (signal.Signals(number).name, real["ffmpeg"]), end=" ")
        check_nothing_left(context, folder, program, helpers, 128 + number, "stopped")
    shutil.rmtree(bin_dir)


def exact_scale(context):
    """Exact enlargement: the 2400x1800 still is the 800x600 still with every pixel made 3x3, and a
    lossless video's frames are the stills of the same size."""
    folder = context.folder("exact-scale")
    times = ["1.20", "31.00", "34.80", "40.00"]
    fps = 2
    for size in ("800x600", "2400x1800", "1600x1200"):
        context.capture("--stills", os.path.join(folder, size), "--at", ",".join(times + ["prompt"]), "--size", size,
                    "--fps", str(fps), "--now", NOW)
    for name in ["%07.2f.png" % float(t) for t in times] + ["prompt.png"]:
        small = media.picture_rgba(os.path.join(folder, "800x600", name))
        large = media.picture_rgba(os.path.join(folder, "2400x1800", name))
        context.expect(large == media.enlarged(small, (800, 600), 3), "%s at 2400x1800 is not 800x600 made 3x3" % name)
    print("stills at 2400x1800 equal those at 800x600 enlarged 3x: %s" % times)
    video = os.path.join(folder, "show.mkv")
    context.capture("--size", "1600x1200", "--fps", str(fps), "--hold", "0", "--now", NOW, video)
    for t in times[:3]:
        frame = media.frame_rgba(video, int(float(t) * fps))
        context.expect(frame == media.picture_rgba(os.path.join(folder, "1600x1200", "%07.2f.png" % float(t))),
                       "the 1600x1200 exact video's frame at %s differs from its still" % t)
    print("frames of the 1600x1200 exact video equal its stills at %s" % times[:3])


def errors(context):
    folder = context.folder("errors")
    no_ffmpeg = os.path.join(folder, "no-ffmpeg")
    os.makedirs(no_ffmpeg)
    failing = os.path.join(folder, "failing-ffmpeg")
    os.makedirs(failing)
    with open(os.path.join(failing, "ffmpeg"), "w") as stand_in:
        stand_in.write("#!/bin/sh\necho 'a first complaint' >&2\necho 'Conversion failed!' >&2\nexit 1\n")
    os.chmod(os.path.join(failing, "ffmpeg"), stat.S_IRWXU)
    no_xvfb = os.path.join(folder, "no-xvfb")
    os.makedirs(no_xvfb)
    os.symlink(shutil.which("ffmpeg"), os.path.join(no_xvfb, "ffmpeg"))
    output = os.path.join(folder, "out.mkv")
    os.makedirs(os.path.join(folder, "a-folder.mkv"))
    cases = [
        # arguments, environment changes (None: unset), exit status, words of the message
        (["--bogus", output], None, 2, "unknown option --bogus"),
        (["--size", "320", output], None, 2, "not a size"),
        (["--size", "8x8", output], None, 2, "out of range"),
        (["--size", "8000x600", output], None, 2, "out of range"),
        (["--fps", "sixty", output], None, 2, "not a whole number"),
        (["--fps", "0", output], None, 2, "out of range"),
        (["--fps", "241", output], None, 2, "out of range"),
        (["--hold", "-1", output], None, 2, "--hold"),
        (["--now", "yesterday", output], None, 2, "--now"),
        (["--now", "2021-02-30T10:00:00Z", output], None, 2, "--now"),
        ([os.path.join(folder, "out.avi")], None, 2, ".mkv"),
        (["--size", "321x240", os.path.join(folder, "out.mp4")], None, 2, "even"),
        ([], None, 2, "no OUTPUT"),
        (["--at", "1", output], None, 2, "--at belongs to --stills"),
        (["--stills", folder], None, 2, "--at"),
        (["--stills", folder, "--at", "1,x"], None, 2, "'x'"),
        (["--stills", folder, "--at", "1.5,31,1.50"], None, 2, "'1.50' asks a second time for 0001.50.png"),
        ([os.path.join(folder, "no", "such", "out.mkv")], None, 1, "cannot write"),
        ([output], {"PATH": no_ffmpeg}, 1, "Debian package ffmpeg"),
        ([output], {"PATH": failing + ":/usr/bin:/bin"}, 1, "Conversion failed!"),
        ([output], {"DISPLAY": None, "PATH": no_xvfb}, 1, "Debian package xvfb"),
        ([output], {"DISPLAY": ":4321"}, 1, "cannot open the X display \":4321\"; --headless"),
        (["--scale", "exact", "--size", "640x480", output], None, 2, "at least 800x600"),
        ([folder], None, 2, "must end in .mkv"),
        ([os.path.join(folder, "a-folder.mkv")], None, 1, "is a directory"),
        (["--stills", os.path.join(context.program, "below-a-file"), "--at", "1"], None, 1, "cannot write"),
    ]
    for arguments, environment, status, words in cases:
        env = dict(os.environ)
        for name, value in (environment or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        done = context.capture(*arguments, env=env, check=False)
        message = done.stderr.decode().strip()
        shown = " ".join(arguments) or "(nothing)"
        print("%-60s -> %d: %s" % (shown[-60:], done.returncode, message.splitlines()[-1] if message else ""))
        context.expect(done.returncode == status, "%s: exit %d, not %d" % (shown, done.returncode, status))
        context.expect(words in message, "%s: %r does not say %r" % (shown, message, words))
        context.expect(any(line.startswith("quorel-capture: ") for line in message.splitlines()),
                       "%s: no line of %r begins 'quorel-capture: '" % (shown, message))
        leftovers = [name for name in os.listdir(folder) if name.startswith("out.")]
        context.expect(not leftovers, "%s left %s" % (shown, leftovers))


CASES = {
    "whole-show": whole_show,
    "determinism": determinism,
    "sync": sync,
    "exactness": exactness,
    "odd-fps": odd_fps,
    "mp4": for_upload,
    "stop": stop,
    "helper-killed": helper_killed,
    "stand-in-ffmpeg": stand_in_ffmpeg,
    "output-names": output_names,
    "small-disk": small_disk,
    "screen-depth": screen_depth,
    "refused-overwrite": refused_overwrite,
    "long-name": long_name,
    "wrapper-children": wrapper_children,
    "exact-scale": exact_scale,
    "errors": errors,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    for option in ("--capture", "--assets", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    if shutil.which("Xvfb") is None and (args.case in OWN_SERVER or not os.environ.get("DISPLAY")):
        print("SKIPPED: no Xvfb to draw on (apt-get install xvfb)")
        return SKIPPED
    context = Context(args)
    skipped = context.run(CASES[args.case], context) == SKIPPED
    return SKIPPED if skipped and not context.problems else context.finish()


if __name__ == "__main__":
    sys.exit(main())
