#!/usr/bin/python3
"""The Windows zip as a user and a distributor see it, before Wine runs it: one folder of
sorted entries, each dated by the last commit with mode 644; every text file with Windows line
ends; README.txt saying to extract first; the SID tune; the licence folder, with the show's own
LICENSE and the texts it points to; the .nfo keeping its rules, and it and README.txt naming
the OpenAL Soft source released beside the zip; the executable's resources as wrestool lists
them (a version naming the LICENSE's copyright notice, a manifest, an icon with a 24 pixel
image), the fixed PE time stamps, and the Windows version its header asks for being the oldest
its manifest supports. Then the packing
again with one library's licence texts taken away, and once from a source tree without its
LICENSE: each must fail, naming what is missing, and leave no zip.

usage: check_zip.py --zip ZIP --build SHOW_DIR --deps DEPS_DIR --source DIR
"""
import argparse
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

from checks import Checks  # noqa: E402
import nfo  # noqa: E402
import show_facts  # noqa: E402
from release_checks import licence_notice  # noqa: E402

EXECUTABLE = "quorel-invitation.exe"
DLL = "OpenAL32.dll"
TEXT_KINDS = (".txt", ".diz", ".nfo")
BINARY_KINDS = (".exe", ".dll", ".png", ".sid", ".md5")
REGULAR_644 = 0o100644
RT_ICON_GROUP, RT_VERSION, RT_MANIFEST = 14, 16, 24
EXTRACT_FIRST = "EXTRACT ALL FILES BEFORE STARTING"
NFO = "quorel-invitation.nfo"
# The release file for OpenAL Soft's licence, named as every release form names it.
OPENAL_SOURCE = show_facts.openal_tarball()
OWN_LICENCE_TEXTS = ["LICENSE.txt", "OFL-1.1.txt", "CC-BY-4.0.txt"]
# The manifest's supportedOS ids, and the Windows version (major, minor) each stands for.
SUPPORTED_OS = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": (6, 1),
                "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": (6, 2),
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": (6, 3),
                "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": (10, 0)}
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


def check_contents(checks, files, zip_path):
    readme_text = files.get("README.txt", b"").decode("ascii", "replace")
    readme = readme_text.splitlines()
    checks.expect(readme and readme[0].startswith(EXTRACT_FIRST),
                  "README.txt's first line says '%s' (%r)" % (EXTRACT_FIRST, readme[:1]))
    checks.expect("quorel.sid" in files and files["quorel.sid"][:4] == b"PSID",
                  "the SID tune quorel.sid is in the zip")
    checks.expect(files.get("Songlengths.md5", b"").startswith(b"[Database]"),
                  "the tune's song lengths, Songlengths.md5, are in the zip")
    nfo_text = files.get(NFO, b"").decode("ascii", "replace").replace("\r\n", "\n")
    found = nfo.problems(nfo_text) if nfo_text else ["there is no " + NFO]
    checks.expect(not found, "the .nfo keeps its rules (%s)" % "; ".join(found))
    for name, text in (("README.txt", readme_text), (NFO, nfo_text)):
        checks.expect(OPENAL_SOURCE in text, "%s names the OpenAL Soft source %s" % (name, OPENAL_SOURCE))
    beside = sorted(os.path.basename(path) for path in glob.glob(os.path.join(os.path.dirname(zip_path), "openal-soft*")))
    checks.expect(beside == [OPENAL_SOURCE], "the zip has %s beside it, and no other OpenAL Soft source (%s)"
                  % (OPENAL_SOURCE, beside))
    for licence in LICENCES:
        texts = [name for name in files if name.startswith("LICENSES/%s/" % licence)]
        checks.expect(texts and all(files[name].strip() for name in texts),
                      "LICENSES/%s/ holds its texts (%s)" % (licence, ", ".join(texts) or "none"))
    for text in OWN_LICENCE_TEXTS:
        checks.expect(files.get("LICENSES/quorel-invitation/" + text, b"").strip(),
                      "the show's own %s is in LICENSES/quorel-invitation/" % text)
    for name in (EXECUTABLE, DLL):
        checks.expect(name in files and pe_time_stamp(files[name]) == 0,
                      "%s carries the fixed PE time stamp 0" % name)


def check_resources(checks, executable, source):
    listing = subprocess.run(["wrestool", "-l", executable], check=True, capture_output=True,
                             text=True).stdout
    print(listing, end="")
    for kind, what in ((RT_VERSION, "version"), (RT_MANIFEST, "manifest"), (RT_ICON_GROUP, "icon")):
        checks.expect("--type=%d " % kind in listing, "wrestool lists the %s resource" % what)

    def resource(kind):
        return subprocess.run(["wrestool", "-x", "--raw", "--type=%d" % kind, executable],
                              check=True, capture_output=True).stdout
    version = resource(RT_VERSION).decode("utf-16-le", "replace")
    notice = licence_notice(source)
    for text in ("Quórel Invitation", "© %s" % notice if notice else "(LICENSE has no copyright line)", "1.0.0"):
        checks.expect(text in version, "the version resource names %r" % text)
    manifest = resource(RT_MANIFEST).decode("utf-8")
    for text in ("PerMonitorV2", "true/pm", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):
        checks.expect(text in manifest, "the manifest has %s" % text)
    # The header's version is what the .nfo states as the oldest Windows the show runs on.
    supported = [version for key, version in SUPPORTED_OS.items() if key in manifest]
    header, _ = nfo.pe_facts(executable)
    checks.expect(supported and header == min(supported),
                  "the header asks for Windows %d.%d, the oldest the manifest supports is %s"
                  % (header + (min(supported) if supported else None,)))
    sides = icon_sides(resource(RT_ICON_GROUP))
    checks.expect(sides == [16, 24, 32, 48, 256], "the icon holds 16, 24, 32, 48 and 256 pixels (%s)" % sides)


# The parts of the dependency prefix and of the source tree (with no git history) that pack-zip
# reads.
DEPS_PARTS = ("lib/OpenAL32.map", "share/source", "share/licenses")
SOURCE_PARTS = ("LICENSE", "packaging", "assets/quorel.sid", "assets/Songlengths.md5")


def copy_parts(folder, parts, copy):
    """Copies the named files and folders of folder into copy, keeping their paths."""
    for part in parts:
        target = os.path.join(copy, part)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        (shutil.copytree if os.path.isdir(os.path.join(folder, part)) else shutil.copy)(
            os.path.join(folder, part), target)


def check_missing_licences(checks, build, deps, source):
    """pack-zip with a library's licence texts gone, or the show's own LICENSE, fails naming
    what is missing and writes no zip."""
    cases = [  # what is taken away, from the prefix or the source tree, and the word the error names
        ("%s's licence texts" % WITHHELD, os.path.join("deps", "share", "licenses", WITHHELD), WITHHELD),
        ("the show's LICENSE", os.path.join("source", "LICENSE"), "LICENSE"),
    ]
    for label, removed, named in cases:
        with tempfile.TemporaryDirectory() as work:
            copy_parts(deps, DEPS_PARTS, os.path.join(work, "deps"))
            copy_parts(source, SOURCE_PARTS, os.path.join(work, "source"))
            gone = os.path.join(work, removed)
            (shutil.rmtree if os.path.isdir(gone) else os.remove)(gone)
            output = os.path.join(work, "out", "withheld.zip")
            result = subprocess.run([os.path.join(source, "scripts", "windows", "pack-zip"), "--build", build,
                                     "--deps", os.path.join(work, "deps"), "--version", "1.0.0",
                                     "--output", output, "--source", os.path.join(work, "source")],
                                    capture_output=True, text=True,
                                    env=dict(os.environ, SOURCE_DATE_EPOCH=str(last_commit(source))))
            checks.expect(result.returncode == 1 and named in result.stderr,
                          "packing without %s fails naming it (status %d: %s)"
                          % (label, result.returncode, result.stderr.strip()))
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
    check_contents(checks, files, os.path.abspath(args.zip))
    with tempfile.TemporaryDirectory() as work:
        executable = os.path.join(work, EXECUTABLE)
        with open(executable, "wb") as f:
            f.write(files[EXECUTABLE])
        check_resources(checks, executable, args.source)
    check_missing_licences(checks, os.path.abspath(args.build), os.path.abspath(args.deps),
                           os.path.abspath(args.source))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
