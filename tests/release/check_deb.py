#!/usr/bin/python3
"""The Debian package, made by cpack into a fresh folder: its name, section games, maintainer
and description filled in, dependencies generated from the executable's libraries (the four
SFML runtimes among them), and exactly the install tree's files under /usr.

usage: check_deb.py --build DIR --version VERSION [--extra-program NAME]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

from check_install import add_program_option, expected_files, programs_of
from release_checks import Checks

SFML_RUNTIMES = ["libsfml-audio2.5", "libsfml-graphics2.5", "libsfml-system2.5", "libsfml-window2.5"]


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, stdout=subprocess.PIPE,
                          text=True).stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    add_program_option(parser)
    args = parser.parse_args()
    expected = expected_files(programs_of(args))
    checks = Checks("debian-package")
    with tempfile.TemporaryDirectory(prefix="quorel-deb-") as packages:
        made = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"),
                               "-B", packages], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        deb = os.path.join(packages, "quorel-invitation_%s_amd64.deb" % args.version)
        if not checks.expect(made.returncode == 0 and os.path.isfile(deb),
                             "cpack did not write %s:\n%s" % (os.path.basename(deb), made.stdout)):
            return checks.finish()
        for name, wanted in [("Package", "quorel-invitation"), ("Version", args.version),
                             ("Section", "games"), ("Architecture", "amd64")]:
            value = field(deb, name)
            checks.expect(value == wanted, "%s is %r, expected %r" % (name, value, wanted))
        checks.expect(re.search(r"<\S+@\S+>", field(deb, "Maintainer")), "the maintainer has no address")
        description = field(deb, "Description").splitlines()
        checks.expect(len(description) > 2 and description[0].strip(), "the description has no synopsis and text")
        depends = field(deb, "Depends")
        checks.note("Depends: " + depends)
        names = [part.split()[0] for part in depends.split(",") if part.strip()]
        for runtime in SFML_RUNTIMES + ["libc6", "libstdc++6"]:
            checks.expect(runtime in names, "Depends lacks %s" % runtime)
        listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, stdout=subprocess.PIPE, text=True).stdout
        files = sorted(line.split()[5][len("./usr/"):] for line in listing.splitlines()
                       if not line.startswith("d"))
        checks.expect(files == expected, "the package's files differ from the install tree: missing %s, unexpected %s" % (
            sorted(set(expected) - set(files)), sorted(set(files) - set(expected))))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
