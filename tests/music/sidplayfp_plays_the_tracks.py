#!/usr/bin/python3
"""Plays the committed tune through Debian's own sidplayfp, a player we did not write, and
finds the committed tracks in what it plays: after aligning the two, the first seconds of each
subtune correlate with the FLAC of that track at least 0.999 when the player starts the tune at
once, as the renderer does, and at least 0.97 after any other wait (0.95 for every wait where
the installed libsidplayfp is not the one that made the tracks); and the song sounds within
0.2 s of the player's start (of the end of the silence it writes first). And
assets/Songlengths.md5, the tune's entry in the form of the SID collections' song-length
lists, names the file's MD5 and, for each subtune, where its sound ends when sidplayfp plays it
with no wait (within 0.1 s; 0.6 s with another libsidplayfp, at that one's level).

usage: /usr/bin/python3 tests/music/sidplayfp_plays_the_tracks.py [--root DIR]
sidplayfp takes the chip model and the clock from the file's header and plays with its own
defaults; it runs with a HOME of its own, so that no user's settings file changes what it
plays. Left to itself it waits a random number of cycles after power-on before it starts the
tune, while the renderer waits none; the tune must sound the same whatever the wait (the
screen stays on, so the video chip's cycles fall elsewhere in each tick, and the noise
generator starts elsewhere). So each subtune is played with no wait and with waits from a
part of a raster line to most of a frame, fixed so that the test gives the same figures on
every run. The alignment searches the first two seconds.
"""
import argparse
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

from checks import Checks

SECONDS = 8
MAX_LAG_S = 2.0
RATE = 44100
# Cycles the player waits after power-on, and the least correlation after each: the renderer
# waits none.
POWER_ON_DELAYS = {0: 0.999, 37: 0.97, 1000: 0.97, 4000: 0.97, 8191: 0.97, 12345: 0.97, 19000: 0.97}
# With a libsidplayfp other than the one that rendered the tracks (the tracks' COMMENT names
# it), whose emulation has other levels and filter curves, every wait holds this much (2.12
# against 2.4.2: 0.963 to 0.993 from run to run).
OTHER_LIBRARY_CORRELATION = 0.95
FIRST_SOUND_S = 0.2           # from the player's start to the song's first note
SONGLENGTHS = "assets/Songlengths.md5"
LENGTH_TOLERANCE_S = 0.1
# With another libsidplayfp the release tails sink into its emulation's own hum sooner (2.12:
# 0.35 s before the listed end of the intro, 0.44 s before that of the main track).
OTHER_LIBRARY_LENGTH_TOLERANCE_S = 0.6
# Still sounding: -60 dBFS in the tracks, which carry the chip's output 3.5 times as loud as
# sidplayfp plays it.
SOUND_LEVEL = 33 / 3.5
REST_MARGIN = 2
TRACKS = [("assets/intro.flac", 1), ("assets/music.flac", 2)]


def flac_mono(path, frames):
    raw = subprocess.run(["flac", "-d", "-c", "-s", "--force-raw-format", "--endian=little", "--sign=signed", path],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<i2").reshape(-1, 2)[:frames, 0].astype(np.float64)


def wav_mono(path):
    with wave.open(path) as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        return data.reshape(-1, w.getnchannels())[:, 0], w.getframerate()


def without_offset(x, pole=0.999):
    """The signal through the renderer's own high-pass, which takes the chip's steady offset
    away; the comparison is of what is heard."""
    out = np.empty_like(x)
    last_in = x[0] if len(x) else 0.0
    last_out = 0.0
    for i, value in enumerate(x):
        last_out = value - last_in + pole * last_out
        last_in = value
        out[i] = last_out
    return out


def aligned_correlation(played, track):
    """The correlation of `track` with `played` from the lag (up to MAX_LAG_S) where the two
    match best, and the lag. The renderer takes the chip's offset away from the song's first
    tick on, so the player's output gets the same high-pass from the same sample before the
    two are compared; the lag itself is found on both signals without their offsets."""
    a, b = without_offset(played), without_offset(track)
    size = 1 << int(np.ceil(np.log2(len(a) + len(b))))
    cross = np.fft.irfft(np.fft.rfft(a, size) * np.conj(np.fft.rfft(b, size)), size)
    lag = int(np.argmax(np.abs(cross[:int(MAX_LAG_S * RATE)])))
    length = min(len(played) - lag, len(track))
    a, b = without_offset(played[lag:lag + length]), track[:length]
    a, b = a - a.mean(), b - b.mean()
    return float(np.dot(a, b) / np.sqrt(np.dot(a, a) * np.dot(b, b))), lag


def lead_in(samples):
    """Samples of digital silence the player writes before its output starts: sidplayfp 2.12
    writes one second of them, under which the machine already runs (2.4 writes none). The
    song's first sound and the end of its sound are counted from the end of the lead-in."""
    sounding = np.nonzero(samples)[0]
    return int(sounding[0]) if len(sounding) else len(samples)


def sound_end(samples, gain=1.0):
    """Seconds to the last sample that stands out of the output's resting level at the end,
    by SOUND_LEVEL at the tracks' level times gain, the player's level against the tracks',
    and by twice the resting output's own largest swing: sidplayfp 2.12's emulation hums on
    at some -66 dBFS when every voice has died away, above the tracks' -60 dBFS at its level."""
    resting = samples[-RATE // 2:]
    rest = np.median(resting)
    floor = REST_MARGIN * np.max(np.abs(resting - rest))
    loud = np.nonzero(np.abs(samples - rest) > max(SOUND_LEVEL * gain, floor))[0]
    return (loud[-1] + 1) / RATE if len(loud) else 0.0


def check_song_lengths(checks, root, tune, scratch, env, gains, tolerance):
    with open(os.path.join(root, SONGLENGTHS)) as f:
        lines = f.read().splitlines()
    with open(tune, "rb") as f:
        md5 = hashlib.md5(f.read()).hexdigest()
    entries = [line for line in lines if re.match(r"^[0-9a-f]{32}=", line)]
    checks.expect(lines[:1] == ["[Database]"] and len(entries) == 1, f"{SONGLENGTHS} holds a database of one entry")
    if len(entries) != 1:
        return
    key, times = entries[0].split("=")
    checks.expect(key == md5, f"{SONGLENGTHS} names the MD5 {key}, the tune's is {md5}")
    for subtune, time in enumerate(times.split(), start=1):
        minutes, seconds = time.split(":")
        length = int(minutes) * 60 + float(seconds)
        out = os.path.join(scratch, f"length{subtune}.wav")
        subprocess.run(["sidplayfp", "-q", "--delay=0", f"-o{subtune}", f"-t{int(length) + 3}", "-m", f"-w{out}", tune],
                       capture_output=True, check=True, env=env)
        samples = wav_mono(out)[0]
        end = sound_end(without_offset(samples), gains[subtune]) - lead_in(samples) / RATE
        heard = f"subtune {subtune}: song length {time}, sidplayfp's sound ends at {end:.3f} s"
        checks.note(f"  {heard}")
        checks.expect(abs(end - length) <= tolerance, f"{heard}; target within {tolerance} s")


def library_versions(root):
    """The libsidplayfp installed and the one the main track names as its renderer."""
    installed = subprocess.run(["pkg-config", "--modversion", "libsidplayfp"], capture_output=True, text=True).stdout.strip()
    comment = subprocess.run(["metaflac", "--show-tag=COMMENT", os.path.join(root, TRACKS[1][0])],
                             capture_output=True, text=True).stdout
    made = re.search(r"libsidplayfp (\S+)", comment)
    return installed, made.group(1) if made else ""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Finds the committed tracks in what sidplayfp plays of the tune.")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(here)), help="the repository")
    args = parser.parse_args()
    tune = os.path.join(args.root, "assets/quorel.sid")
    checks = Checks("sidplayfp_plays_the_tracks")
    installed, made = library_versions(args.root)
    same_library = installed == made
    checks.note(f"libsidplayfp {installed or '(unknown)'} installed, the tracks made with {made or '(unknown)'}")
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, HOME=scratch, XDG_CONFIG_HOME=os.path.join(scratch, ".config"))
        gains = {}
        for track, subtune in TRACKS:
            reference = flac_mono(os.path.join(args.root, track), SECONDS * RATE)
            for delay, least in POWER_ON_DELAYS.items():
                least = least if same_library else min(least, OTHER_LIBRARY_CORRELATION)
                out = os.path.join(scratch, f"subtune{subtune}-delay{delay}.wav")
                played = subprocess.run(["sidplayfp", "-q", f"--delay={delay}", f"-o{subtune}", f"-t{SECONDS + 2}",
                                         "-m", f"-w{out}", tune], capture_output=True, text=True, env=env)
                if played.returncode != 0 or not os.path.exists(out):
                    print(f"sidplayfp_plays_the_tracks: sidplayfp failed on subtune {subtune}: {played.stderr.strip()}",
                          file=sys.stderr)
                    return 2
                samples, rate = wav_mono(out)
                if rate != RATE:
                    print(f"sidplayfp_plays_the_tracks: sidplayfp wrote {rate} Hz, not {RATE}", file=sys.stderr)
                    return 2
                correlation, lag = aligned_correlation(samples, reference)
                silent = lead_in(samples)
                heard = (f"subtune {subtune} after a {delay}-cycle power-on delay against {track}: correlation "
                         f"{correlation:.4f} after {lag / RATE * 1000:.1f} ms"
                         + (f", {silent / RATE * 1000:.1f} ms of it the player's lead-in" if silent else ""))
                checks.note(f"  {heard}")
                checks.expect(correlation >= least, f"{heard}; target at least {least}")
                checks.expect((lag - silent) / RATE <= FIRST_SOUND_S,
                              f"{heard}; the song must sound within {FIRST_SOUND_S} s")
                if delay == 0:
                    length = min(len(samples) - lag, len(reference))
                    gains[subtune] = (np.std(without_offset(samples[lag:lag + length]))
                                      / np.std(reference[:length]) * 3.5)
        checks.note("sidplayfp's level against the tracks' (3.5 times sidplayfp's with the library that made them): "
                    + ", ".join(f"subtune {s} {20 * np.log10(g):+.2f} dB" for s, g in gains.items()))
        check_song_lengths(checks, args.root, tune, scratch, env, gains,
                           LENGTH_TOLERANCE_S if same_library else OTHER_LIBRARY_LENGTH_TOLERANCE_S)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
