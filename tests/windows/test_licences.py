#!/usr/bin/python3
"""The Windows zip's licence rules on small link maps of ld's shape: which licence texts the
linked code needs, a library nobody has named stopping the packing, and the zip's text files
getting Windows line ends while binaries stay as they are.

usage: test_licences.py
"""
import os
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "..", "..", "scripts", "windows")
import licences  # noqa: E402


def load_pack_zip():
    """The packing script as a module (it has no .py name to import it by)."""
    path = os.path.join(SCRIPTS, "pack-zip")
    module = types.ModuleType("pack_zip")
    module.__file__ = path
    with open(path, encoding="utf-8") as f:
        exec(compile(f.read(), path, "exec"), module.__dict__)
    return module


pack_zip = load_pack_zip()

MINGW = "/usr/lib/gcc/x86_64-w64-mingw32/12-posix"
DEPS = "/build/deps/lib"


def link_map(used_archives, loaded=(), unused_archives=()):
    """A map as ld writes it: the archive members it took, then the files it loaded. Every
    archive is LOADed, whether a member was taken from it or not."""
    lines = ["Archive member included to satisfy reference by file (symbol)", ""]
    for archive in used_archives:
        lines += ["%s(member.o)" % archive, "                              libquorel.a(x.obj) (f())"]
    lines += ["", "Memory Configuration", "", "Linker script and memory map", ""]
    lines += ["LOAD %s" % path for path in list(loaded) + list(used_archives) + list(unused_archives)]
    lines += [" .text          0x0000000140001000       0x10 %s/crt2.o" % MINGW]
    return "\n".join(lines) + "\n"


SHOW_ARCHIVES = ["libquorel.a", DEPS + "/libsfml-graphics-s.a", DEPS + "/libfreetype.a",
                 DEPS + "/libOpenAL32.dll.a", MINGW + "/libstdc++.a",
                 MINGW + "/../../../../x86_64-w64-mingw32/lib/libkernel32.a",
                 MINGW + "/../../../../x86_64-w64-mingw32/lib/libmingwex.a"]


class LicencesNeeded(unittest.TestCase):
    def test_each_linked_library_brings_its_licence(self):
        # name, archives taken from, objects loaded, archives loaded only, the program's own
        # licence, licences needed
        cases = [
            ("the show", SHOW_ARCHIVES, [MINGW + "/crtbegin.o"], [], licences.OWN,
             {licences.OWN, "sfml", "freetype", "openal-soft", "gcc-runtime", "mingw-w64-runtime"}),
            ("a DLL's own objects are its own", ["CMakeFiles/OpenAL.dir/objects.a",
                                                 MINGW + "/libgcc.a"], [], [], "openal-soft",
             {"openal-soft", "gcc-runtime"}),
            ("an archive loaded but never taken from needs nothing",
             [DEPS + "/libogg.a"], [], ["/opt/extra/libunused.a"], licences.OWN,
             {"libogg"}),
            ("start-up objects are the C runtime's",
             [DEPS + "/libFLAC.a"], [MINGW + "/../../../../x86_64-w64-mingw32/lib/crt2.o"], [],
             licences.OWN, {"flac", "mingw-w64-runtime"}),
        ]
        for name, archives, loaded, unused, own, expected in cases:
            with self.subTest(name):
                text = link_map(archives, loaded, unused)
                self.assertEqual(licences.licences_for_map(text, own), expected)

    def test_a_library_nobody_named_stops_the_packing(self):
        text = link_map(SHOW_ARCHIVES + ["/opt/extra/libsurprise.a"])
        with self.assertRaisesRegex(licences.NotShippable, r"/opt/extra/libsurprise\.a is linked in"):
            licences.licences_for_map(text, licences.OWN)

    def test_an_unknown_start_up_object_stops_the_packing(self):
        text = link_map(SHOW_ARCHIVES, ["/opt/extra/crt9.o"])
        with self.assertRaisesRegex(licences.NotShippable, r"crt9\.o"):
            licences.licences_for_map(text, licences.OWN)

    def test_a_file_that_is_no_link_map_is_refused(self):
        with self.assertRaisesRegex(licences.NotShippable, "no library"):
            licences.licences_for_map("not a map at all\n", licences.OWN)


class WindowsText(unittest.TestCase):
    def test_line_ends(self):
        # name in the zip, bytes in, bytes in the zip
        cases = [
            ("README.txt", b"one\ntwo\n", b"one\r\ntwo\r\n"),
            ("LICENSES/sfml/license.txt", b"crlf\r\nalready\r\n", b"crlf\r\nalready\r\n"),
            ("file_id.diz", b"mixed\r\nends\nhere", b"mixed\r\nends\r\nhere"),
            ("quorel-invitation.NFO", b"upper\n", b"upper\r\n"),
            ("OpenAL32.dll", b"MZ\n\x00\n", b"MZ\n\x00\n"),
            ("quorel.sid", b"PSID\n\x00", b"PSID\n\x00"),
        ]
        for name, data, expected in cases:
            with self.subTest(name):
                self.assertEqual(pack_zip.windows_text(name, data), expected)

    def test_a_file_of_unknown_kind_is_refused(self):
        with self.assertRaisesRegex(pack_zip.Failure, "notes.md"):
            pack_zip.windows_text("notes.md", b"text\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
