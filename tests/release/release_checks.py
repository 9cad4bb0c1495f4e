"""What the release checks share: Checks, the harnesses' one record of checks (tests/checks.py),
PNG pixels read through ImageMagick (the checks need no imaging module of their own), and the
copyright notice of LICENSE that every other notice is held to."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from checks import Checks  # noqa: E402

__all__ = ["Checks", "licence_notice", "png_pixels"]


def png_pixels(path):
    """(width, height, [(r, g, b, a), ...] row by row) of a PNG file."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          stdout=subprocess.PIPE, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    pixels = [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]
    return width, height, pixels


def licence_notice(source):
    """"YEAR HOLDERS" from LICENSE's line "Copyright (c) YEAR HOLDERS", None if it has none."""
    with open(os.path.join(source, "LICENSE"), encoding="utf-8") as f:
        found = re.search(r"^Copyright \(c\) (\d{4}) (.+)$", f.read(), re.M)
    return "%s %s" % found.groups() if found else None
