"""What the release checks share: a record of failed expectations, and PNG pixels read through
ImageMagick (the checks need no imaging module of their own)."""
import subprocess


class Checks:
    """Collects every failed expectation of one check, so one run reports them all."""

    def __init__(self, name):
        self.name = name
        self.problems = []

    def expect(self, condition, message):
        if not condition:
            self.problems.append(message)
            print("FAILED: " + message, flush=True)
        return condition

    def note(self, message):
        print(message, flush=True)

    def finish(self):
        if self.problems:
            print("%s: %d problem(s)" % (self.name, len(self.problems)))
            return 1
        print("%s: passed" % self.name)
        return 0


def png_pixels(path):
    """(width, height, [(r, g, b, a), ...] row by row) of a PNG file."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          stdout=subprocess.PIPE, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    pixels = [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]
    return width, height, pixels
