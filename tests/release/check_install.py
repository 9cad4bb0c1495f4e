#!/usr/bin/python3
"""The install tree: `cmake --install` into a fresh prefix holds exactly the release's files,
the menu entry and the metainfo pass their validators, the manual page renders without a
warning, and every icon is the logo recipe painted at its size, pixel-crisp.

usage: check_install.py --build DIR --recipe LOGO.txt --logo LOGO.png --version VERSION
                        [--extra-program NAME]
"""
import argparse
import os
import subprocess
import sys
import tempfile

from release_checks import Checks, png_pixels

APP_ID = "example.quorel.Invitation"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
PROGRAMS = ["quorel-invitation"]


def expected_files(programs):
    """The release's files under the prefix, for the programs this build has."""
    return sorted(
        ["bin/" + program for program in programs]
        + ["share/man/man6/quorel-invitation.6",
           "share/applications/%s.desktop" % APP_ID,
           "share/metainfo/%s.metainfo.xml" % APP_ID]
        + ["share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID) for size in ICON_SIZES])


def add_program_option(parser):
    parser.add_argument("--extra-program", default="",
                        help="a further program the build installs to bin/ (empty for none)")


def programs_of(args):
    return PROGRAMS + ([args.extra_program] if args.extra_program else [])


GRID = 16


def installed_files(prefix):
    found = []
    for folder, _, names in os.walk(prefix):
        found += [os.path.relpath(os.path.join(folder, name), prefix) for name in names]
    return sorted(found)


def read_recipe(path):
    with open(path) as f:
        rows = [line.rstrip("\n") for line in f
                if line.strip() and not line.startswith("# ") and line.rstrip("\n") != "#"]
    return [[cell == "#" for cell in row] for row in rows]


def first_pixel(cell, size):
    return (cell * size + GRID - 1) // GRID


def check_icon(checks, path, size, recipe, palette):
    """Crisp: every pixel fully opaque or fully clear, in the big logo's own colours; and the
    recipe's lit cells, and only they, are rainbow-coloured at the centre of their pixels."""
    width, height, pixels = png_pixels(path)
    label = "icon %dx%d" % (size, size)
    if not checks.expect((width, height) == (size, size), "%s is %dx%d" % (label, width, height)):
        return
    alphas = {pixel[3] for pixel in pixels}
    checks.expect(alphas <= {0, 255}, "%s has partly transparent pixels %s" % (label, sorted(alphas - {0, 255})[:5]))
    foreign = {pixel for pixel in pixels if pixel[3] == 255} - palette
    checks.expect(not foreign, "%s has %d colours the logo does not have, e.g. %s" % (label, len(foreign), sorted(foreign)[:3]))
    rim = min(palette, key=sum)  # the dark blue rim is the logo's darkest colour
    wrong = []
    for row in range(GRID):
        for column in range(GRID):
            # The pixel in the middle of the cell: cell = pixel x 16 / size, rounded down.
            x = (first_pixel(column, size) + first_pixel(column + 1, size) - 1) // 2
            y = (first_pixel(row, size) + first_pixel(row + 1, size) - 1) // 2
            pixel = pixels[y * size + x]
            lit = pixel[3] == 255 and pixel != rim
            if lit != recipe[row][column]:
                wrong.append((row, column))
    checks.expect(not wrong, "%s: cells %s do not follow the recipe" % (label, wrong[:6]))


def validate(checks, command, label):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    checks.expect(result.returncode == 0, "%s failed:\n%s" % (label, result.stdout))
    return result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--recipe", required=True)
    parser.add_argument("--logo", required=True)
    parser.add_argument("--version", required=True)
    add_program_option(parser)
    args = parser.parse_args()
    checks = Checks("install-tree")
    expected = expected_files(programs_of(args))
    with tempfile.TemporaryDirectory(prefix="quorel-install-") as prefix:
        subprocess.run(["cmake", "--install", args.build, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        found = installed_files(prefix)
        checks.expect(found == expected, "installed files differ: missing %s, unexpected %s" % (
            sorted(set(expected) - set(found)), sorted(set(found) - set(expected))))
        share = os.path.join(prefix, "share")

        desktop = os.path.join(share, "applications", APP_ID + ".desktop")
        if os.path.exists(desktop):
            validate(checks, ["desktop-file-validate", desktop], "desktop-file-validate")
            with open(desktop) as f:
                entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
            checks.expect(entry.get("Exec") == "quorel-invitation" and entry.get("Icon") == APP_ID,
                          "the menu entry's Exec %r and Icon %r are not the bare names" % (entry.get("Exec"), entry.get("Icon")))

        metainfo = os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")
        if os.path.exists(metainfo):
            validate(checks, ["appstreamcli", "validate", "--no-net", metainfo], "appstreamcli validate")
            with open(metainfo) as f:
                text = f.read()
            checks.expect('<release version="%s" date="' % args.version in text,
                          "the metainfo's release is not version %s" % args.version)

        manual = os.path.join(share, "man", "man6", "quorel-invitation.6")
        if os.path.exists(manual):
            env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
            result = subprocess.run(["man", "--warnings", "-l", manual], env=env, text=True,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            checks.expect(result.returncode == 0 and not result.stderr.strip(),
                          "the manual page does not render cleanly: %s" % result.stderr.strip())
            for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "EXIT STATUS"):
                checks.expect("\n" + heading + "\n" in result.stdout, "the manual page has no %s section" % heading)
            checks.expect("quorel-invitation %s" % args.version in result.stdout,
                          "the manual page does not carry version %s" % args.version)

        recipe = read_recipe(args.recipe)
        icons = os.path.join(share, "icons", "hicolor")
        big = os.path.join(icons, "512x512", "apps", APP_ID + ".png")
        if os.path.exists(big):
            big_pixels = png_pixels(big)[2]
            checks.expect(big_pixels == png_pixels(args.logo)[2],
                          "the 512x512 icon is not the logo the window shows (%s)" % args.logo)
            palette = {pixel for pixel in big_pixels if pixel[3] == 255}
            for size in ICON_SIZES:
                path = os.path.join(icons, "%dx%d" % (size, size), "apps", APP_ID + ".png")
                if os.path.exists(path):
                    check_icon(checks, path, size, recipe, palette)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
