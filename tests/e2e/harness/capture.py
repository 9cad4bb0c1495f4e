"""The sound the invitation plays, as OpenAL Soft's wave writer records it.

The writer appends each mixed block to the file as it goes, so the file's length is the mixer's
clock: the same clock the show reads through the playing offset. It writes the header's sizes only
when the device closes, so while the show runs the data is read to the end of the file.
"""
import array
import os
import struct
import subprocess
import time

import numpy as np

RATE = 44100                    # frames per second of the capture and of both tracks
CHANNELS = 2
FRAME_BYTES = 2 * CHANNELS      # 16-bit samples
SILENCE = 24                    # largest sample value still counted as silence (the mixer dithers)
PERIOD_FRAMES = 256             # the mixer's block: the offset a sound reports moves in these steps


def alsoft_conf(capture_path):
    """An OpenAL Soft configuration that writes everything it mixes to one wave file."""
    return ("[general]\ndrivers=wave\nfrequency=%d\nchannels=stereo\nsample-type=int16\n"
            "period_size=%d\n[wave]\nfile=%s\n" % (RATE, PERIOD_FRAMES, capture_path))


def wave_layout(path):
    """(byte offset of the first sample, channels, rate) of a 16-bit wave file, or None while its
    header is incomplete or the file is of another kind."""
    try:
        with open(path, "rb") as f:
            head = f.read(4096)
    except OSError:
        return None
    if len(head) < 12 or head[:4] != b"RIFF" or head[8:12] != b"WAVE":
        return None
    channels = rate = bits = None
    at = 12
    while at + 8 <= len(head):
        name, size = head[at:at + 4], struct.unpack_from("<I", head, at + 4)[0]
        if name == b"fmt " and at + 24 <= len(head):
            channels, rate, _, _, bits = struct.unpack_from("<HIIHH", head, at + 10)
        elif name == b"data":
            return (at + 8, channels, rate) if channels and bits == 16 else None
        at += 8 + size + (size & 1)
    return None


def data_offset(path):
    """Byte offset of the first sample of a wave file, or None while its header is incomplete."""
    layout = wave_layout(path)
    return layout[0] if layout else None


def read_mono(path, first, count=None):
    """Frames first .. first + count - 1 of a 16-bit wave file as floats, fewer if it ends sooner
    and all to its end without a count, whatever its header says; the channels summed, so that a
    match does not depend on how the mixer pans a stereo source."""
    offset, channels, _ = wave_layout(path)
    frame_bytes = 2 * channels
    with open(path, "rb") as f:
        f.seek(offset + first * frame_bytes)
        raw = f.read() if count is None else f.read(max(0, count) * frame_bytes)
    frames = np.frombuffer(raw[:len(raw) - len(raw) % frame_bytes], dtype="<i2").reshape(-1, channels)
    return frames.sum(axis=1, dtype=np.float64)


class Capture:
    """One capture file, read while it grows. The show's device recreates the file the prompt's
    device wrote (the prompt plays nothing), so a file that shrinks is read again from its start."""

    def __init__(self, path):
        self.path = path
        self.scanned = 0            # frames already searched for sound
        self.sound_start = None     # first frame louder than silence

    def frames(self):
        offset = data_offset(self.path)
        if offset is None:
            return 0
        return max(0, (os.path.getsize(self.path) - offset) // FRAME_BYTES)

    def samples(self, first, count):
        """Interleaved samples of frames first .. first + count - 1 that are in the file yet."""
        offset = data_offset(self.path)
        if offset is None or count <= 0:
            return array.array("h")
        with open(self.path, "rb") as f:
            f.seek(offset + first * FRAME_BYTES)
            raw = f.read(count * FRAME_BYTES)
        values = array.array("h")
        values.frombytes(raw[:len(raw) - len(raw) % FRAME_BYTES])
        return values

    def find_sound(self):
        """The first frame louder than silence, searching only what is new since the last call."""
        if self.sound_start is not None:
            return self.sound_start
        total = self.frames()
        if total < self.scanned:
            self.scanned = 0
        block = self.samples(self.scanned, total - self.scanned)
        for index, value in enumerate(block):
            if value > SILENCE or value < -SILENCE:
                self.sound_start = self.scanned + index // CHANNELS
                return self.sound_start
        self.scanned += len(block) // CHANNELS
        return None

    def loud_frames(self, first, count):
        """How many frames of the stretch hold more than silence."""
        block = self.samples(first, count)
        return sum(1 for i in range(0, len(block), CHANNELS)
                   if max(abs(block[i]), abs(block[i + 1])) > SILENCE)


class Matcher:
    """Places a stretch of a track in a capture by cross-correlation."""

    SILENT_WINDOW = 1e-3        # below this share of the stretch's energy a window is silence

    def __init__(self, references):
        self.references = references     # track name -> decoded wave file

    def find(self, capture_path, track, start, length, search=None):
        """(capture frame of the track's frame 0, score) for the stretch start .. start + length
        seconds of the track; search limits where the stretch may start, in capture seconds.
        The score is the normalised correlation there (1: the same waveform), to four decimals;
        (0, 0.0) while the capture does not hold the stretch yet."""
        reference = self.references[track]
        layouts = wave_layout(reference), wave_layout(capture_path)
        if None in layouts or layouts[0][2] != layouts[1][2]:
            raise ValueError("%s and %s are not both 16-bit PCM at one rate" % (capture_path, reference))
        rate = layouts[0][2]
        first, count = int(start * rate), int(length * rate)
        stretch = read_mono(reference, first, count)
        if count == 0 or len(stretch) < count:
            raise ValueError("%.3f s from %.3f s on lie outside %s" % (length, start, reference))
        # Only the part of the capture the stretch may lie in is read.
        origin, frames = 0, None
        if search:
            origin = int(max(0.0, search[0]) * rate)
            frames = int(max(0.0, search[1]) * rate) + count - origin
        searched = read_mono(capture_path, origin, frames)
        if len(searched) < count:
            return 0, 0.0

        # One FFT product gives the correlation at every lag; running sums the windows' energy.
        size = 1 << (len(searched) + count - 1).bit_length()
        product = np.fft.rfft(searched, size) * np.conj(np.fft.rfft(stretch, size))
        correlation = np.fft.irfft(product, size)[:len(searched) - count + 1]
        stretch_energy = float(np.dot(stretch, stretch))
        running = np.concatenate(([0.0], np.cumsum(searched * searched)))
        window_energy = running[count:] - running[:-count]
        sounding = window_energy >= self.SILENT_WINDOW * stretch_energy
        scores = np.zeros(len(correlation))
        scores[sounding] = correlation[sounding] / np.sqrt(window_energy[sounding] * stretch_energy)
        lag = int(np.argmax(scores))
        if scores[lag] <= 0:
            return origin - first, 0.0
        return origin + lag - first, round(float(scores[lag]), 4)


def decode_tracks(assets_dir, out_dir):
    """Decodes both tracks to wave files once per build; returns track name -> path."""
    os.makedirs(out_dir, exist_ok=True)
    paths = {}
    for track in ("intro", "music"):
        source = os.path.join(assets_dir, track + ".flac")
        target = os.path.join(out_dir, track + ".wav")
        if not os.path.exists(target) or os.path.getmtime(target) < os.path.getmtime(source):
            partial = target + ".%d.part" % os.getpid()
            subprocess.run(["flac", "-d", "-s", "-f", "-o", partial, source], check=True)
            os.replace(partial, target)
        paths[track] = target
    return paths


def wait_for(condition, timeout, step=0.01):
    """Polls condition until it returns something true; returns that, or None at the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(step)
