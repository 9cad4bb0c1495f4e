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
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))  # the end-to-end harness's matcher

import media  # noqa: E402
from harness.capture import Matcher  # noqa: E402
from media import RATE, FRAME_BYTES  # noqa: E402

SIZE = (320, 180)                  # 16:9: the canvas between bars 40 pixels wide, 0.3 pixels a unit
FPS = 60
HOLD = 1
NOW = "2021-08-13T15:00:00+02:00"  # 86400 s before the event: the countdown reads 86400 - show time
INTRO_HEARD = 4                    # seconds of intro before the word reveal hands over
GREETINGS_BEATS_NUMERATOR = 3210   # 53.5 beats at 102 bpm = 3210 / 102 s of the main track
GREETINGS_BEATS_DENOMINATOR = 102
BLACK = (0, 0, 0, 255)
GREETINGS_BLUE = (0, 8, 47, 255)
# Show times of the stills the exactness case compares with the recording's frames.
STILL_TIMES = ["0.00", "1.20", "3.50", "31.00", "34.80", "36.00", "37.50"]


class Context:
    def __init__(self, args):
        self.capture = os.path.abspath(args.capture)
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

    def run(self, *arguments, env=None, check=True):
        done = subprocess.run([self.capture, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env)
        if check and done.returncode != 0:
            raise AssertionError("quorel-capture %s failed (%d): %s"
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


def check_stereo_track(captured, intro, music, handover_sample):
    """The intro up to the handover's sample, the main track from exactly there, then silence."""
    start = handover_sample * FRAME_BYTES
    assert captured[:start] == intro[:start], "the intro differs before the handover"
    end = start + len(music)
    assert captured[start:end] == music[:len(captured) - start], "the main track differs from the handover on"
    assert captured[end:].count(0) == len(captured[end:]), "not silent after the main track"


# --- the cases ------------------------------------------------------------------------------

def whole_show(context):
    """The fixture: the show recorded at 320 x 180 with a second of the information screen."""
    context.folder("whole-show")
    size = "%dx%d" % SIZE
    done = context.run("--size", size, "--hold", str(HOLD), "--now", NOW, context.show)
    print(done.stderr.decode().strip().splitlines()[-1])
    context.run("--stills", context.stills, "--at", ",".join(STILL_TIMES), "--size", size, "--now", NOW)


def determinism(context):
    second = os.path.join(context.folder("determinism"), "again.mkv")
    context.run("--size", "%dx%d" % SIZE, "--hold", str(HOLD), "--now", NOW, second)
    first_sums, second_sums = media.frame_checksums(context.show), media.frame_checksums(second)
    assert set(first_sums) == {0, 1}, "a video and an audio stream"
    for stream, name in ((0, "video frames"), (1, "audio packets")):
        assert len(first_sums[stream]) == len(second_sums[stream]), "%s: %d against %d" % (
            name, len(first_sums[stream]), len(second_sums[stream]))
        differing = [i for i, (a, b) in enumerate(zip(first_sums[stream], second_sums[stream])) if a != b]
        assert not differing, "%s differ, first at %d" % (name, differing[0])
        print("%d %s: the same MD5s" % (len(first_sums[stream]), name))
    first_audio, second_audio = media.audio_checksum(context.show), media.audio_checksum(second)
    assert first_audio == second_audio, "audio %s against %s" % (first_audio, second_audio)
    print("audio %s in both" % first_audio)
    os.remove(second)


def sync(context):
    handover, frames = predicted_frames(context, FPS, HOLD * FPS)
    written = media.frame_count(context.show)
    print("frames: %d predicted, %d written" % (frames, written))
    assert written == frames

    captured = media.samples(context.show)
    print("audio: %d sample frames, %d for %d video frames" % (len(captured) // FRAME_BYTES,
                                                            first_sample(frames, FPS), frames))
    assert len(captured) // FRAME_BYTES == first_sample(frames, FPS), "audio and video differ in length"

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
    assert offset == expected
    check_stereo_track(captured, media.samples(os.path.join(context.assets, "intro.flac")), music, expected)


def exactness(context):
    frames_at = [int(round(float(t) * FPS)) for t in STILL_TIMES]
    for time_text, number in zip(STILL_TIMES, frames_at):
        name = "%07.2f.png" % float(time_text)
        still = media.picture_rgba(os.path.join(context.stills, name))
        assert media.frame_rgba(context.show, number) == still, "frame %d differs from the still %s" % (
            number, name)
    print("frames %s equal the stills bit for bit" % frames_at)

    handover, frames = predicted_frames(context, FPS, HOLD * FPS)
    switch = handover + -(-GREETINGS_BEATS_NUMERATOR * FPS // GREETINGS_BEATS_DENOMINATOR)
    countdown_moves = 37 * FPS  # the first frame of show second 37, on the information screen
    assert frames - HOLD * FPS < countdown_moves < frames
    wanted = {"first": 0, "word": 72, "fading": handover - 1, "handover": handover,
              "last black": switch, "first blue": switch + 1, "info": countdown_moves - 1,
              "next second": countdown_moves, "last": frames - 1}
    decoded = dict(zip(sorted(wanted.values()), frames_of(context, sorted(wanted.values()))))
    frame = {name: decoded[number] for name, number in wanted.items()}

    assert frame["first"].count(0) == len(frame["first"]) - SIZE[0] * SIZE[1], "the first frame is black"
    word_cells = [(*canvas(100 + 20 * i, 200), 6, 12) for i in range(7)]
    assert all(ink(frame["word"], cell) for cell in word_cells[:6]), "the six letters at 1.2 s"
    assert not ink(frame["word"], word_cells[6]), "nothing after the word"
    assert ink(frame["fading"], (*canvas(100, 200), 40, 12)), "the faded word just before the handover"
    assert not ink(frame["handover"], (*canvas(100, 200), 40, 12)), "no word in the handover frame"
    assert ink(frame["handover"], (*canvas(630, 260), 18, 12)), "the answer in the handover frame"

    for name, colour in (("last black", BLACK), ("first blue", GREETINGS_BLUE)):
        for x, y in ((0, 0), (39, 179), (280, 0), (319, 179), (41, 1), (278, 178)):
            assert pixel(frame[name], x, y) == colour, "%s: %s at (%d, %d)" % (name, pixel(frame[name], x, y), x, y)
    assert not ink(frame["first blue"], (0, 0, 40, 180), GREETINGS_BLUE), "nothing in the left bar"

    # The countdown reads --now plus the frame's show time: it moves at 37.0 s, on line 3 only.
    line3 = (0, canvas(0, 240)[1], SIZE[0], 10)
    changed = [i for i in range(0, len(frame["info"]), 4) if frame["info"][i:i + 4] != frame["next second"][i:i + 4]]
    rows = {i // 4 // SIZE[0] for i in changed}
    assert changed, "the countdown did not move at 37.0 s"
    assert rows <= set(range(line3[1], line3[1] + line3[3])), "rows %s changed" % sorted(rows)
    assert frame["next second"] == frame["last"], "the countdown moved within a second"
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
    context.run("--size", "160x120", "--fps", str(fps), "--hold", "0.5", video)
    handover, frames = predicted_frames(context, fps, hold)
    written = media.frame_count(video)
    captured = media.samples(video)
    print("frames: %d predicted, %d written; audio %d sample frames for %d expected"
          % (frames, written, len(captured) // FRAME_BYTES, first_sample(frames, fps)))
    assert written == frames
    assert len(captured) // FRAME_BYTES == first_sample(frames, fps)
    check_stereo_track(captured, media.samples(os.path.join(context.assets, "intro.flac")),
                       media.samples(os.path.join(context.assets, "music.flac")), first_sample(handover, fps))
    os.remove(video)


def for_upload(context):
    video = os.path.join(context.folder("mp4"), "show.mp4")
    context.run("--size", "160x120", "--fps", "10", "--hold", "0", video)
    found = media.streams(video)
    print(found)
    picture = next(s for s in found if s["codec_type"] == "video")
    sound = next(s for s in found if s["codec_type"] == "audio")
    assert (picture["codec_name"], picture["profile"], picture["pix_fmt"]) == ("h264", "High", "yuv420p")
    assert (sound["codec_name"], sound["sample_rate"], sound["channels"]) == ("aac", "44100", "2")
    with open(video, "rb") as data:
        head = data.read(1 << 16)
    assert 0 <= head.find(b"moov") < (head.find(b"mdat") % len(head)), "the index comes first (+faststart)"
    _, frames = predicted_frames(context, 10, 0)
    assert media.frame_count(video) == frames, "%d frames, %d predicted" % (media.frame_count(video), frames)
    os.remove(video)


def stop_case(signal_number):
    def stop(context):
        folder = context.folder("stop-%d" % signal_number)
        output = os.path.join(folder, "show.mkv")
        partial = output + ".partial"
        program = subprocess.Popen([context.capture, "--size", "640x480", output], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and program.poll() is None:
            if os.path.exists(partial) and os.path.getsize(partial) > 0:  # ffmpeg is writing
                break
            time.sleep(0.05)
        assert program.poll() is None, "the capture ended before it could be stopped"
        program.send_signal(signal_number)
        _, errors = program.communicate(timeout=30)
        print("exit %d: %s" % (program.returncode, errors.decode().strip().splitlines()[-1]))
        assert program.returncode == 128 + signal_number
        assert sorted(os.listdir(folder)) == [], "left behind: %s" % os.listdir(folder)
    return stop


def errors(context):
    folder = context.folder("errors")
    no_ffmpeg = os.path.join(folder, "no-ffmpeg")
    os.makedirs(no_ffmpeg)
    failing = os.path.join(folder, "failing-ffmpeg")
    os.makedirs(failing)
    with open(os.path.join(failing, "ffmpeg"), "w") as stand_in:
        stand_in.write("#!/bin/sh\necho 'a first complaint' >&2\necho 'Conversion failed!' >&2\nexit 1\n")
    os.chmod(os.path.join(failing, "ffmpeg"), stat.S_IRWXU)
    output = os.path.join(folder, "out.mkv")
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
        ([os.path.join(folder, "no", "such", "out.mkv")], None, 1, "cannot write"),
        ([output], {"PATH": no_ffmpeg}, 1, "Debian package ffmpeg"),
        ([output], {"PATH": failing + ":/usr/bin:/bin"}, 1, "Conversion failed!"),
        ([output], {"DISPLAY": None}, 1, "xvfb-run quorel-capture"),
        (["--stills", os.path.join(context.capture, "below-a-file"), "--at", "1"], None, 1, "cannot write"),
    ]
    for arguments, environment, status, words in cases:
        env = dict(os.environ)
        for name, value in (environment or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        done = context.run(*arguments, env=env, check=False)
        message = done.stderr.decode().strip()
        shown = " ".join(arguments) or "(nothing)"
        print("%-60s -> %d: %s" % (shown[-60:], done.returncode, message.splitlines()[-1] if message else ""))
        assert done.returncode == status, "%s: exit %d, not %d" % (shown, done.returncode, status)
        assert words in message, "%s: %r does not say %r" % (shown, message, words)
        assert any(line.startswith("quorel-capture: ") for line in message.splitlines()), message
        leftovers = [name for name in os.listdir(folder) if name.startswith("out.")]
        assert not leftovers, "%s left %s" % (shown, leftovers)


CASES = {
    "whole-show": whole_show,
    "determinism": determinism,
    "sync": sync,
    "exactness": exactness,
    "odd-fps": odd_fps,
    "mp4": for_upload,
    "stop-sigint": stop_case(signal.SIGINT),
    "stop-sigterm": stop_case(signal.SIGTERM),
    "errors": errors,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    for option in ("--capture", "--assets", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    try:
        CASES[args.case](Context(args))
    except AssertionError as problem:
        print("FAILED: %s" % problem)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
