#!/usr/bin/python3
"""Measures the two committed tracks the way the show hears them and checks every target of
the soundtrack: format and length, headroom, onsets on the sixteenths, loudness per section,
the handover from the intro, the silent half beats of the refusal bars, a groove that arrives
full, the shape and the chip's top octave, the glitch's landing; the craft: the intro's fade,
the hats on the off-beats and the shuffle before beats 2 and 4, the last hook's lift, the main
track entering at the intro's level, and the filter heard (the tune as sidplayfp plays it with
and without its filter); and, on the main track's voices rendered one by one from
assets/quorel.sid, the kick, the hook on top, the arpeggio's changing hits, the voices'
intervals and the lead's range.

usage: /usr/bin/python3 tests/music/check_tracks.py [--root DIR] [--renderer QUOREL_RENDER] [--report]
  --root DIR       the repository (default: the one holding this script)
  --renderer PATH  quorel-render; with it each voice of the main track is rendered alone (the
                   other two muted in the emulator) and measured too
  --report         print the figures without judging them

Prints one line per figure, with its target where it has one; a figure outside its target is
followed by a FAILED line, listed again at the end, and makes the exit status 1 (2 when a
tool or a file cannot be used). Needs flac, aubioonset, aubiopitch, sidplayfp and numpy.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

import show_facts
from checks import Checks

RATE = 44100
CHANNELS = 2
PEAK_LIMIT_DB = -1.0
GRID_TOLERANCE_MS = 15.0    # an onset this close to a sixteenth counts as on the grid
ON_GRID_SHARE = 0.95        # of the onsets in the heard part

SONGS = os.path.join(show_facts.SOURCE, "tools", "music", "songs")


def song_setting(song, key):
    """A number the song file sets on a line of its own: its tempo, its length in frames."""
    with open(os.path.join(SONGS, song), encoding="utf-8") as f:
        values = [line.split()[1] for line in f if line.split()[:1] == [key] and len(line.split()) == 2]
    if len(values) != 1:
        raise OSError(f"tools/music/songs/{song} has no one line '{key} N'")
    return int(values[0])


# The tempos the show syncs to (src/ShowTiming.hpp) and the lengths the songs give.
INTRO = dict(file="assets/intro.flac", subtune=1, song="intro.song", bpm=int(show_facts.timing("introTempo")),
             frames=song_setting("intro.song", "frames"))
MUSIC = dict(file="assets/music.flac", subtune=2, song="music.song", bpm=int(show_facts.timing("mainTempo")),
             frames=song_setting("music.song", "frames"))
TUNE = "assets/quorel.sid"
HEARD_INTRO_S = show_facts.timing("handoverSeconds")  # the show stops the intro here, starts the main track

# The intro: the word is typed, "Ja." stands from 1.5 s, the word fades from 3.0 to 4.0 s.
INTRO_SECTIONS = [("word", 0.0, 1.5), ("groove", 1.5, 3.0), ("fade", 3.0, 3.86)]
HANDOVER_WINDOW = (3.90, 4.10)   # seconds of the intro around the stop
HANDOVER_PEAK_DB = -40.0

# The main track by beats, as the scenes change.
MUSIC_SECTIONS = [
    ("refusal", 0, 16), ("name", 16, 24), ("rainbow", 24, 28), ("break", 28, 32),
    ("date", 32, 44), ("dominant", 44, 48), ("hello", 48, 52), ("glitch", 52, 53.5),
    ("greetings", 53.5, 56),
]
GROOVE = (16, 48)                # the stretch the glitch must not outshout
LIFT = ("date", 1.0)             # this section stands at least this many LU above the rainbow
BREAK = ("break", 2.0)           # and this one at least this many LU below it
SILENT_HALF_BEATS = [3.5, 7.5, 11.5, 15.5]   # the show draws nothing from here to the bar's end
SILENT_AFTER_S = 0.030
SILENT_PEAK_DB = -50.0
TOP_END_BEATS = (16, 48)
TOP_BAND, PRESENCE_BAND = (16000, 22050), (4000, 8000)
TOP_END_RANGE_DB = (-20.0, -10.0)  # the chip's top octave against its presence band
# The groove arrives full and stays so.
FULL_BEATS = (16, 24)
QUIET_WINDOW_S, QUIET_DB, QUIET_SHARE = 0.010, -45.0, 0.03
SILENCE_BEATS = (16, 52)
DIGITAL_SILENCE_LEVEL = 2           # of 32768: the emulator's dither, no more
DIGITAL_SILENCE_S = 0.020
NAME_LOUDNESS = ("name", -18.5)
# Shape.
HELLO_UNDER_DATE_LU = 0.5
PEAK_TO_LOUDNESS_LU = 15.0
TRUE_PEAK_DBTP = -1.0
LANDING_BEAT = 53.5              # the glitch ends, the greetings' chord begins
LANDING_BEFORE_S, LANDING_AFTER_S = 0.003, 0.001  # where a crush that stops would jump
LANDING_STEP = 300               # largest sample-to-sample change there, of 32768
GREETINGS_HELD_DB = -10.0        # the chord stays within 10 dB of its loudest
GREETINGS_HELD_S = 0.8           # at least this long after beat 53.5
SILENT_END_FRAMES = 441          # the last 10 ms are exactly zero

# The voices rendered alone, from the main track: 1 bells and lead, 2 drums and bass, 3 stabs
# and arpeggios.
LEAD, DRUMS, CHORDS = 1, 2, 3
KICK_BARS, KICK_ROWS = range(4, 7), (0, 7, 8)   # the kick's rows in each groove bar
KICK_S, KICK_LOW_HZ, KICK_LOW_SHARE = 0.150, 150, 0.5
KICK_HEAD_S, KICK_BODY_S, KICK_BODY_DROP_DB = (0.0, 0.020), (0.020, 0.060), 6.0
HOOK_BEATS = [(24, 28), (48, 52)]
HOOK_OVER_LU = 3.0
ARP_BARS, ARP_EVERY_ROWS = range(8, 12), 2      # an arp hit every eighth in bars 8-11
ARP_CORRELATION = 0.95
ARP_BAND = (50, 16000)
MINOR_SECOND_S = 0.100
PITCH_HOP = 256

# The craft of the tune.
# The filter heard: the spectral centre of each half second of the groove with and without the
# chip's filter (sidplayfp -nf), the shift at the median and the 90th percentile.
FILTER_BEATS = (16, 52)
FILTER_WINDOW_S = 0.5
FILTER_SHIFT = (0.08, 0.20)
# With a libsidplayfp other than the one that made the tracks (the main track's COMMENT names
# it) its own filter model is heard: 2.12 shifts the centre 8 % and 19 % where 2.4.2 shifts it
# 9 % and 24 %, so there the filter must still be plainly heard.
FILTER_SHIFT_OTHER_LIBRARY = (0.05, 0.15)
# A top-end figure on the off-beats: a transient above 7 kHz at least 6 dB over the beat's
# median level, on at least 16 of the 32 off-beats of beats 16-48.
TOP_FIGURE_HZ, TOP_FIGURE_DB, TOP_FIGURE_BEATS, TOP_FIGURE_LEAST = 7000, 6.0, (16, 48), 16
TOP_FIGURE_WINDOW_S, TOP_FIGURE_REACH_S = 0.005, (0.010, 0.030)
# The groove breathes: a softer hat on the sixteenth before beats 2 and 4 (rows 7 and 15) of
# the groove's bars (not the break), the same top-end transient on at least half of them.
SHUFFLE_BARS, SHUFFLE_ROWS, SHUFFLE_SHARE = (4, 5, 6, 8, 9, 10, 11), (7, 15), 0.5
# The lead's range over the groove: the 5th to the 95th percentile of the top voice's pitch.
LEAD_RANGE_BEATS, LEAD_RANGE_SEMITONES = (16, 52), 15.0
# The last hook lifts over the date.
LAST_HOOK, LIFT_BEATS, LAST_HOOK_OVER_LU = (48, 52), (32, 44), 1.5
# A real fade in the intro: each 0.2 s from 2.8 to 3.6 s at least 1.5 dB under the one before.
FADE_STEPS_S, FADE_STEP_DB = (2.8, 3.0, 3.2, 3.4, 3.6), 1.5
# The main track enters where the intro left off: its first bars' loudest 400 ms within 3 LU of
# the intro's groove's.
ENTRY_BEATS, ENTRY_WITHIN_LU = (0, 8), 3.0

def decibels(level):
    return 20 * np.log10(max(level, 1e-12))


def decode(path):
    raw = subprocess.run(["flac", "-d", "-c", "-s", "--force-raw-format", "--endian=little", "--sign=signed", path],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<i2").reshape(-1, CHANNELS).astype(np.float64) / 32768.0


def row_start(row, bpm):
    """The first sample of a sixteenth, as the renderer places it."""
    return (2 * row * RATE * 60 + bpm * 4) // (2 * bpm * 4)


def beat_sample(beat, bpm):
    return row_start(round(beat * 4), bpm)


def biquad_response(b, a, frequencies):
    z = np.exp(-2j * np.pi * frequencies / RATE)
    return (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)


def k_weighting(frequencies):
    """The loudness meter's K filter (a high shelf and a high pass), magnitude at each frequency.

    The K-weighting of ITU-R BS.1770. The recommendation gives each stage's coefficients at 48 kHz;
    the corner frequencies (Hz), the shelf's gain (dB) and the Qs here are the ones that yield
    them, turned into coefficients at RATE by the bilinear transform.
    """
    k = np.tan(np.pi * 1681.974450955533 / RATE)
    vh, vb, q = 10 ** (3.999843853973347 / 20), 10 ** (3.999843853973347 / 40), 0.7071752369554196
    a0 = 1 + k / q + k * k
    shelf = biquad_response([(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0],
                            [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0], frequencies)
    k = np.tan(np.pi * 38.13547087602444 / RATE)
    q = 0.5003270373238773
    a0 = 1 + k / q + k * k
    high_pass = biquad_response([1, -2, 1], [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0], frequencies)
    return np.abs(shelf * high_pass)


def k_weighted(x):
    """The whole track through the K filter, zero-phase: loudness needs only its power."""
    spectrum = np.fft.rfft(x, axis=0)
    spectrum *= k_weighting(np.fft.rfftfreq(len(x), 1 / RATE))[:, None]
    return np.fft.irfft(spectrum, n=len(x), axis=0)


def loudness(weighted, start, end):
    """Integrated loudness in LUFS of a stretch, measured as ITU-R BS.1770 does: 400 ms blocks
    every 100 ms, gated at -70 LUFS and at 10 LU below the ungated level."""
    block, hop = int(0.4 * RATE), int(0.1 * RATE)
    part = weighted[start:end]
    if len(part) < block:
        return -70.0
    powers = np.array([(part[i:i + block] ** 2).mean(axis=0).sum() for i in range(0, len(part) - block + 1, hop)])
    lufs = -0.691 + 10 * np.log10(np.maximum(powers, 1e-20))
    kept = powers[lufs > -70]
    if len(kept) == 0:
        return -70.0
    relative = -0.691 + 10 * np.log10(kept.mean()) - 10
    kept = powers[(lufs > -70) & (lufs > relative)]
    return -0.691 + 10 * np.log10(kept.mean())


def band_power(x, low, high):
    spectrum = np.abs(np.fft.rfft(x.sum(axis=1) * np.hanning(len(x)))) ** 2
    frequencies = np.fft.rfftfreq(len(x), 1 / RATE)
    return spectrum[(frequencies >= low) & (frequencies < high)].sum(), spectrum.sum()


def level_held(x, below_db, window_s=0.005):
    """Seconds from the start until the RMS of short windows falls below_db under its loudest
    for good."""
    window = int(window_s * RATE)
    blocks = x[:len(x) // window * window].reshape(-1, window, CHANNELS)
    rms = np.sqrt((blocks ** 2).mean(axis=(1, 2)))
    loud = np.nonzero(rms > rms.max() * 10 ** (below_db / 20))[0]
    return (loud[-1] + 1) * window / RATE if len(loud) else 0.0


def longest_run(flags):
    """Length of the longest run of True."""
    if not flags.any():
        return 0
    edges = np.diff(np.concatenate(([0], flags.astype(np.int8), [0])))
    return int((np.nonzero(edges == -1)[0] - np.nonzero(edges == 1)[0]).max())


def true_peak(x, factor=4):
    """The loudest sample of the track four times oversampled, in dBTP."""
    mono = x[:, 0]
    spectrum = np.fft.rfft(mono)
    up = np.fft.irfft(spectrum, n=len(mono) * factor) * factor
    return decibels(np.abs(up).max())


def unwindowed_low_share(x, low_hz):
    """Share of a stretch's energy below low_hz, by a plain FFT over the whole stretch."""
    spectrum = np.abs(np.fft.rfft(x)) ** 2
    frequencies = np.fft.rfftfreq(len(x), 1 / RATE)
    return spectrum[frequencies < low_hz].sum(), spectrum.sum()


def rms_db(x):
    return decibels(np.sqrt((x ** 2).mean()))


def momentary_max(weighted, start, end):
    """The loudest 400 ms of a stretch, in LUFS (momentary loudness every 100 ms)."""
    block, hop = int(0.4 * RATE), int(0.1 * RATE)
    part = weighted[start:end]
    powers = [(part[i:i + block] ** 2).mean(axis=0).sum() for i in range(0, len(part) - block + 1, hop)]
    return -0.691 + 10 * np.log10(max(max(powers), 1e-20))


def high_band_levels(x, low_hz, window_s):
    """The level above low_hz in dB, in windows of window_s, zero-phase."""
    mono = x.mean(axis=1)
    spectrum = np.fft.rfft(mono)
    spectrum[np.fft.rfftfreq(len(mono), 1 / RATE) < low_hz] = 0
    high = np.fft.irfft(spectrum, n=len(mono))
    window = int(window_s * RATE)
    blocks = high[:len(high) // window * window].reshape(-1, window)
    return 20 * np.log10(np.maximum(np.sqrt((blocks ** 2).mean(axis=1)), 1e-9)), window


def onsets(path):
    out = subprocess.run(["aubioonset", "-i", path, "-T", "samples", "-O", "hfc"],
                         capture_output=True, text=True, check=True).stdout
    return np.array([float(value) for value in out.split()])


class Judge(Checks):
    """The figures of a run, each printed; when judging, a figure with a target is a check,
    named by the track or the render it was measured on."""

    def __init__(self, judging):
        super().__init__("check_tracks")
        self.judging = judging
        self.part = ""

    def measuring(self, part):
        """The figures that follow are of this track or render."""
        self.part = part
        self.note(f"{part}:")

    def figure(self, text, holds=None, target=""):
        if holds is None:
            self.note(f"  {text}")
            return
        self.note(f"  {text}  (target {target})")
        if self.judging:
            self.expect(holds, f"{self.part}: {text}; target {target}")


def check_format(judge, track, x, path):
    tempo = song_setting(track["song"], "tempo")
    judge.figure(f"{track['song']} at {tempo} bpm", tempo == track["bpm"], f"{track['bpm']}, the show's")
    judge.figure(f"{len(x)} frames", len(x) == track["frames"], f"{track['frames']}")
    peak = decibels(np.abs(x).max())
    judge.figure(f"peak {peak:.2f} dBFS", peak <= PEAK_LIMIT_DB, f"at most {PEAK_LIMIT_DB:.0f} dBFS")
    heard = len(x) if track is MUSIC else int(HEARD_INTRO_S * RATE)
    found = onsets(path)
    found = found[found < heard]
    row = RATE * 60.0 / track["bpm"] / 4
    off_ms = np.abs(found - np.round(found / row) * row) / RATE * 1000
    share = np.mean(off_ms < GRID_TOLERANCE_MS) if len(found) else 0.0
    judge.figure(f"onsets in the heard part: {len(found)}, {share * 100:.1f} % on the sixteenths",
                 share >= ON_GRID_SHARE, f"at least {ON_GRID_SHARE * 100:.0f} %")


def check_intro(judge, x):
    weighted = k_weighted(x)
    for name, start, end in INTRO_SECTIONS:
        judge.figure(f"{name} ({start:.2f}-{end:.2f} s): {loudness(weighted, int(start * RATE), int(end * RATE)):.1f} LUFS")
    start, end = (int(t * RATE) for t in HANDOVER_WINDOW)
    peak = decibels(np.abs(x[start:end]).max())
    judge.figure(f"handover window {HANDOVER_WINDOW[0]:.2f}-{HANDOVER_WINDOW[1]:.2f} s: peak {peak:.1f} dBFS",
                 peak <= HANDOVER_PEAK_DB, f"at most {HANDOVER_PEAK_DB:.0f} dBFS")


def check_music(judge, x):
    bpm = MUSIC["bpm"]
    weighted = k_weighted(x)
    levels = {}
    for name, start, end in MUSIC_SECTIONS:
        levels[name] = loudness(weighted, beat_sample(start, bpm), beat_sample(end, bpm))
        judge.figure(f"{name} (beats {start}-{end}): {levels[name]:.1f} LUFS")
    groove = loudness(weighted, beat_sample(GROOVE[0], bpm), beat_sample(GROOVE[1], bpm))
    judge.figure(f"groove (beats {GROOVE[0]}-{GROOVE[1]}): {groove:.1f} LUFS; glitch {levels['glitch'] - groove:+.1f} LU",
                 levels["glitch"] <= groove, "the glitch no louder than the groove")
    lift = levels[LIFT[0]] - levels["rainbow"]
    judge.figure(f"lift: {LIFT[0]} {lift:+.1f} LU against the rainbow", lift >= LIFT[1], f"at least +{LIFT[1]:.0f} LU")
    drop = levels[BREAK[0]] - levels["rainbow"]
    judge.figure(f"break: {BREAK[0]} {drop:+.1f} LU against the rainbow", drop <= -BREAK[1], f"at most -{BREAK[1]:.0f} LU")

    for beat in SILENT_HALF_BEATS:
        start = beat_sample(beat, bpm) + int(SILENT_AFTER_S * RATE)
        peak = decibels(np.abs(x[start:beat_sample(beat + 0.5, bpm)]).max())
        judge.figure(f"silent half beat from {beat} + 30 ms: peak {peak:.1f} dBFS",
                     peak <= SILENT_PEAK_DB, f"at most {SILENT_PEAK_DB:.0f} dBFS")

    part = x[beat_sample(TOP_END_BEATS[0], bpm):beat_sample(TOP_END_BEATS[1], bpm)]
    top, _ = band_power(part, *TOP_BAND)
    presence, _ = band_power(part, *PRESENCE_BAND)
    ratio = 10 * np.log10(top / presence)
    judge.figure(f"top octave (beats {TOP_END_BEATS[0]}-{TOP_END_BEATS[1]}): 16-22 kHz {ratio:+.1f} dB against 4-8 kHz",
                 TOP_END_RANGE_DB[0] <= ratio <= TOP_END_RANGE_DB[1],
                 f"{TOP_END_RANGE_DB[0]:.0f} to {TOP_END_RANGE_DB[1]:.0f} dB")

    start, end = beat_sample(FULL_BEATS[0], bpm), beat_sample(FULL_BEATS[1], bpm)
    window = int(QUIET_WINDOW_S * RATE)
    blocks = x[start:start + (end - start) // window * window, 0].reshape(-1, window)
    quiet = np.mean(20 * np.log10(np.maximum(np.sqrt((blocks ** 2).mean(axis=1)), 1e-12)) < QUIET_DB)
    judge.figure(f"groove full: {quiet * 100:.1f} % of 10 ms windows of beats {FULL_BEATS[0]}-{FULL_BEATS[1]} "
                 f"under {QUIET_DB:.0f} dBFS", quiet <= QUIET_SHARE, f"at most {QUIET_SHARE * 100:.0f} %")
    part = np.abs(x[beat_sample(SILENCE_BEATS[0], bpm):beat_sample(SILENCE_BEATS[1], bpm), 0]) * 32768 <= DIGITAL_SILENCE_LEVEL
    longest = longest_run(part) / RATE
    judge.figure(f"longest digital silence in beats {SILENCE_BEATS[0]}-{SILENCE_BEATS[1]}: {longest * 1000:.0f} ms",
                 longest <= DIGITAL_SILENCE_S, f"at most {DIGITAL_SILENCE_S * 1000:.0f} ms")
    name, floor = NAME_LOUDNESS
    judge.figure(f"{name} section: {levels[name]:.1f} LUFS", levels[name] >= floor, f"at least {floor} LUFS")

    under = levels["date"] - levels["hello"]
    judge.figure(f"hello bar {-under:+.1f} LU against the date", under <= HELLO_UNDER_DATE_LU,
                 f"at most {HELLO_UNDER_DATE_LU} LU under")
    integrated = loudness(weighted, 0, len(x))
    peak = true_peak(x)
    judge.figure(f"true peak {peak:.2f} dBTP", peak <= TRUE_PEAK_DBTP, f"at most {TRUE_PEAK_DBTP:.0f} dBTP")
    judge.figure(f"peak-to-loudness ratio {peak - integrated:.1f} LU (integrated {integrated:.1f} LUFS)",
                 peak - integrated <= PEAK_TO_LOUDNESS_LU, f"at most {PEAK_TO_LOUDNESS_LU:.0f} LU")

    landing = beat_sample(LANDING_BEAT, bpm)
    window = x[landing - int(LANDING_BEFORE_S * RATE):landing + int(LANDING_AFTER_S * RATE)]
    step = np.abs(np.diff(window, axis=0)).max() * 32768
    judge.figure(f"glitch's end at beat {LANDING_BEAT}: largest step {step:.0f} of 32768",
                 step <= LANDING_STEP, f"at most {LANDING_STEP}")
    held = level_held(x[landing:], GREETINGS_HELD_DB)
    judge.figure(f"greetings' chord held within {-GREETINGS_HELD_DB:.0f} dB of its loudest for {held:.2f} s",
                 held >= GREETINGS_HELD_S, f"at least {GREETINGS_HELD_S:.1f} s")
    tail = np.abs(x[-SILENT_END_FRAMES:]).max() * 32768
    judge.figure(f"last 10 ms: loudest sample {tail:.0f}", tail == 0, "0")


def check_top_figure(judge, x):
    bpm = MUSIC["bpm"]
    levels, window = high_band_levels(x, TOP_FIGURE_HZ, TOP_FIGURE_WINDOW_S)
    carried = 0
    for beat in range(*TOP_FIGURE_BEATS):
        median = np.median(levels[beat_sample(beat, bpm) // window:beat_sample(beat + 1, bpm) // window])
        at = beat_sample(beat + 0.5, bpm)
        peak = levels[(at - int(TOP_FIGURE_REACH_S[0] * RATE)) // window:(at + int(TOP_FIGURE_REACH_S[1] * RATE)) // window].max()
        carried += peak >= median + TOP_FIGURE_DB
    count = TOP_FIGURE_BEATS[1] - TOP_FIGURE_BEATS[0]
    judge.figure(f"off-beats of beats {TOP_FIGURE_BEATS[0]}-{TOP_FIGURE_BEATS[1]} with a transient over "
                 f"{TOP_FIGURE_HZ // 1000} kHz {TOP_FIGURE_DB:.0f} dB over the beat's median: {carried} of {count}",
                 carried >= TOP_FIGURE_LEAST, f"at least {TOP_FIGURE_LEAST}")


def check_shuffle(judge, x):
    bpm = MUSIC["bpm"]
    levels, window = high_band_levels(x, TOP_FIGURE_HZ, TOP_FIGURE_WINDOW_S)
    carried = 0
    for bar in SHUFFLE_BARS:
        for row in SHUFFLE_ROWS:
            beat = (16 * bar + row) // 4
            median = np.median(levels[beat_sample(beat, bpm) // window:beat_sample(beat + 1, bpm) // window])
            at = row_start(16 * bar + row, bpm)
            reach = levels[(at - int(TOP_FIGURE_REACH_S[0] * RATE)) // window:(at + int(TOP_FIGURE_REACH_S[1] * RATE)) // window]
            carried += reach.max() >= median + TOP_FIGURE_DB
    count = len(SHUFFLE_BARS) * len(SHUFFLE_ROWS)
    judge.figure(f"shuffle: sixteenths before beats 2 and 4 of the groove's bars with a top-end transient: {carried} "
                 f"of {count}", carried >= SHUFFLE_SHARE * count, f"at least {SHUFFLE_SHARE * count:.0f}")


def check_shape(judge, intro, x):
    bpm = MUSIC["bpm"]
    weighted = k_weighted(x)
    hook = loudness(weighted, beat_sample(LAST_HOOK[0], bpm), beat_sample(LAST_HOOK[1], bpm))
    lift = loudness(weighted, beat_sample(LIFT_BEATS[0], bpm), beat_sample(LIFT_BEATS[1], bpm))
    judge.figure(f"last hook (beats {LAST_HOOK[0]}-{LAST_HOOK[1]}) {hook - lift:+.1f} LU over beats "
                 f"{LIFT_BEATS[0]}-{LIFT_BEATS[1]}", hook - lift >= LAST_HOOK_OVER_LU, f"at least +{LAST_HOOK_OVER_LU} LU")
    groove = INTRO_SECTIONS[1]
    intro_max = momentary_max(k_weighted(intro), int(groove[1] * RATE), int(groove[2] * RATE))
    entry = momentary_max(weighted, beat_sample(ENTRY_BEATS[0], bpm), beat_sample(ENTRY_BEATS[1], bpm))
    judge.figure(f"entry: the main track's beats {ENTRY_BEATS[0]}-{ENTRY_BEATS[1]} at most {entry:.1f} LUFS "
                 f"(momentary), the intro's groove {intro_max:.1f}", abs(entry - intro_max) <= ENTRY_WITHIN_LU,
                 f"within {ENTRY_WITHIN_LU:.0f} LU")


def check_fade(judge, intro):
    steps = [rms_db(intro[int(t * RATE):int((t + 0.2) * RATE)]) for t in FADE_STEPS_S]
    falls = [a - b for a, b in zip(steps, steps[1:])]
    judge.figure("fade, 0.2 s from " + " / ".join(f"{t:.1f}" for t in FADE_STEPS_S) + " s: " +
                 " / ".join(f"{level:.1f}" for level in steps) + " dBFS", min(falls) >= FADE_STEP_DB,
                 f"each at least {FADE_STEP_DB} dB under the one before")


def sidplayfp_render(tune, scratch, name, *options):
    """The main track as sidplayfp plays it with no wait after power-on, mono."""
    out = os.path.join(scratch, name + ".wav")
    subprocess.run(["sidplayfp", "-q", "--delay=0", f"-o{MUSIC['subtune']}", "-t36", "-m", f"-w{out}", *options, tune],
                   capture_output=True, check=True, env=dict(os.environ, HOME=scratch))
    with wave.open(out) as w:
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)


def spectral_centres(x, start, end):
    window = int(FILTER_WINDOW_S * RATE)
    centres = []
    for at in range(start, end - window + 1, window):
        spectrum = np.abs(np.fft.rfft(x[at:at + window] * np.hanning(window)))
        frequencies = np.fft.rfftfreq(window, 1 / RATE)
        centres.append((spectrum * frequencies).sum() / max(spectrum.sum(), 1e-12))
    return np.array(centres)


def library_versions(root):
    """The libsidplayfp installed and the one the main track names as its renderer."""
    installed = subprocess.run(["pkg-config", "--modversion", "libsidplayfp"], capture_output=True,
                               text=True).stdout.strip()
    comment = subprocess.run(["metaflac", "--show-tag=COMMENT", os.path.join(root, "assets/music.flac")],
                             capture_output=True, text=True).stdout
    made = re.search(r"libsidplayfp (\S+)", comment)
    return installed, made.group(1) if made else ""


def check_filter(judge, root, scratch):
    tune = os.path.join(root, TUNE)
    installed, made = library_versions(root)
    least = FILTER_SHIFT if installed == made else FILTER_SHIFT_OTHER_LIBRARY
    filtered = sidplayfp_render(tune, scratch, "filtered")
    bare = sidplayfp_render(tune, scratch, "bare", "-nf")
    begins = int(np.nonzero(np.abs(filtered - filtered[0]) > 200)[0][0])  # the song's first sound
    start, end = (begins + beat_sample(b, MUSIC["bpm"]) for b in FILTER_BEATS)
    shift = np.abs(spectral_centres(filtered, start, end) / spectral_centres(bare, start, end) - 1)
    median, p90 = np.median(shift), np.percentile(shift, 90)
    judge.figure(f"the filter heard over beats {FILTER_BEATS[0]}-{FILTER_BEATS[1]}: spectral centre shifted "
                 f"{median * 100:.0f} % (median), {p90 * 100:.0f} % (90th percentile) against sidplayfp -nf",
                 median >= least[0] and p90 >= least[1],
                 f"at least {least[0] * 100:.0f} % and {least[1] * 100:.0f} %"
                 + ("" if installed == made else f", libsidplayfp {installed} where {made} made the tracks"))


def check_lead_range(judge, lead):
    first, last = (beat_sample(b, MUSIC["bpm"]) // PITCH_HOP for b in LEAD_RANGE_BEATS)
    voiced = lead[first:last]
    voiced = voiced[voiced > 0]
    low, high = np.percentile(voiced, [5, 95]) if len(voiced) else (0, 0)
    judge.figure(f"lead range over beats {LEAD_RANGE_BEATS[0]}-{LEAD_RANGE_BEATS[1]}: {high - low:.1f} semitones "
                 f"(5th-95th percentile, MIDI {low:.1f}-{high:.1f})", high - low >= LEAD_RANGE_SEMITONES,
                 f"at least {LEAD_RANGE_SEMITONES:.0f}")


def render_voices(root, renderer, scratch):
    """The main track with one voice at a time, rendered in parallel processes."""
    def render(voice):
        path = os.path.join(scratch, f"voice{voice}.flac")
        subprocess.run([renderer, os.path.join(root, TUNE), str(MUSIC["subtune"]), str(MUSIC["frames"]), path,
                        "--voice", str(voice), "--any-peak"], capture_output=True, check=True)
        return voice, path
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        return dict(pool.map(render, (LEAD, DRUMS, CHORDS)))


def pitches(path):
    """The voice's pitch as a fractional MIDI note every PITCH_HOP samples; 0 where unvoiced."""
    out = subprocess.run(["aubiopitch", "-i", path, "-u", "midi", "-p", "yinfft", "-H", str(PITCH_HOP),
                          "-l", "0.8", "-s", "-50"], capture_output=True, text=True, check=True).stdout
    values = [line.split() for line in out.splitlines() if line.strip()]
    return np.array([float(v[1]) for v in values if len(v) == 2])


def check_voices(judge, voices):
    bpm = MUSIC["bpm"]
    tracks = {voice: decode(path) for voice, path in voices.items()}

    kick = tracks[DRUMS][:, 0]
    low = total = 0.0
    drops = []
    for bar in KICK_BARS:
        for row in KICK_ROWS:
            start = row_start(16 * bar + row, bpm)
            hit = kick[start:start + int(KICK_S * RATE)]
            part, whole = unwindowed_low_share(hit, KICK_LOW_HZ)
            low, total = low + part, total + whole
            head = hit[int(KICK_HEAD_S[0] * RATE):int(KICK_HEAD_S[1] * RATE)]
            body = hit[int(KICK_BODY_S[0] * RATE):int(KICK_BODY_S[1] * RATE)]
            drops.append(rms_db(head) - rms_db(body))
    judge.figure(f"kick: {low / total * 100:.0f} % of its first 150 ms under {KICK_LOW_HZ} Hz (unwindowed FFT)",
                 low / total >= KICK_LOW_SHARE, f"at least {KICK_LOW_SHARE * 100:.0f} %")
    judge.figure(f"kick: 20-60 ms at most {max(drops):.1f} dB under 0-20 ms", max(drops) <= KICK_BODY_DROP_DB,
                 f"within {KICK_BODY_DROP_DB:.0f} dB")

    weighted = {voice: k_weighted(track) for voice, track in tracks.items()}
    for start, end in HOOK_BEATS:
        level = {voice: loudness(weighted[voice], beat_sample(start, bpm), beat_sample(end, bpm)) for voice in tracks}
        over = min(level[LEAD] - level[voice] for voice in (DRUMS, CHORDS))
        judge.figure(f"hook on top, beats {start}-{end}: lead {level[LEAD]:.1f}, drums and bass {level[DRUMS]:.1f}, "
                     f"chords {level[CHORDS]:.1f} LUFS; {over:+.1f} LU over the loudest other", over >= HOOK_OVER_LU,
                     f"at least {HOOK_OVER_LU:.0f} LU")

    chords = tracks[CHORDS][:, 0]
    spectra = []
    for bar in ARP_BARS:
        for row in range(0, 16, ARP_EVERY_ROWS):
            hit = chords[row_start(16 * bar + row, bpm):row_start(16 * bar + row + ARP_EVERY_ROWS, bpm)]
            spectrum = np.abs(np.fft.rfft(hit * np.hanning(len(hit)), n=8192))
            frequencies = np.fft.rfftfreq(8192, 1 / RATE)
            spectra.append(spectrum[(frequencies >= ARP_BAND[0]) & (frequencies < ARP_BAND[1])])
    correlations = [np.corrcoef(a, b)[0, 1] for a, b in zip(spectra, spectra[1:])]
    judge.figure(f"arp hits in bars {ARP_BARS[0]}-{ARP_BARS[-1]}: successive spectra correlate "
                 f"{min(correlations):.3f} to {max(correlations):.3f}", max(correlations) <= ARP_CORRELATION,
                 f"at most {ARP_CORRELATION}")

    notes = {voice: pitches(path) for voice, path in voices.items()}
    length = min(len(n) for n in notes.values())
    longest = 0.0
    for a, b in ((LEAD, DRUMS), (LEAD, CHORDS), (DRUMS, CHORDS)):
        first, second = np.round(notes[a][:length]), np.round(notes[b][:length])
        rub = (first > 0) & (second > 0) & (np.abs(first - second) % 12 == 1)
        longest = max(longest, longest_run(rub) * PITCH_HOP / RATE)
    judge.figure(f"longest minor second between two voices: {longest * 1000:.0f} ms", longest <= MINOR_SECOND_S,
                 f"at most {MINOR_SECOND_S * 1000:.0f} ms")
    check_lead_range(judge, notes[LEAD])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Measures the committed tracks against the soundtrack's targets.")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(here)), help="the repository")
    parser.add_argument("--renderer", help="quorel-render, to render and measure each voice of the main track alone")
    parser.add_argument("--report", action="store_true", help="print the figures without judging them")
    args = parser.parse_args()
    judge = Judge(not args.report)
    try:
        tracks = {}
        for track, check in ((INTRO, check_intro), (MUSIC, check_music)):
            path = os.path.join(args.root, track["file"])
            judge.measuring(track["file"])
            tracks[track["file"]] = x = decode(path)
            check_format(judge, track, x, path)
            check(judge, x)
        judge.measuring("the craft")
        intro, music = tracks[INTRO["file"]], tracks[MUSIC["file"]]
        check_fade(judge, intro)
        check_top_figure(judge, music)
        check_shuffle(judge, music)
        check_shape(judge, intro, music)
        with tempfile.TemporaryDirectory() as scratch:
            check_filter(judge, args.root, scratch)
        if args.renderer:
            judge.measuring("the main track's voices, each alone")
            with tempfile.TemporaryDirectory() as scratch:
                check_voices(judge, render_voices(args.root, args.renderer, scratch))
    except (OSError, subprocess.CalledProcessError) as fault:
        print(f"check_tracks: {fault}", file=sys.stderr)
        return 2
    return judge.finish() if judge.judging else 0


if __name__ == "__main__":
    sys.exit(main())
