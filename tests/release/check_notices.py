#!/usr/bin/python3
"""One copyright notice everywhere the release states one: the year and the holders of LICENSE
in the Debian copyright file's paragraphs, the font's copyright name and both tracks' COPYRIGHT
tags. (The Windows executable's version resource is held to it by the zip's own check.)

usage: check_notices.py --source DIR
"""
import argparse
import os
import re
import subprocess
import sys

from fontTools.ttLib import TTFont

from release_checks import Checks, licence_notice

TRACKS = ("intro.flac", "music.flac")
FONT_COPYRIGHT_NAME = 0  # the name table's record for the copyright notice


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def flac_tag(path, name):
    """The values of a FLAC file's Vorbis comment NAME, as metaflac reads them."""
    out = subprocess.run(["metaflac", "--show-tag=" + name, path], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    return [line.split("=", 1)[1] for line in out.splitlines() if "=" in line]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    checks = Checks("notices")

    def run():
        notice = licence_notice(args.source)
        checks.require(notice, "LICENSE has no line 'Copyright (c) YEAR HOLDERS'")
        checks.note("LICENSE's notice: %s" % notice)

        stated = re.findall(r"^Copyright: (.+)$", read(os.path.join(args.source, "debian", "copyright")), re.M)
        checks.expect(stated, "the Debian copyright file states no Copyright field")
        for line in stated:
            checks.expect(line == notice, "the Debian copyright file says %r, not %r" % (line, notice))

        font = TTFont(os.path.join(args.source, "assets", "font.ttf"))
        names = [record.toUnicode() for record in font["name"].names if record.nameID == FONT_COPYRIGHT_NAME]
        checks.expect(names, "the font has no copyright name")
        for name in names:
            checks.expect(("Copyright (c) " + notice) in name, "the font's copyright name says %r" % name)

        for track in TRACKS:
            tags = flac_tag(os.path.join(args.source, "assets", track), "COPYRIGHT")
            checks.expect(tags == [notice], "%s: COPYRIGHT %r, not %r" % (track, tags, notice))

    checks.run(run)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
