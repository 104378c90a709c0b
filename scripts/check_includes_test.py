#!/usr/bin/env python3
"""The include check's own test: the breaches it must find and the includes it must let pass,
so that a fault in its table or its matching cannot make it accept everything."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(HERE)
sys.argv = [sys.argv[0], TREE]
sys.path.insert(0, HERE)
import check_includes as check  # noqa: E402 (it reads the tree named in sys.argv above)

# (file, include, breach expected)
CASES = [
    ("platform/dos/dos_files.cpp", '"platform/pc/face.h"', True),
    ("textwin/menu.cpp", '"installer/sequence/locations.h"', True),
    ("installer/files/file_copy.cpp", '"installer/status/status_messages.h"', True),
    ("installer/config/config_writer.cpp", '"installer/distribution/install_file.h"', True),
    ("docprint/dialog.cpp", '"textwin/textwin.h"', True),
    ("textwin/menu.cpp", "<unistd.h>", True),
    ("kit/qurel_kit.cpp", '"testing/temp_folder.h"', True),
    ("installer/status/key_wait.cpp", '"platform/dos/dos_host.h"', True),
    ("installer/sequence/locations.cpp", '"platform/dos/dos_path.h"', False),
    ("installer/main.cpp", '"platform/terminal/terminal.h"', False),
    ("platform/dos/fat_volume.cpp", '"platform/dos/dos_host.h"', False),
    ("platform/terminal/tty_mode.cpp", "<termios.h>", False),
    ("tests/textwin/menu_test.cpp", '"installer/sequence/locations.h"', False),
]


class IncludeRules(unittest.TestCase):
    def test_breaches_and_passes(self):
        for rel, include, breach in CASES:
            with self.subTest(rel=rel, include=include):
                kind, name = include[0], include[1:-1]
                found = list(check.include_breaches(rel, [(kind, name)]))
                self.assertEqual(bool(found), breach, found)

    def test_link_lines_are_read_through_loops(self):
        with tempfile.TemporaryDirectory() as root:
            with open(os.path.join(root, "CMakeLists.txt"), "w", encoding="utf-8") as f:
                f.write("# target_link_libraries(textwin PUBLIC installer)\n"
                        "target_link_libraries(textwin PUBLIC platform_frame\n"
                        "  PRIVATE qurel_warnings)\n"
                        "foreach(command qurel_kit veldro_command)\n"
                        "  target_link_libraries(${command} PRIVATE kit_commands)\n"
                        "endforeach()\n")
            check.ROOT = root
            try:
                links = check.cmake_links()
            finally:
                check.ROOT = TREE
        self.assertEqual(links["textwin"], {"platform_frame"})
        self.assertEqual(links["qurel_kit"], {"kit_commands"})
        self.assertEqual(links["veldro_command"], {"kit_commands"})

    def test_the_tree_itself_is_clean(self):
        self.assertEqual(check.main(), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
