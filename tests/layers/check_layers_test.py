#!/usr/bin/env python3
"""The layering check against small trees: each fault it must catch, and a tree it must pass."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"

CLEAN = {
    "toolkit/files.h": "",
    "library/database.h": '#include "toolkit/files.h"\n',
    "library/database.cpp": '#include "library/database.h"\n',
    "audio/deck.h": "",
    "audio/deck.cpp": '#include "audio/deck.h"\n#include "library/database.h"\n',
    "ui/main_window.cpp": '#include "audio/deck.h"\n#include "app/settings.h"\n',
    "app/settings.h": "",
    "library/CMakeLists.txt": "target_link_libraries(ody_library PUBLIC ody_toolkit Qt6::Core)\n",
    "ui/CMakeLists.txt": "target_link_libraries(ody_ui PUBLIC ody_app ody_audio ody_toolkit)\n",
}

# Each fault, and the words the check must say about it.
FAULTS = [
    ("a part includes the window", {"audio/deck.cpp": '#include "ui/ids.h"\n', "ui/ids.h": ""},
     "audio/deck.cpp includes ui/ids.h, a layer above audio/"),
    ("a part includes app", {"library/database.cpp": '#include "app/settings.h"\n'},
     "library/database.cpp includes app/settings.h"),
    ("a lower part includes a higher one", {"library/database.cpp": '#include "audio/deck.h"\n'},
     "includes audio/deck.h, a layer above library/"),
    ("a library links upward",
     {"library/CMakeLists.txt": "target_link_libraries(ody_library PUBLIC ody_toolkit\n  ody_playlists)\n"},
     "ody_library links ody_playlists, which is not below it"),
    ("files in a circle", {"audio/fade.h": "", "audio/fade.cpp": '#include "audio/deck.h"\n',
                           "audio/deck.cpp": '#include "audio/fade.h"\n'},
     "files in a circle: audio/deck -> audio/fade"),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_depends_one_way_passes(self):
        result = run_check(CLEAN)
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_each_fault_fails_and_is_named(self):
        for name, change, said in FAULTS:
            with self.subTest(name):
                result = run_check({**CLEAN, **change})
                self.assertEqual(result.returncode, 1)
                self.assertIn(said, result.stderr)


if __name__ == "__main__":
    unittest.main()
