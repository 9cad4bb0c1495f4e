#!/usr/bin/python3
"""The Windows zip as a user and a distributor see it, before Wine runs it: one folder of
sorted entries, each dated by the last commit with mode 644; every text file with Windows line
ends; README.txt saying to extract first; the licence folder, with the show's own LICENSE where
the source tree has one; the executable's resources as wrestool lists them (version, manifest,
an icon with a 24 pixel image) and the fixed PE time stamps. Then the packing again with one
library's licence texts taken away: it must fail, naming that library, and leave no zip.

usage: check_zip.py --zip ZIP --build SHOW_DIR --deps DEPS_DIR --source DIR
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "release"))
from release_checks import Checks  # noqa: E402

EXECUTABLE = "quorel-invitation.exe"
DLL = "OpenAL32.dll"
TEXT_KINDS = (".txt", ".diz", ".nfo")
BINARY_KINDS = (".exe", ".dll", ".png", ".sid")
REGULAR_644 = 0o100644
RT_ICON_GROUP, RT_VERSION, RT_MANIFEST = 14, 16, 24
EXTRACT_FIRST = "EXTRACT ALL FILES BEFORE STARTING"
# A library whose texts the check takes away, and what must be in the zip for each library.
WITHHELD = "freetype"
LICENCES = ["sfml", "flac", "libogg", "libvorbis", "freetype", "openal-soft", "gcc-runtime",
            "mingw-w64-runtime"]


def last_commit(source):
    return int(subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"], check=True,
                              capture_output=True, text=True).stdout)


def pe_time_stamp(data):
    header = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<I", data, header + 8)[0]


def icon_sides(group):
    """The sides of the images a group icon resource lists (0 stands for 256)."""
    count = struct.unpack_from("<H", group, 4)[0]
    return sorted(group[6 + 14 * i] or 256 for i in range(count))


def check_entries(checks, archive, source):
    infos = archive.infolist()
    names = [info.filename for info in infos]
    folders = {name.split("/", 1)[0] for name in names}
    checks.expect(len(folders) == 1, "one folder in the zip (found %s)" % sorted(folders))
    checks.expect(names == sorted(names), "entries in sorted order")
    # A zip entry holds its time in two-second steps.
    commit = time.gmtime(last_commit(source) // 2 * 2)[:6]
    dates = {info.date_time for info in infos}
    checks.expect(dates == {commit}, "every entry dated by the last commit %s (found %s)"
                  % (commit, sorted(dates)))
    modes = {info.external_attr >> 16 for info in infos}
    checks.expect(modes == {REGULAR_644}, "every entry mode 644 (found %s)" % sorted(map(oct, modes)))
    for info in infos:
        kind = os.path.splitext(info.filename)[1].lower()
        data = archive.read(info)
        if kind in TEXT_KINDS:
            bare = data.replace(b"\r\n", b"").count(b"\n")
            checks.expect(data and bare == 0 and b"\r\n" in data,
                          "%s has Windows line ends (%d bare LF)" % (info.filename, bare))
        else:
            checks.expect(kind in BINARY_KINDS, "%s is a known kind of file" % info.filename)


def check_contents(checks, files, source):
    readme = files.get("README.txt", b"").decode("ascii", "replace").splitlines()
    checks.expect(readme and readme[0].startswith(EXTRACT_FIRST),
                  "README.txt's first line says '%s' (%r)" % (EXTRACT_FIRST, readme[:1]))
    for licence in LICENCES:
        texts = [name for name in files if name.startswith("LICENSES/%s/" % licence)]
        checks.expect(texts and all(files[name].strip() for name in texts),
                      "LICENSES/%s/ holds its texts (%s)" % (licence, ", ".join(texts) or "none"))
    if os.path.isfile(os.path.join(source, "LICENSE")):
        checks.expect("LICENSES/quorel-invitation/LICENSE.txt" in files,
                      "the show's own LICENSE is in LICENSES/quorel-invitation/")
    for name in (EXECUTABLE, DLL):
        checks.expect(name in files and pe_time_stamp(files[name]) == 0,
                      "%s carries the fixed PE time stamp 0" % name)


def check_resources(checks, executable):
    listing = subprocess.run(["wrestool", "-l", executable], check=True, capture_output=True,
                             text=True).stdout
    print(listing, end="")
    for kind, what in ((RT_VERSION, "version"), (RT_MANIFEST, "manifest"), (RT_ICON_GROUP, "icon")):
        checks.expect("--type=%d " % kind in listing, "wrestool lists the %s resource" % what)

    def resource(kind):
        return subprocess.run(["wrestool", "-x", "--raw", "--type=%d" % kind, executable],
                              check=True, capture_output=True).stdout
    version = resource(RT_VERSION).decode("utf-16-le", "replace")
    for text in ("Quórel Invitation", "Tesselmop, Brassfig, Ulvo", "1.0.0"):
        checks.expect(text in version, "the version resource names %r" % text)
    manifest = resource(RT_MANIFEST).decode("utf-8")
    for text in ("PerMonitorV2", "true/pm", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):
        checks.expect(text in manifest, "the manifest has %s" % text)
    sides = icon_sides(resource(RT_ICON_GROUP))
    checks.expect(sides == [16, 24, 32, 48, 256], "the icon holds 16, 24, 32, 48 and 256 pixels (%s)" % sides)


def check_withheld_licence(checks, build, deps, source):
    """pack-zip with one library's licence texts gone fails, naming it, and writes no zip."""
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "deps")
        for part in ("lib/OpenAL32.map", "share/source", "share/licenses"):
            target = os.path.join(copy, part)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            (shutil.copytree if os.path.isdir(os.path.join(deps, part)) else shutil.copy)(
                os.path.join(deps, part), target)
        shutil.rmtree(os.path.join(copy, "share", "licenses", WITHHELD))
        output = os.path.join(work, "out", "withheld.zip")
        result = subprocess.run([os.path.join(source, "scripts", "windows", "pack-zip"), "--build", build,
                                 "--deps", copy, "--version", "1.0.0", "--output", output,
                                 "--source", source], capture_output=True, text=True)
        checks.expect(result.returncode == 1 and WITHHELD in result.stderr,
                      "packing without %s's licence fails naming it (status %d: %s)"
                      % (WITHHELD, result.returncode, result.stderr.strip()))
        left = os.listdir(os.path.dirname(output)) if os.path.isdir(os.path.dirname(output)) else []
        checks.expect(not left, "and leaves nothing behind (%s)" % left)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zip", required=True)
    parser.add_argument("--build", required=True, help="the cross build of the show")
    parser.add_argument("--deps", required=True, help="the prefix of scripts/windows/build-deps")
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    checks = Checks("check_zip")
    with zipfile.ZipFile(args.zip) as archive:
        check_entries(checks, archive, args.source)
        files = {info.filename.split("/", 1)[1]: archive.read(info) for info in archive.infolist()}
    check_contents(checks, files, args.source)
    with tempfile.TemporaryDirectory() as work:
        executable = os.path.join(work, EXECUTABLE)
        with open(executable, "wb") as f:
            f.write(files[EXECUTABLE])
        check_resources(checks, executable)
    check_withheld_licence(checks, os.path.abspath(args.build), os.path.abspath(args.deps),
                           os.path.abspath(args.source))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
