#!/usr/bin/python3
"""The Debian packages, made by make-packages into fresh folders, twice: both runs give the same
bytes; each package holds exactly its component's install tree under /usr (the show in
/usr/games), its DEP-5 copyright, changelog.gz and manual page gzipped without name or time;
its fields are filled in with a description of at most 80 columns; each depends on the packages
of the SFML libraries its program links here (2.5 on Debian 12, 2.6 on 13); the show depends on
what it links and nothing of the capture program's, which depends on ffmpeg; and lintian --pedantic
finds no tag that is not overridden.

usage: check_deb.py --build DIR --version VERSION [--suite bookworm|trixie]
--suite trixie checks the Debian 13 build (make package-trixie runs it inside its root).
"""
import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile

from check_install import expected_files
from release_checks import Checks

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAKE_PACKAGES = os.path.join(SOURCE, "scripts", "release", "make-packages")
SUFFIX = {"bookworm": "", "trixie": "+deb13"}
SFML_LIBRARIES = r"^libsfml-\w+\.so\."    # the window library's runtimes, whichever release
# package -> (component, section, packages it must depend on, packages it must not)
PACKAGES = {
    "quorel-invitation": ("show", "games", ["libc6", "libstdc++6", "libx11-6", "libglx0"],
                          ["ffmpeg", "libopengl0", "libgl1"]),
    "quorel-capture": ("capture", "video", ["ffmpeg", "libc6", "libglx0"], []),
}
DESCRIPTION_COLUMNS = 80
GZIP_NAME_FLAG = 0x08
GZIP_BEST = 2                   # the extra flags byte of gzip -9


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, stdout=subprocess.PIPE,
                          text=True).stdout.strip()


def extract(deb, folder):
    subprocess.run(["dpkg-deb", "-x", deb, folder], check=True)
    return folder


def make(build, folder, suite):
    return subprocess.run(["/usr/bin/python3", MAKE_PACKAGES, "--build", build, "--output", folder,
                           "--suite", suite, "--only", "deb"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def check_gzip(checks, path, label):
    with open(path, "rb") as f:
        header = f.read(10)
    flags, mtime, extra = header[3], int.from_bytes(header[4:8], "little"), header[8]
    checks.expect(not flags & GZIP_NAME_FLAG and mtime == 0 and extra == GZIP_BEST,
                  "%s is not gzip -9n (flags %#x, time %d, extra flags %d)" % (label, flags, mtime, extra))


def check_copyright(checks, path, label):
    """DEP-5: the format line, and every licence a Files paragraph names given in full."""
    with open(path, encoding="utf-8") as f:
        paragraphs = [p.strip("\n") for p in f.read().split("\n\n") if p.strip()]
    checks.expect(paragraphs and paragraphs[0].startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
        "%s: no DEP-5 Format line" % label)
    named, given = set(), set()
    for paragraph in paragraphs[1:]:
        licence = re.search(r"^License: (\S+)", paragraph, re.M)
        if not checks.expect(licence, "%s: a paragraph without License: %r" % (label, paragraph[:60])):
            continue
        if paragraph.startswith("Files: "):
            named.add(licence.group(1))
            checks.expect(re.search(r"^Copyright: \d{4} ", paragraph, re.M), "%s: Files without Copyright" % label)
        elif paragraph.startswith("License: "):
            body = paragraph.split("\n")[1:]
            checks.expect(len(body) > 5 and all(line.startswith(" ") for line in body),
                          "%s: the %s text is not indented in full" % (label, licence.group(1)))
            given.add(licence.group(1))
    checks.expect(named == given == {"Zlib", "OFL-1.1", "CC-BY-4.0"},
                  "%s: licences named %s, texts given %s" % (label, sorted(named), sorted(given)))


def linked_packages(program, pattern):
    """The packages that hold the libraries the built program links whose sonames match the
    pattern, as this system's loader finds them: libsfml-audio2.5 on Debian 12, 2.6 on 13."""
    listed = subprocess.run(["ldd", program], check=True, stdout=subprocess.PIPE, text=True).stdout
    paths = [os.path.realpath(path) for name, path in re.findall(r"^\s*(\S+) => (/\S+)", listed, re.M)
             if re.match(pattern, name)]
    owners = set()
    for path in paths:
        found = subprocess.run(["dpkg-query", "-S", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True).stdout
        owners.update(line.split(":")[0] for line in found.splitlines() if line)
    return sorted(owners), len(paths)


def check_package(checks, deb, package, version, suite, build):
    component, section, must, must_not = PACKAGES[package]
    for name, wanted in [("Package", package), ("Version", version), ("Section", section),
                         ("Architecture", "amd64")]:
        value = field(deb, name)
        checks.expect(value == wanted, "%s: %s is %r, expected %r" % (package, name, value, wanted))
    checks.expect(re.search(r"<\S+@\S+>", field(deb, "Maintainer")), "%s: the maintainer has no address" % package)
    description = field(deb, "Description").splitlines()
    checks.expect(len(description) > 2 and description[0].strip(), "%s: no synopsis and text" % package)
    wide = [line for line in description if len(" " + line.strip()) > DESCRIPTION_COLUMNS]
    checks.expect(not wide, "%s: description lines wider than %d columns: %s" % (package, DESCRIPTION_COLUMNS, wide))
    depends = field(deb, "Depends")
    checks.note("%s Depends: %s" % (package, depends))
    names = [part.split()[0] for part in depends.split(",") if part.strip()]
    sfml, linked = linked_packages(os.path.join(build, package), SFML_LIBRARIES)
    checks.expect(linked and len(sfml) == linked, "%s: %d SFML libraries linked, %s the packages holding them"
                  % (package, linked, sfml))
    for runtime in must + sfml:
        checks.expect(runtime in names, "%s: Depends lacks %s" % (package, runtime))
    for foreign in must_not:
        checks.expect(foreign not in names, "%s: Depends names %s, which it does not need" % (package, foreign))

    with tempfile.TemporaryDirectory(prefix="quorel-deb-files-") as folder:
        extract(deb, folder)
        files = sorted(os.path.relpath(os.path.join(d, n), folder) for d, _, ns in os.walk(folder) for n in ns)
        docs = "usr/share/doc/%s/" % package
        manuals = [name for name in expected_files(component) if name.startswith("share/man/")]
        expected = sorted(
            ["usr/" + name for name in expected_files(component) if name not in manuals]
            + ["usr/" + name + ".gz" for name in manuals]
            + [docs + "copyright", docs + "changelog.gz"]
            + (["usr/share/lintian/overrides/" + package] if os.path.isfile(
                os.path.join(SOURCE, "packaging", "debian", "lintian-overrides", suite, package)) else []))
        checks.expect(files == expected, "%s: files missing %s, unexpected %s" % (
            package, sorted(set(expected) - set(files)), sorted(set(files) - set(expected))))
        for name in files:
            if name.endswith(".gz"):
                check_gzip(checks, os.path.join(folder, name), "%s: %s" % (package, name))
        if os.path.isfile(os.path.join(folder, docs + "copyright")):
            check_copyright(checks, os.path.join(folder, docs + "copyright"), package)
        changelog = os.path.join(folder, docs + "changelog.gz")
        if os.path.isfile(changelog):
            with gzip.open(changelog, "rt") as f:
                first = f.readline()
            checks.expect(first.startswith("quorel-invitation (%s) " % version),
                          "%s: the changelog's latest entry is %r, not version %s" % (package, first.strip(), version))
        programs = [name for name in files if name.startswith(("usr/games/", "usr/bin/"))]
        for program in programs:
            sections = subprocess.run(["readelf", "-S", "-d", os.path.join(folder, program)], check=True,
                                      stdout=subprocess.PIPE, text=True).stdout
            checks.expect(".comment" not in sections and ".debug_" not in sections and ".symtab" not in sections,
                          "%s: %s is not stripped of symbols, debug data and .comment" % (package, program))
            checks.expect("BIND_NOW" in sections and "(FLAGS_1)" in sections and "NOW" in sections,
                          "%s: %s is not linked with -z now" % (package, program))


def lintian(checks, debs):
    """Every tag lintian --pedantic reports, infos too and overrides aside, fails: an override
    that nothing uses any more is such an info."""
    result = subprocess.run(["lintian", "--info", "--display-info", "--pedantic", "--tag-display-limit", "0"] + debs,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
    checks.note("lintian --pedantic: %d tags%s" % (len(tags), "".join("\n  " + tag for tag in tags)))
    checks.expect(not tags, "lintian reports tags that are not overridden")
    # Status 1 is an error tag, already counted; anything higher is lintian itself failing.
    checks.expect(result.returncode in (0, 1), "lintian did not run (status %d):\n%s" % (
        result.returncode, result.stdout))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--suite", choices=sorted(SUFFIX), default="bookworm")
    args = parser.parse_args()
    checks = Checks("debian-package")
    version = args.version + SUFFIX[args.suite]
    names = {package: "%s_%s_amd64.deb" % (package, version) for package in PACKAGES}
    with tempfile.TemporaryDirectory(prefix="quorel-debs-") as scratch:
        first, second = os.path.join(scratch, "first"), os.path.join(scratch, "second")
        for folder in (first, second):
            made = make(args.build, folder, args.suite)
            if not checks.expect(made.returncode == 0, "make-packages failed:\n" + made.stdout):
                return checks.finish()
        for package, name in names.items():
            with open(os.path.join(first, name), "rb") as a, open(os.path.join(second, name), "rb") as b:
                checks.expect(a.read() == b.read(), "two packings of %s differ" % name)
        debs = []
        for package, name in names.items():
            deb = os.path.join(first, name)
            if checks.expect(os.path.isfile(deb), "no %s was made" % name):
                checks.note("%s: %d bytes" % (name, os.path.getsize(deb)))
                check_package(checks, deb, package, version, args.suite, args.build)
                debs.append(deb)
        if debs:
            lintian(checks, debs)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
