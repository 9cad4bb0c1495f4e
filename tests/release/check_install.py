#!/usr/bin/python3
"""The install tree: `cmake --install` into a fresh prefix holds exactly the release's files,
the menu entry and the metainfo pass their validators, the manual page renders without a
warning, and every icon is the logo recipe painted at its size, pixel-crisp.

usage: check_install.py --build DIR --recipe LOGO.txt --logo LOGO.png --version VERSION
"""
import argparse
import os
import subprocess
import sys
import tempfile

from release_checks import Checks, png_pixels

APP_ID = "example.quorel.Invitation"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Manual page -> the headings it must have.
MANUALS = {"share/man/man6/quorel-invitation.6": ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "EXIT STATUS"),
           "share/man/man1/quorel-capture.1": ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS")}


def release_extras():
    """The files of the source tree shipped beside the show's documentation."""
    with open(os.path.join(SOURCE, "packaging", "release-extras.txt")) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def expected_files(component):
    """The release's files under the prefix, for one install component: the show's or the
    capture program's."""
    if component == "capture":
        return sorted(["bin/quorel-capture", "share/man/man1/quorel-capture.1"])
    return sorted(
        ["games/quorel-invitation",
         "share/man/man6/quorel-invitation.6",
         "share/applications/%s.desktop" % APP_ID,
         "share/metainfo/%s.metainfo.xml" % APP_ID]
        + ["share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID) for size in ICON_SIZES]
        + ["share/doc/quorel-invitation/" + os.path.basename(extra) for extra in release_extras()])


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


def check_files(checks, prefix):
    """Exactly the release's files, of both components."""
    expected = sorted(expected_files("show") + expected_files("capture"))
    found = installed_files(prefix)
    checks.expect(found == expected, "installed files differ: missing %s, unexpected %s" % (
        sorted(set(expected) - set(found)), sorted(set(found) - set(expected))))


def check_menu_entry(checks, share):
    desktop = os.path.join(share, "applications", APP_ID + ".desktop")
    if not os.path.exists(desktop):
        return
    validate(checks, ["desktop-file-validate", desktop], "desktop-file-validate")
    with open(desktop) as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    checks.expect(entry.get("Exec") == "quorel-invitation" and entry.get("Icon") == APP_ID,
                  "the menu entry's Exec %r and Icon %r are not the bare names" % (entry.get("Exec"), entry.get("Icon")))


def check_metainfo(checks, share, version):
    metainfo = os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")
    if not os.path.exists(metainfo):
        return
    validate(checks, ["appstreamcli", "validate", "--no-net", metainfo], "appstreamcli validate")
    with open(metainfo) as f:
        text = f.read()
    checks.expect('<release version="%s" date="' % version in text,
                  "the metainfo's release is not version %s" % version)


def check_manuals(checks, prefix, version):
    """Each manual page renders without a warning, with its sections and the version. That the
    capture's page names the options of its --help is check_manual.py's."""
    for relative, headings in MANUALS.items():
        manual = os.path.join(prefix, relative)
        if not os.path.exists(manual):
            continue
        name = os.path.basename(relative)
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        result = subprocess.run(["man", "--warnings", "-l", manual], env=env, text=True,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        checks.expect(result.returncode == 0 and not result.stderr.strip(),
                      "%s does not render cleanly: %s" % (name, result.stderr.strip()))
        for heading in headings:
            checks.expect("\n" + heading + "\n" in result.stdout, "%s has no %s section" % (name, heading))
        program = name.rsplit(".", 1)[0]
        checks.expect("%s %s" % (program, version) in result.stdout,
                      "%s does not carry version %s" % (name, version))


def check_icons(checks, share, recipe_path, logo):
    """The 512-pixel icon is the logo; every smaller one the recipe painted crisp at its size."""
    recipe = read_recipe(recipe_path)
    icons = os.path.join(share, "icons", "hicolor")
    big = os.path.join(icons, "512x512", "apps", APP_ID + ".png")
    if not os.path.exists(big):
        return
    big_pixels = png_pixels(big)[2]
    checks.expect(big_pixels == png_pixels(logo)[2],
                  "the 512x512 icon is not the logo the window shows (%s)" % logo)
    palette = {pixel for pixel in big_pixels if pixel[3] == 255}
    for size in ICON_SIZES:
        path = os.path.join(icons, "%dx%d" % (size, size), "apps", APP_ID + ".png")
        if os.path.exists(path):
            check_icon(checks, path, size, recipe, palette)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--recipe", required=True)
    parser.add_argument("--logo", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    checks = Checks("install-tree")
    with tempfile.TemporaryDirectory(prefix="quorel-install-") as prefix:
        subprocess.run(["cmake", "--install", args.build, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        share = os.path.join(prefix, "share")
        check_files(checks, prefix)
        check_menu_entry(checks, share)
        check_metainfo(checks, share, args.version)
        check_manuals(checks, prefix, args.version)
        check_icons(checks, share, args.recipe, args.logo)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
