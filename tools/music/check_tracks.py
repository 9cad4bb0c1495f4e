#!/usr/bin/python3
# Measures the two committed tracks the way the show hears them: peak, clipped samples, offset,
# loudness of the heard part, silence at the end, and how many onsets fall on the sixteenths.
# usage: /usr/bin/python3 tools/music/check_tracks.py   (from the repository root; needs sox,
#        aubioonset and numpy)
import subprocess

import numpy as np

RATE = 44100
GRID_TOLERANCE_MS = 15.0  # an onset this close to a sixteenth counts as on the grid
TRACKS = [  # file, bpm, seconds heard (None: all of it)
    ("assets/intro.flac", 140, 4.0),
    ("assets/music.flac", 102, None),
]


def decibels(level):
    return 20 * np.log10(max(level, 1e-12))


def samples(path):
    raw = subprocess.run(["sox", path, "-t", "s16", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<i2").reshape(-1, 2).astype(np.float64) / 32768.0


def onsets(path):
    out = subprocess.run(["aubioonset", "-i", path, "-T", "samples", "-O", "hfc"],
                         capture_output=True, text=True, check=True).stdout
    return np.array([float(value) for value in out.split()])


for path, bpm, heard in TRACKS:
    x = samples(path)
    part = x if heard is None else x[: int(heard * RATE)]
    row = RATE * 60.0 / bpm / 4
    found = onsets(path)
    if heard is not None:
        found = found[found < heard * RATE]
    off_ms = np.abs(found - np.round(found / row) * row) / RATE * 1000
    print(f"{path}: {len(x)} frames")
    print(f"  peak {decibels(np.abs(x).max()):.2f} dBFS, clipped samples {int((np.abs(x) >= 32767 / 32768).sum())}, "
          f"offset {x.mean(axis=0)[0]:.1e} {x.mean(axis=0)[1]:.1e}")
    print(f"  heard part ({'all' if heard is None else f'first {heard} s'}): RMS {decibels(np.sqrt((part ** 2).mean())):.2f} dBFS, "
          f"peak {decibels(np.abs(part).max()):.2f} dBFS")
    print(f"  last 10 ms: loudest sample {np.abs(x[-441:]).max() * 32768:.0f} of 32768")
    print(f"  onsets in the heard part: {len(found)}, on the sixteenth grid (within {GRID_TOLERANCE_MS:.0f} ms): "
          f"{np.mean(off_ms < GRID_TOLERANCE_MS) * 100:.1f} %")
