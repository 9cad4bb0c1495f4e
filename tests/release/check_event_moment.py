#!/usr/bin/python3
"""The .nfo (both forms), file_id.diz (the portable archive's, as the build configured it, and
the Windows zip's) and the other texts that name the event's date (the manual page, the
metainfo, the Debian package's description) name the event's opening as the show's constants
give it: the same date, time and zone. The date on screen and the countdown's target are held
to the same constants by the unit tests (ShowTexts.DateOnScreenOpeningAndCountdownAreOneMoment).

usage: check_event_moment.py --build DIR
"""
import argparse
import datetime
import os
import re
import sys

import nfo
import show_facts
from release_checks import Checks

FIELDS = {"VERSION": "1.0", "REQUIREMENTS": "   - a computer", "GLIBC_CEILING": "GLIBC_2.34",
          "GLIBCXX_CEILING": "GLIBCXX_3.4.29", "FILES": "     quorel-invitation",
          "OPENAL_SOURCE": "openal-soft.orig.tar.gz"}
DATE_TEXT = re.compile(r"(\d{4}-\d\d-\d\d) @ (\d\d:\d\d) (\w+)")  # as the title scene types it
NFO_OPENING = re.compile(r"opens online on (\d{4}-\d\d-\d\d) at (\d\d:\d\d) (\w+) \(UTC([+-]\d+)\)")


def moment(date, time, offset_hours):
    zone = datetime.timezone(datetime.timedelta(hours=offset_hours))
    return datetime.datetime.fromisoformat("%sT%s:00" % (date, time)).replace(tzinfo=zone)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    checks = Checks("event moment")
    start = datetime.datetime.fromisoformat(show_facts.constant(show_facts.CONSTANTS, "eventStart"))
    zone = show_facts.constant(show_facts.CONSTANTS, "eventZone")
    offset = start.utcoffset() / datetime.timedelta(hours=1)
    checks.note("the show's constants: %s (%s)" % (start.isoformat(), zone))

    packaging = os.path.join(show_facts.SOURCE, "packaging")
    nfo_template = read(os.path.join(packaging, "portable", "quorel-invitation.nfo.in"))
    windows_parts = read(os.path.join(packaging, "windows", "nfo-windows.txt"))
    configured = os.path.join(args.build, "packaging")
    texts = {
        "the portable archive's file_id.diz": read(os.path.join(configured, "portable", "file_id.diz")),
        "the show's manual page": read(os.path.join(configured, "quorel-invitation.6")),
        "the metainfo": read(os.path.join(configured, "example.quorel.Invitation.metainfo.xml")),
        "the Windows zip's file_id.diz": nfo.file_id_diz(read(os.path.join(packaging, "windows", "file_id.diz.in"))),
        "the Linux .nfo": nfo.render("linux", FIELDS, nfo_template),
        "the Windows .nfo": nfo.render("windows", FIELDS, nfo_template, windows_parts),
    }
    texts["the Debian description (debian/control)"] = read(os.path.join(show_facts.SOURCE, "debian", "control"))
    for name, text in texts.items():
        named_moments = [(date, time, named, offset) for date, time, named in DATE_TEXT.findall(text)]
        named_moments += [(date, time, named, int(hours)) for date, time, named, hours in NFO_OPENING.findall(text)]
        checks.expect(named_moments, "%s names no date of the event" % name)
        for date, time, named, hours in named_moments:
            checks.expect(moment(date, time, hours) == start and named == zone, "%s names %s %s %s, the show %s %s"
                          % (name, date, time, named, start.isoformat(), zone))
    checks.note("checked: " + "; ".join(texts))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
