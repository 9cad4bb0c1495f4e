#!/usr/bin/python3
"""The portable archive, made by make-portable into fresh folders, twice: both runs give the
same bytes; one top folder with the executable, lib/, LICENSES/, the .nfo, file_id.diz (and
the screenshot where the README has it); the libraries a stock desktop lacks bundled and
nothing the system must provide, OpenAL Soft built from the release's own source, which lies
beside the archive under the name the .nfo gives; the licence text of every bundled library
in LICENSES/, and ours; every file with its $ORIGIN RUNPATH; ldd finding each bundled library
inside the archive and nothing missing; the symbol versions under the ceiling and stated in
the .nfo, which keeps the .nfo's rules.

usage: check_portable.py --build DIR --version VERSION --screenshot PNG --extract-to DIR
The unpacked folder stays in --extract-to for the run of the program that follows. On a release
newer than Debian 12, whose libraries the packer refuses above the ceiling, it ends with status
77 (skipped) and the reason in --extract-to/not-packed.txt.
"""
import argparse
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

from release_checks import Checks

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import nfo  # noqa: E402
import show_facts  # noqa: E402

MAKE_PORTABLE = os.path.join(SOURCE, "scripts", "release", "make-portable")
LICENCES = os.path.join(SOURCE, "packaging", "licenses")
OPENAL_SOURCE = show_facts.openal_tarball()
OPENAL_VERSION = show_facts.openal().encode("ascii")
OWN_LICENCES = ["quorel-invitation.txt", "OFL-1.1.txt", "CC-BY-4.0.txt"]
PROGRAM = "quorel-invitation"
# The libraries that make the archive run without SFML, OpenAL Soft and the codecs installed.
MUST_BUNDLE = ["libsfml-graphics.so.*", "libsfml-window.so.*", "libsfml-audio.so.*",
               "libsfml-system.so.*", "libopenal.so.*", "libFLAC.so.*", "libvorbis.so.*",
               "libvorbisfile.so.*", "libvorbisenc.so.*", "libogg.so.*"]
# What must come from the system: the C and C++ runtimes, libGL and its drivers, X11, ALSA,
# FreeType and fontconfig.
NEVER_BUNDLE = ["ld-linux*", "libc.so.*", "libm.so.*", "libdl.so.*", "libpthread.so.*",
                "librt.so.*", "libstdc++.so.*", "libgcc_s.so.*", "libGL*", "libEGL*", "libOpenGL*",
                "*_dri.so", "libX*", "libxcb*", "libasound.so.*", "libfreetype.so.*",
                "libfontconfig.so.*"]
CEILING = {"GLIBC": (2, 35), "GLIBCXX": (3, 4, 30)}
DIZ_LINES, DIZ_COLUMNS = 10, 45
# The release the archive is packed on: its runtimes are under the ceiling. On a newer one (Debian
# 13: SFML 2.6 needs GLIBC_2.38) the packer refuses, and the check is skipped, saying why, in a
# file of the extract folder that the run of the archive's program reads too.
PACKED_ON = "bookworm"
ABOVE_CEILING = "above the ceiling of"      # the packer's refusal
NOT_PACKED = "not-packed.txt"
SKIPPED = 77


def output(*command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True).stdout


def matches(name, patterns):
    return any(fnmatch.fnmatchcase(name, pattern) for pattern in patterns)


def dynamic_entries(path):
    text = output("readelf", "-d", path)
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", text)
    runpaths = re.findall(r"\(RUNPATH\)\s+Library runpath: \[([^\]]*)\]", text)
    rpaths = re.findall(r"\(RPATH\)\s+Library rpath: \[([^\]]*)\]", text)
    return needed, runpaths, rpaths


def version_key(text):
    return tuple(int(part) for part in text.split("."))


def highest_versions(paths):
    highest = {}
    for path in paths:
        for family, number in re.findall(r"Name: (GLIBC|GLIBCXX)_([0-9.]+)\s", output("readelf", "-V", path)):
            if family not in highest or version_key(number) > version_key(highest[family]):
                highest[family] = number
    return highest


def check_text_files(checks, folder, names):
    nfo_path = os.path.join(folder, PROGRAM + ".nfo")
    with open(nfo_path, "rb") as f:
        text = f.read().decode("ascii", errors="replace")
    for problem in nfo.problems(text):
        checks.expect(False, "the .nfo: " + problem)
    for needed in (show_facts.event_opening(), show_facts.web_page(), "Escape", "Tesselmop",
                   "LICENCES", OPENAL_SOURCE):
        checks.expect(needed in text, "the .nfo does not mention %r" % needed)
    for name in names:
        checks.expect(name in text, "the .nfo's file list lacks %s" % name)

    with open(os.path.join(folder, "file_id.diz"), "rb") as f:
        diz = f.read()
    lines = diz.decode("ascii", errors="replace").splitlines()
    checks.expect(diz.isascii(), "file_id.diz is not 7-bit ASCII")
    checks.expect(len(lines) <= DIZ_LINES, "file_id.diz has %d lines, more than %d" % (len(lines), DIZ_LINES))
    wide = [n for n, line in enumerate(lines, 1) if len(line) > DIZ_COLUMNS]
    checks.expect(not wide, "file_id.diz is wider than %d columns on lines %s" % (DIZ_COLUMNS, wide))
    check_glibc_floor(checks, text, diz.decode("ascii", errors="replace"))
    return text


def check_glibc_floor(checks, nfo_text, diz):
    """One glibc floor everywhere: the one the .nfo states as measured, in file_id.diz and in
    the README's word on the archive."""
    measured = re.search(r"glibc\s+(\d+\.\d+)\s+or\s+newer", nfo_text)
    if not checks.expect(measured, "the .nfo states no glibc it needs"):
        return
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    stated = {"file_id.diz": re.findall(r"glibc (\d+\.\d+) and up", diz),
              "README.md": re.findall(r"glibc (\d+\.\d+) or later", readme)}
    for name, versions in stated.items():
        checks.expect(versions == [measured.group(1)], "%s names glibc %s, the .nfo the measured %s" % (
            name, ", ".join(versions) or "nowhere", measured.group(1)))


def licence_map():
    with open(os.path.join(LICENCES, "libraries.txt")) as f:
        return [line.split() for line in f if line.strip() and not line.startswith("#")]


def check_licences(checks, folder, libraries):
    """Ours and every bundled library's text in LICENSES/, each as packaging/licenses has it."""
    present = set(os.listdir(os.path.join(folder, "LICENSES"))) if os.path.isdir(
        os.path.join(folder, "LICENSES")) else set()
    wanted = set(OWN_LICENCES)
    entries = licence_map()
    for library in libraries:
        texts = {licence for pattern, licence in entries if fnmatch.fnmatchcase(library, pattern)}
        checks.expect(texts and texts <= present, "lib/%s has no licence text in LICENSES/ (wanted %s)" % (
            library, sorted(texts) or "a line in libraries.txt"))
        wanted |= texts
    checks.expect(present == wanted, "LICENSES/ holds %s, expected %s" % (sorted(present), sorted(wanted)))
    for name in sorted(present & wanted):
        source = os.path.join(SOURCE, "LICENSE") if name == "quorel-invitation.txt" else os.path.join(LICENCES, name)
        with open(source, "rb") as a, open(os.path.join(folder, "LICENSES", name), "rb") as b:
            checks.expect(a.read() == b.read(), "LICENSES/%s is not the text of %s" % (name, os.path.relpath(source, SOURCE)))


def release():
    """The Debian release this runs on, by its code name ("bookworm"), or None."""
    try:
        with open("/etc/os-release") as f:
            found = re.search(r"^VERSION_CODENAME=(\S+)$", f.read(), re.M)
    except OSError:
        return None
    return found.group(1) if found else None


def skip(extract_to, packing):
    """The archive cannot be packed on this release: its own libraries need newer C and C++
    runtimes than the systems the archive is for. Says why, leaves the reason where the run of
    the archive's program finds it, and ends with the skip status."""
    reason = ("skipped: the portable archive is packed on Debian 12 (%s): this release's libraries need "
              "newer C and C++ runtimes than the systems it is for, and the packer refuses them:\n%s" % (
                  PACKED_ON, "\n".join(line for line in packing.splitlines() if ABOVE_CEILING in line)))
    print(reason)
    os.makedirs(extract_to, exist_ok=True)
    with open(os.path.join(extract_to, NOT_PACKED), "w") as f:
        f.write(reason + "\n")
    return SKIPPED


class AboveCeiling(Exception):
    """The packer refused this release's libraries: its output."""


def pack_twice(checks, build, top, packages):
    """The archive, packed twice into fresh folders under packages: both the same bytes, OpenAL
    Soft's source beside it. Returns its path, or None when a packing failed; raises AboveCeiling
    when this release's libraries are too new to be packed."""
    archives = []
    for attempt in ("first", "second"):
        target = os.path.join(packages, attempt)
        made = subprocess.run(["/usr/bin/python3", MAKE_PORTABLE, "--build", build, "--output", target],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print("\n".join(line for line in made.stdout.splitlines() if "bundle-portable" in line or "wrote" in line))
        archive = os.path.join(target, top + ".tar.gz")
        if made.returncode != 0 and release() != PACKED_ON and ABOVE_CEILING in made.stdout:
            raise AboveCeiling(made.stdout)
        if not checks.expect(made.returncode == 0 and os.path.isfile(archive),
                             "make-portable did not write %s:\n%s" % (os.path.basename(archive), made.stdout)):
            return None
        archives.append(archive)
    with open(archives[0], "rb") as a, open(archives[1], "rb") as b:
        checks.expect(a.read() == b.read(), "two packings of %s differ" % os.path.basename(archive))
    archive = archives[0]
    checks.note("archive: %s, %d bytes" % (os.path.basename(archive), os.path.getsize(archive)))
    beside = os.path.join(os.path.dirname(archive), OPENAL_SOURCE)
    checks.expect(os.path.isfile(beside), "no %s beside the archive" % OPENAL_SOURCE)
    return archive


def unpack(checks, archive, top, extract_to):
    """One top folder, no links, root's entries in sorted order; unpacked into extract_to."""
    shutil.rmtree(extract_to, ignore_errors=True)
    os.makedirs(extract_to)
    with tarfile.open(archive) as tar:
        members = tar.getmembers()
        outside = [m.name for m in members if m.name.split("/")[0] != top]
        checks.expect(not outside, "archive entries outside the folder %s: %s" % (top, outside[:5]))
        links = [m.name for m in members if m.issym() or m.islnk()]
        checks.expect(not links, "the archive holds links, which not every unpacker keeps: %s" % links)
        owners = {(m.uid, m.gid, m.uname, m.gname) for m in members}
        checks.expect(owners == {(0, 0, "root", "root")}, "the archive's entries are owned by %s" % owners)
        names = [m.name for m in members]
        checks.expect(names == sorted(names, key=lambda name: name.split("/")),
                      "the archive's entries are not sorted")
        tar.extractall(extract_to)
    return os.path.join(extract_to, top)


def check_top_files(checks, files, screenshot):
    """The executable, the .nfo, file_id.diz, the release's extras and the screenshot where the
    README has one."""
    expected_top = {PROGRAM, PROGRAM + ".nfo", "file_id.diz"}
    if os.path.exists(screenshot):
        expected_top.add(PROGRAM + ".png")
    else:
        checks.note("no %s yet: the archive carries no screenshot" % screenshot)
    with open(os.path.join(SOURCE, "packaging", "release-extras.txt")) as f:
        expected_top |= {os.path.basename(line.strip()) for line in f if line.strip() and not line.startswith("#")}
    top_files = {name for name in files if "/" not in name}
    checks.expect(top_files == expected_top, "top-level files %s, expected %s" % (sorted(top_files), sorted(expected_top)))
    checks.note("files:\n  " + "\n  ".join(files))


def check_bundled(checks, folder, libraries):
    """What a stock desktop lacks, and nothing the system provides; OpenAL Soft of the release's
    version; every library's licence text."""
    for pattern in MUST_BUNDLE:
        checks.expect(any(fnmatch.fnmatchcase(name, pattern) for name in libraries), "lib/ lacks %s" % pattern)
    system = [name for name in libraries if matches(name, NEVER_BUNDLE)]
    checks.expect(not system, "lib/ bundles what the system must provide: %s" % system)
    openal = os.path.join(folder, "lib", "libopenal.so.1")
    if os.path.isfile(openal):
        with open(openal, "rb") as f:
            checks.expect(OPENAL_VERSION in f.read(), "lib/libopenal.so.1 is not OpenAL Soft %s, built "
                          "from the source beside the archive" % OPENAL_VERSION.decode())
    check_licences(checks, folder, libraries)


def check_linking(checks, folder, executable, libraries):
    """Each ELF file's RUNPATH, and every bundled library found in lib/ and used by something;
    returns the ELF files."""
    checks.expect(os.access(executable, os.X_OK), "%s is not executable" % PROGRAM)
    elf_files = [executable] + [os.path.join(folder, "lib", name) for name in libraries]
    lib_dir = os.path.realpath(os.path.join(folder, "lib"))
    used = set()
    for path in elf_files:
        label = os.path.relpath(path, folder)
        needed, runpaths, rpaths = dynamic_entries(path)
        wanted = "$ORIGIN/lib" if path == executable else "$ORIGIN"
        checks.expect(runpaths == [wanted] and not rpaths,
                      "%s: RUNPATH %s, RPATH %s; expected RUNPATH %s alone" % (label, runpaths, rpaths, wanted))
        resolved = {}
        for line in output("ldd", path).splitlines():
            match = re.match(r"\s*(\S+) => (.*?)(?: \(0x[0-9a-f]+\))?$", line)
            if match:
                resolved[match.group(1)] = match.group(2)
        missing = [name for name, target in resolved.items() if target == "not found"]
        checks.expect(not missing, "%s: ldd finds no %s" % (label, missing))
        for name in needed:
            target = resolved.get(name, "")
            inside = os.path.dirname(os.path.realpath(target)) == lib_dir if target != "not found" else False
            if name in libraries:
                used.add(name)
                checks.expect(inside, "%s: bundled %s resolves to %s, not the archive's copy" % (label, name, target))
            else:
                checks.expect(not inside, "%s: %s resolves inside the archive" % (label, name))
    unused = sorted(set(libraries) - used)
    checks.expect(not unused, "lib/ holds libraries nothing needs: %s" % unused)
    return elf_files


def check_symbol_versions(checks, elf_files, nfo_text):
    """The newest GLIBC_ and GLIBCXX_ versions any file asks for stay under the ceiling, and the
    .nfo states them."""
    highest = highest_versions(elf_files)
    checks.note("highest symbol versions: " + ", ".join("%s_%s" % item for item in sorted(highest.items())))
    for family, limit in CEILING.items():
        number = highest.get(family)
        if checks.expect(number is not None, "no file asks for any %s_ version" % family):
            checks.expect(version_key(number) <= limit, "%s_%s is above the ceiling %s_%s" % (
                family, number, family, ".".join(map(str, limit))))
    for family, number in highest.items():
        checks.expect("%s_%s " % (family, number) in nfo_text, "the .nfo does not state %s_%s" % (family, number))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--screenshot", required=True, help="the README's picture, packed if it exists")
    parser.add_argument("--extract-to", required=True)
    args = parser.parse_args()
    checks = Checks("portable-archive")
    top = "%s-%s-linux-x86_64" % (PROGRAM, args.version)
    if os.path.exists(os.path.join(args.extract_to, NOT_PACKED)):
        os.remove(os.path.join(args.extract_to, NOT_PACKED))

    with tempfile.TemporaryDirectory(prefix="quorel-portable-") as packages:
        try:
            archive = pack_twice(checks, args.build, top, packages)
        except AboveCeiling as refused:
            return skip(args.extract_to, str(refused))
        if archive is None:
            return checks.finish()
        folder = unpack(checks, archive, top, args.extract_to)
    files = sorted(os.path.relpath(os.path.join(d, n), folder) for d, _, ns in os.walk(folder) for n in ns)
    libraries = sorted(name[len("lib/"):] for name in files if name.startswith("lib/"))
    check_top_files(checks, files, args.screenshot)
    check_bundled(checks, folder, libraries)
    elf_files = check_linking(checks, folder, os.path.join(folder, PROGRAM), libraries)
    check_symbol_versions(checks, elf_files, check_text_files(checks, folder, files))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
