#!/usr/bin/python3
"""Makes the Windows zip a second time, from nothing, and compares it with the first.

usage: check_reproducible.py --first WIN_BUILD --second DIR [--build NATIVE_BUILD]

FIRST is the folder of a finished `make windows`. SECOND is emptied, then `make windows
WIN_BUILD=SECOND` fetches the sources again, builds every library anew, cross-builds the show
and packs the zip there. The two zips and the two OpenAL Soft source archives beside them must
be the same bytes. Where the zips differ, each differing entry is named, and for the
executable and the DLL the PE header fields that differ.
"""
import argparse
import glob
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import time
import zipfile

from checks import Checks  # noqa: E402

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ZIP_PATTERN = "quorel-invitation-*-windows-x64.zip"
SOURCE_PATTERN = "openal-soft_*.orig.tar.gz"
# COFF header fields after "PE\0\0", and the optional header's CheckSum at offset 64 in it.
COFF_FIELDS = [("Machine", 0, "<H"), ("NumberOfSections", 2, "<H"), ("TimeDateStamp", 4, "<I"),
               ("PointerToSymbolTable", 8, "<I"), ("NumberOfSymbols", 12, "<I")]
OPTIONAL_HEADER, CHECKSUM_OFFSET = 20, 64


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def only(folder, pattern):
    found = glob.glob(os.path.join(folder, pattern))
    if len(found) != 1:
        raise SystemExit("check_reproducible: expected one %s in %s, found %d" % (pattern, folder, len(found)))
    return found[0]


def pe_fields(data):
    at = struct.unpack_from("<I", data, 0x3C)[0] + 4
    fields = {name: struct.unpack_from(form, data, at + offset)[0] for name, offset, form in COFF_FIELDS}
    fields["CheckSum"] = struct.unpack_from("<I", data, at + OPTIONAL_HEADER + CHECKSUM_OFFSET)[0]
    return fields


def differences(first_zip, second_zip):
    """One line for each entry that differs, or that only one zip holds."""
    lines = []
    with zipfile.ZipFile(first_zip) as first, zipfile.ZipFile(second_zip) as second:
        first_infos = {info.filename: info for info in first.infolist()}
        second_infos = {info.filename: info for info in second.infolist()}
        for name in sorted(set(first_infos) | set(second_infos)):
            if name not in first_infos or name not in second_infos:
                lines.append("%s: only in the %s zip" % (name, "first" if name in first_infos else "second"))
                continue
            a, b = first_infos[name], second_infos[name]
            data_a, data_b = first.read(a), second.read(b)
            if data_a != data_b:
                line = "%s: contents differ (%d and %d bytes)" % (name, len(data_a), len(data_b))
                if data_a[:2] == b"MZ" and data_b[:2] == b"MZ":
                    fields_a, fields_b = pe_fields(data_a), pe_fields(data_b)
                    changed = ["%s %#x/%#x" % (key, fields_a[key], fields_b[key])
                               for key in fields_a if fields_a[key] != fields_b[key]]
                    line += "; PE header: " + (", ".join(changed) or "the same")
                lines.append(line)
            for field in ("date_time", "external_attr", "create_system", "compress_type"):
                if getattr(a, field) != getattr(b, field):
                    lines.append("%s: %s %s and %s" % (name, field, getattr(a, field), getattr(b, field)))
        if [i.filename for i in first.infolist()] != [i.filename for i in second.infolist()]:
            lines.append("the entries come in a different order")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--first", required=True, help="the WIN_BUILD folder of a finished make windows")
    parser.add_argument("--second", required=True, help="a folder to make the zip again in (emptied)")
    parser.add_argument("--build", default="build", help="the native build folder (default: build)")
    args = parser.parse_args()
    first, second = os.path.abspath(args.first), os.path.abspath(args.second)
    first_zip, first_source = only(first, ZIP_PATTERN), only(first, SOURCE_PATTERN)

    shutil.rmtree(second, ignore_errors=True)
    print("check_reproducible: making the zip again from nothing in %s" % second, flush=True)
    started = time.monotonic()
    subprocess.run(["make", "--no-print-directory", "-C", REPO, "windows", "WIN_BUILD=" + second,
                    "BUILD=" + os.path.abspath(args.build)], check=True)
    print("check_reproducible: the second make windows took %.0f s" % (time.monotonic() - started))
    second_zip, second_source = only(second, ZIP_PATTERN), only(second, SOURCE_PATTERN)

    checks = Checks("check_reproducible")
    for what, a, b in (("zip", first_zip, second_zip), ("OpenAL Soft source", first_source, second_source)):
        same = sha256(a) == sha256(b)
        checks.note("%s %s: %s %s" % ("same" if same else "DIFFERENT", what, sha256(a), os.path.basename(a)))
        checks.expect(same, "the second %s differs: %s %s" % (what, sha256(b), b))
    if sha256(first_zip) != sha256(second_zip):
        for line in differences(first_zip, second_zip):
            checks.note("  " + line)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
