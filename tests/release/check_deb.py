#!/usr/bin/python3
"""The Debian packages, built from the source package as a build daemon builds them
(scripts/release/build-debian: the source package made from the tree, unpacked alone and built
by dpkg-buildpackage), or those a .changes names: each package holds exactly its component's
install tree under /usr (the show in /usr/games), its DEP-5 copyright, changelog.Debian.gz and
manual page gzipped without name or time; its fields are filled in with a description of at
most 80 columns; each depends on the packages that hold the SFML libraries its program links
(2.5 on Debian 12, 2.6 on 13); the show depends on what it links and nothing of the capture
program's, which depends on ffmpeg; debian/control names the show's own web page and event date, and
debian/copyright gives the project's own licence texts; and lintian
--pedantic on the .changes (the source package and every binary package) finds no tag that is
not overridden.

usage: check_deb.py --version UPSTREAM [--suite bookworm|trixie] [--changes FILE] [--jobs N]
                    [--architecture ARCH]
--changes checks a build already made (make package, make package-trixie inside its root,
make package-arm64); without it the packages are built afresh into a scratch folder. --suite
defaults to the release this runs on (Debian 13's make test checks trixie's packages).
"""
import argparse
import glob
import gzip
import os
import re
import subprocess
import sys
import tempfile

import show_facts
from check_install import expected_files
from release_checks import Checks

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_DEBIAN = os.path.join(SOURCE, "scripts", "release", "build-debian")
SUFFIX = {"bookworm": "", "trixie": "+deb13"}
SFML_LIBRARIES = r"^libsfml-\w+\.so\."    # the window library's runtimes, whichever release
# package -> (component, section, packages it must depend on, packages it must not)
PACKAGES = {
    "quorel-invitation": ("show", "games", ["libc6", "libstdc++6", "libx11-6", "libglx0"],
                          ["ffmpeg", "libopengl0", "libgl1"]),
    "quorel-capture": ("capture", "video", ["ffmpeg", "libc6", "libglx0"], []),
}
# The machine readelf names in the programs of each architecture's packages.
ELF_MACHINE = {"amd64": "Advanced Micro Devices X86-64", "arm64": "AArch64"}
DESCRIPTION_COLUMNS = 80
GZIP_NAME_FLAG = 0x08
GZIP_BEST = 2                   # the extra flags byte of gzip -9


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, stdout=subprocess.PIPE,
                          text=True).stdout.strip()


def extract(deb, folder):
    subprocess.run(["dpkg-deb", "-x", deb, folder], check=True)
    return folder


def dep5_licence(name, text):
    """A stand-alone License paragraph: the text indented by one space, blank lines as " ."."""
    lines = [" " + line if line.strip() else " ." for line in text.strip("\n").splitlines()]
    return "License: %s\n%s\n" % (name, "\n".join(lines))


def copyright_texts(checks):
    """debian/copyright gives each licence in full as the project has it: the zlib licence of
    LICENSE's last part, the font's and the media's from packaging/licenses."""
    def read(*path):
        with open(os.path.join(SOURCE, *path), encoding="utf-8") as f:
            return f.read()
    copyright = read("debian", "copyright")
    own = read("LICENSE")
    marker = "The zlib licence\n"
    if not checks.expect(marker in own, "LICENSE has no part headed %r" % marker.strip()):
        return
    for name, text in [("Zlib", own.split(marker, 1)[1]),
                       ("OFL-1.1", read("packaging", "licenses", "OFL-1.1.txt")),
                       ("CC-BY-4.0", read("packaging", "licenses", "CC-BY-4.0.txt"))]:
        checks.expect(dep5_licence(name, text) in copyright,
                      "debian/copyright's %s text is not the project's own" % name)


def build_packages(folder, suite, jobs):
    """The source package made from the tree, then the binary packages from it alone: the
    .changes, None if a step failed (its output is noted)."""
    steps = [lambda: [BUILD_DEBIAN, "source", "--suite", suite, folder],
             lambda: [BUILD_DEBIAN, "binary", "--jobs", str(jobs)] + glob.glob(os.path.join(folder, "*.dsc")) + [folder]]
    for step in steps:
        made = subprocess.run(step(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if made.returncode != 0:
            return None, made.stdout
    found = glob.glob(os.path.join(folder, "*.changes"))
    return (found[0] if len(found) == 1 else None), "found %s" % found


def changes_files(changes):
    """The files a .changes names, by name."""
    with open(changes) as f:
        text = f.read()
    listed = text.split("\nFiles:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[-1] for line in listed.splitlines() if line.startswith(" ")]


def control_facts(checks):
    """debian/control states the show's web page and event date as the show has them."""
    with open(os.path.join(SOURCE, "debian", "control")) as f:
        control = f.read()
    web_page, event_date = show_facts.web_page(), show_facts.event_date()
    checks.expect(re.search(r"^Homepage: %s$" % re.escape(web_page), control, re.M),
                  "debian/control's Homepage is not the show's web page %s" % web_page)
    checks.expect("(%s)" % event_date in control,
                  "debian/control's description does not give the event's date %s" % event_date)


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


def this_release():
    """The code name of the Debian release this runs on, if it is one the packages are made for:
    the suite a build here is checked as by default."""
    try:
        with open("/etc/os-release") as f:
            found = re.search(r"^VERSION_CODENAME=(\S+)$", f.read(), re.M)
    except OSError:
        return "bookworm"
    return found.group(1) if found and found.group(1) in SUFFIX else "bookworm"


def linked_packages(program, architecture):
    """The packages of this system that hold the SFML libraries the program links (its NEEDED
    sonames), for the packages' architecture: libsfml-audio2.5 on Debian 12, 2.6 on 13. Returns
    (packages, sonames)."""
    dynamic = subprocess.run(["readelf", "-d", program], check=True, stdout=subprocess.PIPE, text=True).stdout
    sonames = [name for name in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
               if re.match(SFML_LIBRARIES, name)]
    owners = set()
    for soname in sonames:
        found = subprocess.run(["dpkg-query", "-S", "*/" + soname], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True).stdout
        owners.update(package for package, arch in re.findall(r"^([^:\s]+):(\S+): ", found, re.M)
                      if arch == architecture)
    return sorted(owners), sonames


def check_package(checks, deb, package, version, suite, architecture):
    component, section, must, must_not = PACKAGES[package]
    for name, wanted in [("Package", package), ("Version", version), ("Section", section),
                         ("Architecture", architecture)]:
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
    for foreign in must_not:
        checks.expect(foreign not in names, "%s: Depends names %s, which it does not need" % (package, foreign))

    with tempfile.TemporaryDirectory(prefix="quorel-deb-files-") as folder:
        extract(deb, folder)
        files = sorted(os.path.relpath(os.path.join(d, n), folder) for d, _, ns in os.walk(folder) for n in ns)
        programs = [name for name in files if name.startswith(("usr/games/", "usr/bin/"))]
        sfml, sonames = linked_packages(os.path.join(folder, programs[0]), architecture) if programs else ([], [])
        checks.expect(sonames and len(sfml) == len(sonames), "%s: its program links SFML's %s, held here by %s"
                      % (package, sonames, sfml))
        for runtime in must + sfml:
            checks.expect(runtime in names, "%s: Depends lacks %s" % (package, runtime))
        docs = "usr/share/doc/%s/" % package
        manuals = [name for name in expected_files(component) if name.startswith("share/man/")]
        overrides = overrides_file(suite, package)
        expected = sorted(
            ["usr/" + name for name in expected_files(component) if name not in manuals]
            + ["usr/" + name + ".gz" for name in manuals]
            + [docs + "copyright", docs + "changelog.Debian.gz"]
            + [docs + doc + ".gz" for doc in package_docs(package)]
            + (["usr/share/lintian/overrides/" + package] if os.path.isfile(overrides) else []))
        checks.expect(files == expected, "%s: files missing %s, unexpected %s" % (
            package, sorted(set(expected) - set(files)), sorted(set(files) - set(expected))))
        for name in files:
            if name.endswith(".gz"):
                check_gzip(checks, os.path.join(folder, name), "%s: %s" % (package, name))
        if os.path.isfile(os.path.join(folder, docs + "copyright")):
            check_copyright(checks, os.path.join(folder, docs + "copyright"), package)
        changelog = os.path.join(folder, docs + "changelog.Debian.gz")
        if os.path.isfile(changelog):
            with gzip.open(changelog, "rt") as f:
                first = f.readline()
            checks.expect(first.startswith("quorel-invitation (%s) " % version),
                          "%s: the changelog's latest entry is %r, not version %s" % (package, first.strip(), version))
        for program in programs:
            sections = subprocess.run(["readelf", "-S", "-d", os.path.join(folder, program)], check=True,
                                      stdout=subprocess.PIPE, text=True).stdout
            checks.expect(".comment" not in sections and ".debug_" not in sections and ".symtab" not in sections,
                          "%s: %s is not stripped of symbols, debug data and .comment" % (package, program))
            checks.expect("BIND_NOW" in sections and "(FLAGS_1)" in sections and "NOW" in sections,
                          "%s: %s is not linked with -z now" % (package, program))
            machine = subprocess.run(["readelf", "-h", os.path.join(folder, program)], check=True,
                                     stdout=subprocess.PIPE, text=True).stdout
            wanted = ELF_MACHINE.get(architecture, architecture)
            checks.expect(re.search(r"^\s*Machine:\s+%s$" % re.escape(wanted), machine, re.M),
                          "%s: %s is not a program for %s" % (package, program, wanted))


def overrides_file(suite, package):
    """The package's lintian overrides: debian/'s for bookworm, packaging/'s for a later suite."""
    if suite == "bookworm":
        return os.path.join(SOURCE, "debian", package + ".lintian-overrides")
    return os.path.join(SOURCE, "packaging", "debian", "lintian-overrides", suite, package)


def package_docs(package):
    """The files debian/PACKAGE.docs adds to the package's documentation."""
    path = os.path.join(SOURCE, "debian", package + ".docs")
    if not os.path.isfile(path):
        return []
    with open(path) as f:
        return [os.path.basename(line.strip()) for line in f if line.strip()]


def lintian(checks, changes):
    """Every tag lintian --pedantic reports on the .changes (the source package and the binary
    packages), infos too and overrides aside, fails: an override that nothing uses any more is
    such an info."""
    result = subprocess.run(["lintian", "--info", "--display-info", "--pedantic", "--tag-display-limit", "0", changes],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
    checks.note("lintian --pedantic: %d tags%s" % (len(tags), "".join("\n  " + tag for tag in tags)))
    checks.expect(not tags, "lintian reports tags that are not overridden")
    # Status 1 is an error tag, already counted; anything higher is lintian itself failing.
    checks.expect(result.returncode in (0, 1), "lintian did not run (status %d):\n%s" % (
        result.returncode, result.stdout))


def check_build(checks, changes, version, suite, wanted_architecture):
    listed = changes_files(changes)
    with open(changes) as f:
        architecture = re.search(r"^Architecture: (?:source )?(\S+)", f.read(), re.M).group(1)
    if wanted_architecture:
        checks.expect(architecture == wanted_architecture, "%s is a build for %s, not %s" % (
            os.path.basename(changes), architecture, wanted_architecture))
    folder = os.path.dirname(changes)
    for package in PACKAGES:
        name = "%s_%s_%s.deb" % (package, version, architecture)
        deb = os.path.join(folder, name)
        if checks.expect(name in listed and os.path.isfile(deb), "%s names no %s" % (changes, name)):
            checks.note("%s: %d bytes" % (name, os.path.getsize(deb)))
            check_package(checks, deb, package, version, suite, architecture)
    lintian(checks, changes)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--suite", choices=sorted(SUFFIX), default=this_release(),
                        help="the suite the packages are made for (default: this system's, %(default)s)")
    parser.add_argument("--changes")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="parallel jobs (default: the CPUs this process may run on)")
    parser.add_argument("--architecture", help="the architecture the packages must be built for "
                        "(default: the one the .changes names)")
    args = parser.parse_args()
    checks = Checks("debian-package")
    control_facts(checks)
    copyright_texts(checks)
    debian_version = subprocess.run(["dpkg-parsechangelog", "-l", os.path.join(SOURCE, "debian", "changelog"),
                                     "-SVersion"], check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
    checks.expect(debian_version.split("-")[0] == args.version, "debian/changelog's latest version %s is not "
                  "the project's %s" % (debian_version, args.version))
    version = debian_version + SUFFIX[args.suite]
    if args.changes:
        check_build(checks, os.path.abspath(args.changes), version, args.suite, args.architecture)
        return checks.finish()
    with tempfile.TemporaryDirectory(prefix="quorel-debs-") as scratch:
        changes, output = build_packages(scratch, args.suite, args.jobs)
        if checks.expect(changes, "the packages were not built:\n" + output):
            check_build(checks, changes, version, args.suite, args.architecture)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
