#!/usr/bin/python3
"""The .nfo's rules, for both of its forms, in one place: the Linux archive's and the Windows
zip's .nfo rendered from the release's own template keep to 79 columns of ASCII with closed
boxes, state the requirements that were measured, carry the licence section and name the
OpenAL Soft source; the Windows form starts with the line that says to extract first, has its
own sections and CRLF line ends when asked; and each broken rule stops the writing with a
message and no file.

usage: check_nfo.py --source DIR
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile

import nfo
import show_facts
from release_checks import Checks

FIELDS = {"VERSION": "9.8.7", "GLIBC_CEILING": "GLIBC_2.34 (needed by quorel-invitation)",
          "GLIBCXX_CEILING": "GLIBCXX_3.4.29 (needed by libsfml-audio.so.2.5)",
          "FILES": "     quorel-invitation                    3809.7 KiB\n     file_id.diz",
          "OPENAL_SOURCE": show_facts.openal_tarball()}
TEMPLATE = "[box] HEAD | version @VERSION@\n\n   @TEXT@\n\n[box] OTHER\n\n   text\n"


def pe_fixture(path, subsystem=(6, 0), dlls=("KERNEL32.dll", "OPENGL32.dll", "OpenAL32.dll"), magic=0x20B):
    """A minimal 64-bit Windows executable: headers, one section holding its import table."""
    header_size, section_rva, optional_size = 0x200, 0x1000, 240
    names = b""
    name_offsets = []
    table_size = 20 * (len(dlls) + 1)
    for dll in dlls:
        name_offsets.append(table_size + len(names))
        names += dll.encode("ascii") + b"\0"
    section = b"".join(struct.pack("<IIIII", 0, 0, 0, section_rva + offset, 0) for offset in name_offsets)
    section += b"\0" * 20 + names
    section += b"\0" * (-len(section) % 0x200)
    data = bytearray(header_size)
    data[0:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, 0x40)
    data[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", data, 0x44, 0x8664, 1, 0, 0, 0, optional_size, 0x22)
    optional = 0x44 + 20
    struct.pack_into("<H", data, optional, magic)
    struct.pack_into("<HH", data, optional + 48, *subsystem)
    struct.pack_into("<II", data, optional + 112 + 8, section_rva, table_size)
    struct.pack_into("<8sIIII", data, optional + optional_size, b".idata", len(section), section_rva,
                     len(section), header_size)
    with open(path, "wb") as f:
        f.write(bytes(data) + section)
    return path


def rendered_forms(checks, exe, scratch):
    """Both forms from the release's own template: {form: text}."""
    linux_fields = dict(FIELDS, REQUIREMENTS=nfo.linux_requirements("2.34", "3.4.29"))
    windows_fields = dict(FIELDS, REQUIREMENTS=nfo.windows_requirements(exe))
    forms = {}
    for form, fields in (("linux", linux_fields), ("windows", windows_fields)):
        target = os.path.join(scratch, form + ".nfo")
        try:
            nfo.render_file(form, fields, target)
        except nfo.Failure as problem:
            checks.expect(False, "%s form: %s" % (form, problem))
            continue
        with open(target, encoding="ascii") as f:
            forms[form] = f.read()
    return forms


def check_shared_rules(checks, forms):
    """What both forms keep to: 79 columns, closed boxes with space above, the version, the
    licences, the OpenAL Soft source."""
    for form, text in forms.items():
        lines = text.splitlines()
        checks.expect(max(len(line) for line in lines) <= 79, "%s form: a line is wider than 79" % form)
        boxes = [n for n, line in enumerate(lines) if line.startswith(" .-")]
        checks.expect(len(boxes) >= 5 and all(lines[n + 1].endswith(" |") and lines[n + 2].startswith(" '")
                                              and len({len(lines[n]), len(lines[n + 1]), len(lines[n + 2])}) == 1
                                              for n in boxes),
                      "%s form: its section boxes are not all closed" % form)
        checks.expect(all(not lines[n - 1].strip() for n in boxes),
                      "%s form: a section box comes without a blank line above it" % form)
        checks.expect("version 9.8.7 |" in text, "%s form: the version is not in the title box" % form)
        checks.expect("LICENCES" in text and "CC BY 4.0" in text and "LICENSES/" in text,
                      "%s form: no licence section" % form)
        checks.expect(show_facts.openal_tarball() in text, "%s form: the OpenAL source is not named" % form)


def check_each_form(checks, forms):
    """The measured requirements of each, and the Windows form's own parts."""
    linux, windows = forms.get("linux", ""), forms.get("windows", "")
    checks.expect("glibc 2.34 or newer and libstdc++ of GCC 11 or newer" in linux,
                  "the Linux requirements do not state the measured GLIBC_2.34 and GLIBCXX_3.4.29")
    checks.expect(windows.splitlines()[0].strip().startswith("EXTRACT ALL FILES FIRST") if windows else False,
                  "the Windows form does not start by saying to extract all files")
    checks.expect("Windows Vista or newer (its header asks for Windows 6.0)" in windows
                  and "KERNEL32.dll, OPENGL32.dll" in windows and "imports: KERNEL32.dll, OPENGL32.dll\n" in windows,
                  "the Windows requirements do not state the header's version and the imported DLLs")
    checks.expect("quorel-invitation.exe" in windows and "./quorel-invitation" not in windows
                  and "Linux on x86-64" not in windows, "the Windows form keeps Linux sections")
    checks.expect(windows.count("CREDITS") == 1 and "Tesselmop" in windows,
                  "the Windows form lost the shared sections")


def check_command(checks, script, exe, scratch):
    """The command pack-zip runs: CRLF line ends, the header read from the executable."""
    output = os.path.join(scratch, "zip.nfo")
    ran = subprocess.run(["/usr/bin/python3", script, "--form", "windows", "--version", "9.8.7", "--exe", exe,
                          "--program", "quorel-invitation.exe=" + exe, "--file", "OpenAL32.dll",
                          "--output", output, "--crlf"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if checks.expect(ran.returncode == 0 and os.path.isfile(output), "nfo.py --form windows failed:\n" + ran.stdout):
        with open(output, "rb") as f:
            data = f.read()
        checks.expect(data.count(b"\n") == data.count(b"\r\n") > 0, "nfo.py --crlf left bare LF line ends")
        checks.expect(b"OpenAL32.dll" in data and b"zip.nfo" in data, "nfo.py's file list lacks its files")


def check_broken_rules(checks, script, scratch):
    """Each broken rule stops the writing; through the command a failure leaves no file."""
    wide = "x" * 77
    cases = [
        ("a line of 80 columns", TEMPLATE, {"TEXT": wide}, None, r"line \d+ is 80 columns"),
        ("a title wider than its box", TEMPLATE.replace("HEAD", "H" * 70), {"TEXT": "t"}, None, r"wider than"),
        ("a field left unfilled", TEMPLATE, {}, None, r"never filled in: @TEXT@"),
        ("text that is not ASCII", TEMPLATE, {"TEXT": "Qu\u00f3rel"}, None, r"not 7-bit ASCII"),
        ("a Windows section the template lacks", TEMPLATE, {"TEXT": "t"}, "[box] ELSEWHERE\n\n   t\n",
         r"no section ELSEWHERE"),
    ]
    for label, template, fields, windows_parts, message in cases:
        fields = dict(FIELDS, **fields)
        try:
            nfo.render("windows" if windows_parts else "linux", fields, template, windows_parts)
            checks.expect(False, "%s: written anyway" % label)
        except nfo.Failure as problem:
            checks.expect(re.search(message, str(problem)), "%s: message %r lacks %r" % (label, str(problem), message))
    bad = pe_fixture(os.path.join(scratch, "thirty-two.exe"), magic=0x10B)
    output = os.path.join(scratch, "never.nfo")
    ran = subprocess.run(["/usr/bin/python3", script, "--form", "windows", "--version", "9.8.7", "--exe", bad,
                          "--output", output], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    checks.expect(ran.returncode == 1 and "not a 64-bit executable" in ran.stdout and len(ran.stdout.splitlines()) == 1,
                  "a 32-bit executable: status %d, %r" % (ran.returncode, ran.stdout))
    checks.expect(not os.path.exists(output) and not os.path.exists(output + ".partial"),
                  "a failed nfo.py left a file behind")
    with open(os.path.join(scratch, "text.exe"), "w") as f:
        f.write("not a program")
    try:
        nfo.pe_facts(os.path.join(scratch, "text.exe"))
        checks.expect(False, "a text file was read as an executable")
    except nfo.Failure as problem:
        checks.expect("no Windows executable" in str(problem), "a text file: %s" % problem)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    checks = Checks("nfo")
    script = os.path.join(args.source, "scripts", "release", "nfo.py")
    with tempfile.TemporaryDirectory(prefix="quorel-nfo-") as scratch:
        exe = pe_fixture(os.path.join(scratch, "quorel-invitation.exe"))
        forms = rendered_forms(checks, exe, scratch)
        check_shared_rules(checks, forms)
        check_each_form(checks, forms)
        check_command(checks, script, exe, scratch)
        check_broken_rules(checks, script, scratch)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
