"""Reading what a capture wrote, through ffmpeg and ffprobe: decoded frames, samples, checksums."""
import subprocess
import wave

RATE = 44100     # both tracks
CHANNELS = 2
FRAME_BYTES = 4  # one stereo sample frame of 16-bit samples


def run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True).stdout


def frame_rgba(path, number):
    """Frame `number` (from 0) of the video, decoded to RGBA bytes."""
    return run(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=eq(n\\,%d)" % number,
                "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"])


def frames_rgba(path, first, count, size):
    """`count` frames from frame `first` on, as a list of RGBA byte strings."""
    width, height = size
    raw = run(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=between(n\\,%d\\,%d)" % (first, first + count - 1),
               "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgba", "-"])
    step = width * height * 4
    return [raw[i:i + step] for i in range(0, len(raw), step)]


def picture_rgba(path):
    """A PNG decoded to RGBA bytes."""
    return run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", "-"])


def enlarged(rgba, size, factor):
    """RGBA bytes of a picture with every pixel repeated factor times across and down."""
    import numpy
    width, height = size
    pixels = numpy.frombuffer(rgba, numpy.uint8).reshape(height, width, 4)
    return pixels.repeat(factor, axis=0).repeat(factor, axis=1).tobytes()


def samples(path):
    """The first audio stream (or a FLAC file) decoded to interleaved 16-bit stereo at 44.1 kHz."""
    return run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-ac", str(CHANNELS),
                "-ar", str(RATE), "-"])


def write_wave(path, pcm):
    """16-bit stereo PCM bytes as a WAV file, for the sound matcher."""
    with wave.open(path, "wb") as out:
        out.setnchannels(CHANNELS)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(pcm)


def frame_checksums(path):
    """Per-frame MD5s of every stream, from ffmpeg's framemd5 muxer: {stream index: [md5, ...]}."""
    lines = run(["ffmpeg", "-v", "error", "-i", path, "-map", "0", "-f", "framemd5", "-"])
    streams = {}
    for line in lines.decode().splitlines():
        if line.startswith("#") or not line.strip():
            continue
        fields = [field.strip() for field in line.split(",")]
        streams.setdefault(int(fields[0]), []).append(fields[-1])
    return streams


def audio_checksum(path):
    return run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"]).decode().strip()


def streams(path):
    """ffprobe's view of each stream: a list of {key: value}."""
    out = run(["ffprobe", "-v", "error", "-show_entries",
               "stream=codec_type,codec_name,profile,pix_fmt,width,height,sample_rate,channels,avg_frame_rate",
               "-of", "compact=p=0", path]).decode()
    found = []
    for line in out.splitlines():
        found.append(dict(item.split("=", 1) for item in line.split("|") if "=" in item))
    return found


def frame_count(path):
    return len(frame_checksums(path)[0])
