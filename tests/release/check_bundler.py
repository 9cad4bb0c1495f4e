#!/usr/bin/python3
"""The portable folder's bundling step on small programs compiled for the purpose: it bundles a
library that is not on the system list and gives it its RUNPATH and its licence text, fails on
a library the system cannot find, on a bundled library with no licence text, and on a symbol
newer than glibc 2.35 (arc4random came with 2.36), each time without writing the .nfo.

usage: check_bundler.py --source DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from release_checks import Checks

FIXTURE_LIBRARY = "libquorelfixture.so.1"
FIXTURE_LICENCE = "Fixture.txt"
LIBRARY_SOURCE = "int fixture_answer(void) { return 42; }\n"
# C++ like the show, so that each asks for GLIBCXX_ versions as well.
PROGRAMS = {
    "plain": '#include <string>\nextern "C" int fixture_answer(void);\n'
             'int main() { return std::to_string(fixture_answer()) == "42" ? 0 : 1; }\n',
    "new-glibc": "#include <cstdlib>\n#include <string>\n"
                 "int main() { return static_cast<int>(std::to_string(arc4random()).size() > 99); }\n",
}

# name, program, whether the fixture library stays findable, whether the licence list names it,
# expected status, expected message
CASES = [
    ("bundles a private library", "plain", True, True, 0, None),
    ("library the system cannot find", "plain", False, True, 1, r"cannot find libquorelfixture\.so\.1"),
    ("library without a licence text", "plain", True, False, 1, r"no licence text for libquorelfixture\.so\.1"),
    ("symbol newer than glibc 2.35", "new-glibc", True, True, 1, r"above the ceiling.*GLIBC_2\.36"),
]


def licence_folders(scratch, source):
    """The release's licence folder as it is, and a copy that also names the fixture library."""
    plain = os.path.join(source, "packaging", "licenses")
    named = os.path.join(scratch, "licenses")
    shutil.copytree(plain, named)
    with open(os.path.join(named, "libraries.txt"), "a") as f:
        f.write("libquorelfixture.so.*  %s\n" % FIXTURE_LICENCE)
    with open(os.path.join(named, FIXTURE_LICENCE), "w") as f:
        f.write("The fixture library's licence.\n")
    return {False: plain, True: named}


def compile_fixtures(folder):
    library_dir = os.path.join(folder, "private")
    os.makedirs(library_dir)
    with open(os.path.join(folder, "library.c"), "w") as f:
        f.write(LIBRARY_SOURCE)
    subprocess.run(["cc", "-shared", "-fPIC", "-Wl,-soname," + FIXTURE_LIBRARY, "-o",
                    os.path.join(library_dir, FIXTURE_LIBRARY), os.path.join(folder, "library.c")], check=True)
    programs = {}
    for name, source in PROGRAMS.items():
        path = os.path.join(folder, name + ".cpp")
        with open(path, "w") as f:
            f.write(source)
        programs[name] = os.path.join(folder, name)
        command = ["c++", "-o", programs[name], path]
        if "fixture_answer" in source:
            command += [os.path.join(library_dir, FIXTURE_LIBRARY)]
        subprocess.run(command, check=True)
    return library_dir, programs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    bundler = os.path.join(args.source, "scripts", "release", "bundle-portable")
    packaging = os.path.join(args.source, "packaging", "portable")
    checks = Checks("bundler")
    with tempfile.TemporaryDirectory(prefix="quorel-bundler-") as scratch:
        library_dir, programs = compile_fixtures(scratch)
        licences = licence_folders(scratch, args.source)
        for index, (label, program, findable, licensed, status, message) in enumerate(CASES):
            folder = os.path.join(scratch, "folder-%d" % index)
            os.makedirs(folder)
            executable = os.path.join(folder, "quorel-invitation")
            subprocess.run(["cp", programs[program], executable], check=True)
            env = dict(os.environ)
            env["LD_LIBRARY_PATH"] = library_dir if findable else ""
            result = subprocess.run(
                ["/usr/bin/python3", bundler, "--folder", folder, "--executable", "quorel-invitation",
                 "--system-libraries", os.path.join(packaging, "system-libraries.txt"),
                 "--licences", licences[licensed], "--own-licence", os.path.join(args.source, "LICENSE"),
                 "--openal-source", "openal-fixture.tar.gz", "--version", "0.0.1"],
                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if not checks.expect(result.returncode == status, "%s: status %d, expected %d:\n%s" % (
                    label, result.returncode, status, result.stdout)):
                continue
            nfo = os.path.join(folder, "quorel-invitation.nfo")
            if message:
                checks.expect(re.search(message, result.stdout), "%s: no message matching %r in:\n%s" % (
                    label, message, result.stdout))
                checks.expect(not os.path.exists(nfo), "%s: the .nfo was written anyway" % label)
                continue
            copy = os.path.join(folder, "lib", FIXTURE_LIBRARY)
            checks.expect(os.path.isfile(copy), "%s: lib/%s is missing" % (label, FIXTURE_LIBRARY))
            checks.expect(sorted(os.listdir(os.path.join(folder, "lib"))) == [FIXTURE_LIBRARY],
                          "%s: lib/ holds %s" % (label, os.listdir(os.path.join(folder, "lib"))))
            dynamic = subprocess.run(["readelf", "-d", executable], stdout=subprocess.PIPE, text=True).stdout
            checks.expect("Library runpath: [$ORIGIN/lib]" in dynamic, "%s: the executable has no $ORIGIN/lib RUNPATH" % label)
            # Runs with no search path at all: only the RUNPATH can find the bundled copy.
            ran = subprocess.run([executable], env={"PATH": "/usr/bin:/bin"})
            checks.expect(ran.returncode == 0, "%s: the bundled program ends with status %d" % (label, ran.returncode))
            with open(nfo) as f:
                text = f.read()
            checks.expect("lib/" + FIXTURE_LIBRARY in text and "version 0.0.1" in text,
                          "%s: the .nfo lacks the file list or the version" % label)
            checks.expect(re.search(r"GLIBC_2\.\d+ \(needed by quorel-invitation", text),
                          "%s: the .nfo does not state the executable's GLIBC_ version" % label)
            checks.expect(os.path.isfile(os.path.join(folder, "LICENSES", FIXTURE_LICENCE)),
                          "%s: LICENSES/ lacks the bundled library's %s" % (label, FIXTURE_LICENCE))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
