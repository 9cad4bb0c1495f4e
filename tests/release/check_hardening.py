#!/usr/bin/python3
"""hardening-check on every program the release ships: the show and the capture program of
each Debian package (Debian 12 and 13 on amd64, Debian 12 on arm64) and the portable archive's
show. Each must be a position-independent executable with a stack protector, fortified
functions, read-only relocations bound at start, and on amd64 control-flow protection (IBT and
shadow-stack notes); arm64 has no such notes to check.

usage: check_hardening.py --build DIR [--trixie DIR] [--arm64 DIR]
Each folder holds its packages' .changes (make package, make package-trixie, make
package-arm64); --build also holds the portable archive.
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tarfile
import tempfile


from checks import Checks

PACKAGES = ["quorel-invitation", "quorel-capture"]
# hardening-check's option that skips a feature the architecture does not have.
SKIP = {"arm64": ["--nocfprotection"]}


def programs_of_deb(deb, folder):
    subprocess.run(["dpkg-deb", "-x", deb, folder], check=True)
    return sorted(glob.glob(os.path.join(folder, "usr", "games", "*")) + glob.glob(os.path.join(folder, "usr", "bin", "*")))


def hardening_check(checks, program, label, architecture):
    result = subprocess.run(["hardening-check"] + SKIP.get(architecture, []) + [program],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    report = result.stdout.replace(program, label)
    checks.note(report.rstrip())
    checks.expect(result.returncode == 0, "%s: hardening-check fails" % label)
    if architecture == "amd64":
        checks.expect(re.search(r"Control flow integrity: yes", report), "%s: no control-flow protection" % label)


def debian_programs(checks, folder, scratch):
    changes = glob.glob(os.path.join(folder, "*.changes"))
    if not checks.expect(len(changes) == 1, "expected one .changes in %s, found %s" % (folder, changes)):
        return
    with open(changes[0]) as f:
        text = f.read()
    architecture = re.search(r"^Architecture: (?:source )?(\S+)", text, re.M).group(1)
    for package in PACKAGES:
        debs = re.findall(r"^ \S+ \d+ \S+ \S+ (%s_\S+\.deb)$" % re.escape(package), text, re.M)
        if not checks.expect(len(debs) == 1, "%s names no %s package" % (changes[0], package)):
            continue
        extracted = os.path.join(scratch, debs[0])
        programs = programs_of_deb(os.path.join(folder, debs[0]), extracted)
        checks.expect(programs, "%s holds no program" % debs[0])
        for program in programs:
            hardening_check(checks, program, "%s: /%s" % (debs[0], os.path.relpath(program, extracted)), architecture)


def portable_program(checks, folder, scratch):
    archives = glob.glob(os.path.join(folder, "quorel-invitation-*-linux-x86_64.tar.gz"))
    if not checks.expect(len(archives) == 1, "expected one portable archive in %s, found %s" % (folder, archives)):
        return
    with tarfile.open(archives[0]) as tar:
        members = [member for member in tar.getmembers() if member.name.endswith("/quorel-invitation")]
        if not checks.expect(len(members) == 1, "the portable archive holds no show"):
            return
        tar.extract(members[0], scratch)
    hardening_check(checks, os.path.join(scratch, members[0].name),
                    "%s: %s" % (os.path.basename(archives[0]), members[0].name), "amd64")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--trixie")
    parser.add_argument("--arm64")
    args = parser.parse_args()
    checks = Checks("hardening")
    with tempfile.TemporaryDirectory(prefix="quorel-hardening-") as scratch:
        for folder in filter(None, [args.build, args.trixie, args.arm64]):
            debian_programs(checks, os.path.abspath(folder), scratch)
        portable_program(checks, os.path.abspath(args.build), scratch)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
