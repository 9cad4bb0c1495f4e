#!/usr/bin/python3
"""Writes the release's .nfo, the text file a party's file server shows beside an archive, in
its two forms: the Linux portable archive's and the Windows zip's.

usage: nfo.py --form windows --version VERSION --exe PATH [--program NAME=PATH ...]
              [--file NAME ...] [--openal-source NAME] --output PATH [--crlf]

Both forms come from packaging/portable/quorel-invitation.nfo.in. The Windows form puts the
first line of packaging/windows/nfo-windows.txt on top, and each of that file's sections in
place of the section of the same title. A line "[box] TITLE" or "[box] TITLE | RIGHT" becomes
a closed box with the title in it. Every line is at most 79 columns of 7-bit ASCII, so that an
80-column console shows it without wrapping; a text that breaks a rule is not written.

The requirements are what the packing measured: for Linux the newest GLIBC_ and GLIBCXX_
symbol versions of the files (bundle-portable passes them), for Windows the Windows version
the executable's header asks for and the DLLs it imports (read here from --exe).
"""
import argparse
import os
import re
import struct
import sys
import textwrap

import show_facts

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
TEMPLATE = os.path.join(SOURCE, "packaging", "portable", "quorel-invitation.nfo.in")
WINDOWS_PARTS = os.path.join(SOURCE, "packaging", "windows", "nfo-windows.txt")
PROGRAM = "nfo.py"
COLUMNS = 79
BOX_WIDTH = 78                  # " .---...---." from the second column
INDENT = "   "
BOX_LINE = re.compile(r"^\[box\] ([A-Z][A-Z ]*[A-Z])(?: \| (.*))?$")
FIRST_LINE = "[first]"
# GLIBCXX_3.4.N first came with these GCC releases.
GCC_OF_GLIBCXX = {20: "4.9", 21: "5", 22: "6", 23: "7", 24: "7.2", 25: "8", 26: "9", 27: "9.2",
                  28: "9.3", 29: "11", 30: "12", 31: "13", 32: "13.2", 33: "14"}
WINDOWS_NAMES = {(5, 2): "XP x64", (6, 0): "Vista", (6, 1): "7", (6, 2): "8", (6, 3): "8.1",
                 (10, 0): "10"}


class Failure(Exception):
    pass


# ---- boxes and sections ------------------------------------------------------------------

def box(title, right=None):
    inner = BOX_WIDTH - 4           # between "| " and " |"
    text = title if right is None else title + " " * max(1, inner - len(title) - len(right)) + right
    if len(text) > inner:
        raise Failure("the box title %r is wider than %d columns" % (text, inner))
    edge = "-" * (BOX_WIDTH - 2)
    return [" ." + edge + ".", " | " + text.ljust(inner) + " |", " '" + edge + "'"]


def sections(text):
    """The lines before the first box, then {title: [lines from its box line on]}, in order."""
    head, parts, current = [], {}, None
    for line in text.splitlines():
        match = BOX_LINE.match(line)
        if match:
            current = match.group(1)
            if current in parts:
                raise Failure("the section %s comes twice" % current)
            parts[current] = []
        (parts[current] if current else head).append(line)
    return head, parts


def draw_boxes(lines):
    drawn = []
    for line in lines:
        match = BOX_LINE.match(line)
        drawn += box(match.group(1), match.group(2)) if match else [line]
    return drawn


def compose(form, template_text, windows_text=None):
    """The template's lines for the form, boxes still as [box] lines."""
    head, parts = sections(template_text)
    if form == "linux":
        return head + [line for part in parts.values() for line in part]
    lines = [line for line in windows_text.splitlines() if not line.startswith("#")]
    first = []
    if lines and lines[0] == FIRST_LINE:
        end = next((n for n, line in enumerate(lines[1:], 1) if not line.strip()), len(lines))
        first, lines = lines[1:end] + [""], lines[end + 1:]
    own_head, own = sections("\n".join(lines))
    if any(line.strip() for line in own_head):
        raise Failure("nfo-windows.txt has text outside its first line and its sections")
    unknown = sorted(set(own) - set(parts))
    if unknown:
        raise Failure("the .nfo has no section %s to replace" % ", ".join(unknown))
    return first + head + [line for title, part in parts.items()
                           for line in ending_like(own.get(title, part), part)]


def ending_like(section, replaced):
    """A Windows section with the blank line that the section it replaces ends with, so that
    the next box keeps its space above it."""
    if replaced and not replaced[-1].strip() and section and section[-1].strip():
        return section + [""]
    return section


def problems(text):
    """Every way the text breaks the .nfo's rules, by line number."""
    found = []
    lines = text.splitlines()
    for number, line in enumerate(lines, 1):
        if len(line) > COLUMNS:
            found.append("line %d is %d columns, more than %d" % (number, len(line), COLUMNS))
        if not line.isascii():
            found.append("line %d is not 7-bit ASCII" % number)
        if line.rstrip() != line:
            found.append("line %d ends in spaces" % number)
    for number, line in enumerate(lines, 1):
        if line.startswith(" ."):
            middle = lines[number] if number < len(lines) else ""
            bottom = lines[number + 1] if number + 1 < len(lines) else ""
            if not (middle.startswith(" | ") and middle.endswith(" |") and len(middle) == len(line)
                    and bottom.startswith(" '") and bottom.endswith("'") and len(bottom) == len(line)):
                found.append("the box on line %d is not closed" % number)
    leftover = sorted(set(re.findall(r"@[A-Z_]+@", text)))
    if leftover:
        found.append("fields never filled in: " + " ".join(leftover))
    return found


def render(form, fields, template_text, windows_text=None):
    """The .nfo of the form; the event's opening and OpenAL Soft's version are filled in from
    their homes."""
    text = "\n".join(compose(form, template_text, windows_text))
    fields = dict({"EVENT_OPENING": show_facts.event_opening(), "OPENAL_VERSION": show_facts.openal()},
                  **fields)
    for key, value in fields.items():
        text = text.replace("@%s@" % key, value)
    # Boxes last, so that a field in a title is filled in before the title is padded.
    text = "\n".join(draw_boxes(text.splitlines())).rstrip("\n") + "\n"
    found = problems(text)
    if found:
        raise Failure("the %s .nfo breaks its rules: %s" % (form, "; ".join(found)))
    return text


def file_id_diz(template_text):
    """The Windows zip's file_id.diz: its template with the event's date and web page filled in
    from the show's constants (the portable archive's is configured by the build, alike)."""
    text = template_text.replace("@QUOREL_EVENT_DATE@", show_facts.event_date())
    text = text.replace("@QUOREL_WEB_PAGE@", show_facts.web_page())
    leftover = sorted(set(re.findall(r"@[A-Z_]+@", text)))
    if leftover:
        raise Failure("file_id.diz: fields never filled in: " + " ".join(leftover))
    return text


def write(path, text, crlf=False):
    """Written beside its name and renamed, so a failure leaves no partial file."""
    data = (text.replace("\n", "\r\n") if crlf else text).encode("ascii")
    partial = path + ".partial"
    with open(partial, "wb") as f:
        f.write(data)
    os.replace(partial, path)


def render_file(form, fields, path, crlf=False, template=TEMPLATE, windows_parts=WINDOWS_PARTS):
    with open(template, encoding="ascii") as f:
        template_text = f.read()
    windows_text = None
    if form == "windows":
        with open(windows_parts, encoding="ascii") as f:
            windows_text = f.read()
    write(path, render(form, fields, template_text, windows_text), crlf)


# ---- the measured facts --------------------------------------------------------------------

def file_list(programs, others):
    """The programs with their sizes, then the other files by name."""
    lines = ["     %-34s %8.1f KiB" % (name, size / 1024.0) for name, size in programs]
    return "\n".join(lines + ["     " + name for name in sorted(others)])


def wrapped(text, first="   - ", rest="     "):
    return "\n".join(textwrap.wrap(text, COLUMNS, initial_indent=first, subsequent_indent=rest))


def linux_requirements(glibc, glibcxx):
    """The requirement lines for the newest GLIBC_ and GLIBCXX_ versions the files ask for."""
    minor = int(glibcxx.split(".")[-1])
    gcc = GCC_OF_GLIBCXX.get(minor)
    if gcc is None:
        raise Failure("no GCC release known for GLIBCXX_%s" % glibcxx)
    return wrapped("glibc %s or newer and libstdc++ of GCC %s or newer (Ubuntu 22.04, Linux Mint "
                   "21, Debian 12 and later)" % (glibc, gcc))


def pe_facts(path):
    """(Windows version the PE header asks for, [imported DLL names]) of a 64-bit executable."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        if data[:2] != b"MZ":
            raise Failure("%s is no Windows executable" % path)
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise Failure("%s has no PE header" % path)
        sections_count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x20B:
            raise Failure("%s is not a 64-bit executable" % path)
        version = struct.unpack_from("<HH", data, optional + 48)   # subsystem version
        import_rva = struct.unpack_from("<I", data, optional + 112 + 8)[0]
        table = []
        for index in range(sections_count):
            _, size, address, raw_size, raw = struct.unpack_from("<8sIIII", data, optional + optional_size + 40 * index)
            table.append((address, max(size, raw_size), raw))

        def offset(rva):
            for address, size, raw in table:
                if address <= rva < address + size:
                    return raw + rva - address
            raise Failure("%s: address 0x%x lies in no section" % (path, rva))

        dlls = []
        at = offset(import_rva) if import_rva else None
        while at is not None:
            name_rva = struct.unpack_from("<IIIII", data, at)[3]
            if not name_rva:
                break
            start = offset(name_rva)
            dlls.append(data[start:data.index(b"\0", start)].decode("ascii"))
            at += 20
        return version, dlls
    except (struct.error, ValueError, UnicodeDecodeError):
        raise Failure("%s is not a well-formed Windows executable" % path)


def windows_requirements(exe):
    (major, minor), dlls = pe_facts(exe)
    name = WINDOWS_NAMES.get((major, minor), "%d.%d" % (major, minor))
    system = sorted((dll for dll in dlls if dll.lower() != "openal32.dll"), key=str.lower)
    lines = [wrapped("64-bit Windows %s or newer (its header asks for Windows %d.%d)" % (name, major, minor)),
             wrapped("the Windows DLLs it imports: %s" % ", ".join(system))]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(prog=PROGRAM, description=__doc__.split("\n\n")[0],
                                     epilog="\n\n".join(__doc__.split("\n\n")[2:]),
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--form", choices=["windows"], required=True,
                        help="the Linux form is written by bundle-portable, which measures it")
    parser.add_argument("--version", required=True)
    parser.add_argument("--exe", required=True, help="the executable whose header is read")
    parser.add_argument("--program", action="append", default=[], metavar="NAME=PATH",
                        help="a program listed with its size")
    parser.add_argument("--file", action="append", default=[], metavar="NAME",
                        help="another file of the archive, listed by name")
    parser.add_argument("--openal-source", default=show_facts.openal_tarball())
    parser.add_argument("--output", required=True)
    parser.add_argument("--crlf", action="store_true", help="Windows line ends")
    args = parser.parse_args()
    try:
        programs = []
        for item in args.program:
            name, _, path = item.partition("=")
            if not path:
                raise Failure("--program wants NAME=PATH, not %r" % item)
            programs.append((name, os.path.getsize(path)))
        fields = {"VERSION": args.version,
                  "REQUIREMENTS": windows_requirements(args.exe),
                  "FILES": file_list(programs, args.file + [os.path.basename(args.output)]),
                  "OPENAL_SOURCE": args.openal_source}
        render_file("windows", fields, args.output, crlf=args.crlf)
    except (Failure, OSError) as problem:
        print("%s: %s" % (PROGRAM, problem), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
