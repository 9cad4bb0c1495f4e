"""Which licence texts the Windows zip must carry, read from what the linker linked.

The executable and OpenAL32.dll are each linked with a map (ld -Map). Every archive the linker
took a member from and every object file it loaded is named there; each is looked up in the
table below, which says whose code it is. A library the table does not know stops the packing:
whoever links a new library decides its licence, and the zip never ships code without one.

Code of the program being linked (the paths its own build folder gives, relative in the map)
is that program's: the show's for the executable, OpenAL Soft's for the DLL.
"""
import fnmatch
import os
import re
import subprocess

# The show's own licence, the LICENSE file at the top of the source tree.
OWN = "quorel-invitation"
# Import libraries of Windows' own DLLs: their code is Windows', which ships no licence text.
WINDOWS = None

# basename pattern -> licence folder (its name in deps/share/licenses and in LICENSES/)
LINKED_LIBRARIES = [
    ("libsfml-*.a", "sfml"),
    ("libFLAC.a", "flac"),
    ("libogg.a", "libogg"),
    ("libvorbis.a", "libvorbis"),
    ("libvorbisenc.a", "libvorbis"),
    ("libvorbisfile.a", "libvorbis"),
    ("libfreetype.a", "freetype"),
    ("libOpenAL32.dll.a", "openal-soft"),
    # GCC's runtime: GPL 3 with the GCC Runtime Library Exception.
    ("libstdc++.a", "gcc-runtime"),
    ("libsupc++.a", "gcc-runtime"),
    ("libgcc.a", "gcc-runtime"),
    ("libgcc_eh.a", "gcc-runtime"),
    ("libatomic.a", "gcc-runtime"),
    ("crtbegin.o", "gcc-runtime"),
    ("crtend.o", "gcc-runtime"),
    # MinGW-w64's C runtime start-up, its helpers and its POSIX threads.
    ("crt2.o", "mingw-w64-runtime"),
    ("dllcrt2.o", "mingw-w64-runtime"),
    ("libmingw32.a", "mingw-w64-runtime"),
    ("libmingwex.a", "mingw-w64-runtime"),
    ("libmsvcrt.a", "mingw-w64-runtime"),
    ("libmoldname.a", "mingw-w64-runtime"),
    ("libpthread.a", "mingw-w64-runtime"),
    ("libwinpthread.a", "mingw-w64-runtime"),
    ("libuuid.a", "mingw-w64-runtime"),
    ("libm.a", "mingw-w64-runtime"),
    ("libadvapi32.a", WINDOWS),
    ("libavrt.a", WINDOWS),
    ("libcomdlg32.a", WINDOWS),
    ("libgdi32.a", WINDOWS),
    ("libkernel32.a", WINDOWS),
    ("libole32.a", WINDOWS),
    ("liboleaut32.a", WINDOWS),
    ("libopengl32.a", WINDOWS),
    ("libshell32.a", WINDOWS),
    ("libuser32.a", WINDOWS),
    ("libwinmm.a", WINDOWS),
    ("libwinspool.a", WINDOWS),
]

# The DLLs the zip may ship, each with the program whose code it is.
SHIPPED_DLLS = {"OpenAL32.dll": "openal-soft"}

# DLLs every Windows has; an executable may import these without shipping them.
WINDOWS_DLLS = {"advapi32.dll", "avrt.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll",
                "msvcrt.dll", "ole32.dll", "oleaut32.dll", "opengl32.dll", "shell32.dll",
                "user32.dll", "winmm.dll", "winspool.drv"}

OBJDUMP = "x86_64-w64-mingw32-objdump"
ARCHIVE_MEMBER = re.compile(r"^(\S+\.a)\(")           # path/libx.a(member.o)
LOADED_OBJECT = re.compile(r"^LOAD (\S+\.(?:o|obj))$")  # LOAD path/crt2.o


class NotShippable(Exception):
    pass


def linked_inputs(map_text):
    """The archives the linker took members from and the object files it loaded."""
    inputs = set()
    used, _, layout = map_text.partition("\nLinker script and memory map\n")
    for line in used.splitlines():
        match = ARCHIVE_MEMBER.match(line)
        if match:
            inputs.add(match.group(1))
    for line in layout.splitlines():
        match = LOADED_OBJECT.match(line)
        if match:
            inputs.add(match.group(1))
    return inputs


def licence_of(path, own):
    """The licence folder of one linked input: the table's for a library, OWN's for the
    program's own build (a relative path), or WINDOWS for an import library of Windows."""
    if not os.path.isabs(path):
        return own
    name = os.path.basename(path)
    for pattern, licence in LINKED_LIBRARIES:
        if fnmatch.fnmatchcase(name, pattern):
            return licence
    raise NotShippable("%s is linked in, but whose licence it carries is not known "
                     "(scripts/windows/licences.py)" % path)


def licences_for_map(map_text, own):
    """Every licence folder the code linked by one map needs."""
    found = {licence_of(path, own) for path in linked_inputs(map_text)}
    found.discard(WINDOWS)
    if not found - {own}:
        raise NotShippable("the link map names no library at all; is it a map of ld's?")
    return found


def imported_dlls(binary):
    """The DLL names a PE file imports, as its import table spells them."""
    dump = subprocess.run([OBJDUMP, "-p", binary], check=True, capture_output=True, text=True).stdout
    return re.findall(r"^\s*DLL Name: (\S+)$", dump, re.M)


def check_imports(binary, shipped):
    """Each DLL the binary imports is Windows' own or shipped beside it."""
    shipped_lower = {name.lower() for name in shipped}
    for dll in imported_dlls(binary):
        if dll.lower() not in WINDOWS_DLLS and dll.lower() not in shipped_lower:
            raise NotShippable("%s imports %s, which is neither part of Windows nor in the zip"
                             % (os.path.basename(binary), dll))
