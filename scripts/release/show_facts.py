#!/usr/bin/python3
"""The show's facts as its C++ headers state them, for the scripts, the Makefile and the tests:
the event's opening (src/ShowConstants.hpp) and the show's timing (src/ShowTiming.hpp); and,
for the release, OpenAL Soft's version (packaging/openal-soft.env).

usage: show_facts.py FACT

FACT is one of: event-start, event-date, event-opening, event-unix-time, day-before-event,
web-page, main-tempo, handover-seconds, openal-version, openal-tarball. Each prints one line. Modules read the timing as
show_facts.timing(NAME), NAME as the header has it (mainTempo, handoverSeconds, ...).

The headers are the one home of these facts; this reads them, so that nothing else types them.
Each constant is read from its line `inline constexpr TYPE NAME = VALUE;`.
"""
import datetime
import os
import re
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONSTANTS = os.path.join(SOURCE, "src", "ShowConstants.hpp")
TIMING = os.path.join(SOURCE, "src", "ShowTiming.hpp")
OPENAL = os.path.join(SOURCE, "packaging", "openal-soft.env")
PROGRAM = "show_facts.py"
DAY = datetime.timedelta(days=1)


class Failure(Exception):
    pass


def constant(header, name):
    """The value of `inline constexpr ... NAME = VALUE;` in the header: a string's text, or the
    number as a float."""
    with open(header, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"^inline constexpr [\w:<>, ]+ %s = (.+?);" % re.escape(name), text, re.M)
    if not match:
        raise Failure("%s has no constant %s" % (os.path.relpath(header, SOURCE), name))
    value = match.group(1).strip()
    if value.startswith('"'):
        return value.strip('"')
    return float(value.rstrip("f"))


def event_start():
    """The event's opening as an aware datetime."""
    return datetime.datetime.fromisoformat(constant(CONSTANTS, "eventStart"))


def event_zone():
    return constant(CONSTANTS, "eventZone")


def event_unix_time():
    return int(event_start().timestamp())


def day_before_event():
    """The fixed now of the captures and the tests: the countdown then reads one day."""
    return (event_start() - DAY).isoformat()


def event_date():
    """The date as the title scene types it and file_id.diz gives it."""
    start = event_start()
    return start.strftime("%Y-%m-%d @ %H:%M ") + event_zone()


def event_opening():
    """The opening as the information screen and the .nfo say it."""
    start = event_start()
    minutes = int(start.utcoffset().total_seconds()) // 60
    sign = "+" if minutes >= 0 else "-"
    hours, rest = divmod(abs(minutes), 60)
    utc = "UTC%s%d" % (sign, hours) + (":%02d" % rest if rest else "")
    return start.strftime("%Y-%m-%d at %H:%M ") + "%s (%s)" % (event_zone(), utc)


def web_page():
    return constant(CONSTANTS, "webPageAddress")


def window_title():
    return constant(CONSTANTS, "windowTitle")


def openal(name="OPENAL_VERSION"):
    """A line of packaging/openal-soft.env: OpenAL Soft's version, its Debian version, the sha256
    of its upstream tarball."""
    with open(OPENAL, encoding="ascii") as f:
        values = dict(line.strip().split("=", 1) for line in f if "=" in line and not line.startswith("#"))
    if name not in values:
        raise Failure("packaging/openal-soft.env has no %s" % name)
    return values[name]


def openal_tarball():
    """The name of OpenAL Soft's upstream source tarball, as the release ships it."""
    return "openal-soft_%s.orig.tar.gz" % openal()


def timing(name):
    """A constant of the show's timing: a tempo in beats per minute, the handover in seconds of
    the intro, or a beat of the main track at which the timeline moves on."""
    return constant(TIMING, name)


FACTS = {"event-start": lambda: event_start().isoformat(), "event-date": event_date,
         "event-opening": event_opening, "event-unix-time": event_unix_time,
         "day-before-event": day_before_event, "web-page": web_page,
         "main-tempo": lambda: "%g" % timing("mainTempo"),
         "handover-seconds": lambda: "%g" % timing("handoverSeconds"),
         "openal-version": openal, "openal-tarball": openal_tarball}


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 2
    fact = FACTS.get(sys.argv[1])
    if fact is None:
        print("%s: no fact %r; one of %s" % (PROGRAM, sys.argv[1], ", ".join(FACTS)), file=sys.stderr)
        return 2
    try:
        print(fact())
    except (Failure, OSError, ValueError) as problem:
        print("%s: %s" % (PROGRAM, problem), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
