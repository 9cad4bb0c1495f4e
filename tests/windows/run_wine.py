#!/usr/bin/python3
"""Runs the Windows form of the invitation under Wine, checked as the end-to-end cases check the
Linux program: each case on its own private X server with the sound captured, the stand-in URL
opener first on the search path and the harness of tests/e2e driving it.

usage: run_wine.py (--program EXE | --zip ZIP) --assets DIR --work DIR [CASE ...]
       run_wine.py --list

With --zip the program is the one in the zip, unpacked into WORK/unpacked, so the cases also
show that the zip holds everything the executable needs.

Every run of the script makes a fresh Wine prefix in WORK/prefix, so nothing of an earlier run
or of the user's own Wine set-up takes part. Wine's own diagnostics are switched off: they are
Wine's, not the program's, and the cases check that the program writes nothing of its own.
Environment: QUOREL_E2E_SHOTS=1 keeps every screenshot as a PNG in the case's folder.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

from harness.world import World          # noqa: E402
from harness.xserver import XServer      # noqa: E402
from wine_cases import CASES             # noqa: E402

EXECUTABLE = "quorel-invitation.exe"
ZIP_HOLDS = [EXECUTABLE, "OpenAL32.dll", "README.txt", "file_id.diz", "LICENSES/openal-soft/COPYING.txt"]
BOOT_TIMEOUT = 120      # seconds for wineboot to set up a fresh prefix (about 8 s here)
# The test X servers have no window manager. Wine waits up to two seconds for one to withdraw
# each window it closes (so every quit would take two seconds) unless its windows are unmanaged.
UNMANAGED_WINDOWS = ["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                     "/d", "N", "/f"]


def wine_environment(prefix):
    """What every Wine process of this run sees: the fresh prefix, and no diagnostics."""
    os.environ["WINEPREFIX"] = prefix
    os.environ["WINEDEBUG"] = "-all"
    os.environ.pop("WINEARCH", None)
    os.environ.pop("WINESERVER", None)


def boot_prefix(prefix, log_dir):
    """Makes the prefix with wineboot on an X server of its own; returns the seconds it took."""
    shutil.rmtree(prefix, ignore_errors=True)
    started = time.monotonic()
    xserver = XServer(os.path.join(log_dir, "wineboot-xvfb.log"))
    try:
        env = dict(os.environ, **xserver.env())
        with open(os.path.join(log_dir, "wineboot.log"), "wb") as log:
            for command in (["wineboot", "--init"], UNMANAGED_WINDOWS):
                subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=log,
                               stderr=subprocess.STDOUT, timeout=BOOT_TIMEOUT, check=True)
            subprocess.run(["wineserver", "--wait"], env=env, stdout=log, stderr=subprocess.STDOUT,
                           timeout=BOOT_TIMEOUT, check=False)
    finally:
        xserver.stop()
    if not os.path.isdir(os.path.join(prefix, "drive_c", "windows")):
        raise RuntimeError("wineboot made no Windows folder in %s (see %s)"
                           % (prefix, os.path.join(log_dir, "wineboot.log")))
    return time.monotonic() - started


def unpack(zip_path, work):
    """Unpacks the zip into WORK/unpacked; returns the executable's path in it."""
    target = os.path.join(work, "unpacked")
    shutil.rmtree(target, ignore_errors=True)
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(target)
        names = archive.namelist()
    folders = {name.split("/", 1)[0] for name in names}
    if len(folders) != 1:
        raise SystemExit("run_wine: %s does not hold one folder but %s" % (zip_path, sorted(folders)))
    folder = folders.pop()
    missing = [name for name in ZIP_HOLDS if folder + "/" + name not in names]
    if missing:
        raise SystemExit("run_wine: %s lacks %s" % (zip_path, ", ".join(missing)))
    print("run_wine: running the executable of %s, which holds %s"
          % (os.path.basename(zip_path), ", ".join(name.split("/", 1)[1] for name in names)), flush=True)
    return os.path.join(target, folder, EXECUTABLE)


def end_wine():
    """Ends every Wine process of the prefix, so the next case starts on its own X server."""
    subprocess.run(["wineserver", "--kill"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=30, check=False)
    subprocess.run(["wineserver", "--wait"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=30, check=False)


def main():
    parser = argparse.ArgumentParser(description="Runs the Windows invitation's cases under Wine.")
    parser.add_argument("cases", nargs="*", metavar="CASE", help="cases to run (all when none)")
    parser.add_argument("--list", action="store_true", help="list the cases and stop")
    parser.add_argument("--program", help="quorel-invitation.exe, with OpenAL32.dll beside it")
    parser.add_argument("--zip", help="the Windows zip, to run the executable it holds")
    parser.add_argument("--assets", help="the assets folder the executable was built from")
    parser.add_argument("--work", help="folder for the prefix, the captures and the screenshots")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if bool(args.program) == bool(args.zip):
        parser.error("give either --program or --zip")
    for option in ("assets", "work"):
        if not getattr(args, option):
            parser.error("--%s is required" % option)
    names = args.cases or list(CASES)
    unknown = [name for name in names if name not in CASES]
    if unknown:
        parser.error("unknown case(s) %s; --list shows them" % ", ".join(unknown))
    for tool in ("wine", "wineboot", "wineserver", "Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            parser.error("%s is missing (scripts/install-deps --test --windows installs it)" % tool)
    assets, work = os.path.abspath(args.assets), os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    program = os.path.abspath(args.program) if args.program else unpack(os.path.abspath(args.zip), work)
    if not os.path.isfile(program):
        parser.error("%s does not exist" % program)

    prefix = os.path.join(work, "prefix")
    wine_environment(prefix)
    print("run_wine: making a fresh Wine prefix in %s" % prefix, flush=True)
    print("run_wine: wineboot took %.1f s" % boot_prefix(prefix, work), flush=True)

    passed, failed = [], []
    try:
        for name in names:
            started = time.monotonic()
            print("run_wine: %s" % name, flush=True)
            with World(name, program, assets, work) as world:
                world.run(CASES[name], world)
                # Before the X server goes: Wine's helpers would report the lost connection.
                end_wine()
                result = world.finish()
            print("%s: %.1f s" % (name, time.monotonic() - started), flush=True)
            (failed if result else passed).append(name)
    finally:
        end_wine()
    if failed:
        print("run_wine: failed: %s" % ", ".join(failed))
    print("%d passed, %d failed" % (len(passed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
