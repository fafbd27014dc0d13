#!/usr/bin/env python3
"""The layering check against small trees: each fault it must catch, and a tree it must pass."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"

CLEAN = {
    "base/files.h": "#include <QString>\n",
    "toolkit/controls.h": '#include "base/files.h"\n#include <QWidget>\n',
    "library/database.h": '#include "base/files.h"\n#include <QtCore/QObject>\n',
    "library/database.cpp": '#include "library/database.h"\n',
    "audio/deck.h": "",
    "audio/deck.cpp": '#include "audio/deck.h"\n#include "library/database.h"\n',
    "app/settings.h": "",
    "ui/shell/ids.h": "",
    "ui/shell/main_window.cpp": '#include "audio/deck.h"\n#include "app/settings.h"\n#include "ui/decks/deck_view.h"\n',
    "ui/decks/deck_view.h": "",
    "ui/decks/deck_view.cpp": '#include "ui/decks/deck_view.h"\n#include "ui/shell/ids.h"\n#include "toolkit/controls.h"\n',
    # A reach named in the check, with its reason.
    "ui/decks/deck_commands.cpp": '#include "ui/library/library_view.h"\n',
    "ui/library/library_view.h": "",
    "ui/radio/radio_window.cpp": '#include "ui/shell/ids.h"\n',
    "base/CMakeLists.txt": "target_link_libraries(ody_base PUBLIC Qt6::Core)\n",
    "toolkit/CMakeLists.txt": "target_link_libraries(ody_toolkit PUBLIC ody_base Qt6::Widgets)\n",
    "library/CMakeLists.txt": "target_link_libraries(ody_library PUBLIC ody_base Qt6::Core)\n",
    "ui/CMakeLists.txt": "target_link_libraries(ody_ui PUBLIC ody_app ody_audio ody_toolkit)\n",
    # Qt's own folders, as the build names them: their headers tell widget headers apart.
    "qt/QtWidgets/QWidget": "", "qt/QtGui/QClipboard": "", "qt/QtCore/QString": "",
}

# Each fault, and the words the check must say about it.
FAULTS = [
    ("a part includes the window", {"audio/deck.cpp": '#include "ui/shell/ids.h"\n'},
     "audio/deck.cpp includes ui/shell/ids.h, a layer above audio/"),
    ("a part includes app", {"library/database.cpp": '#include "app/settings.h"\n'},
     "library/database.cpp includes app/settings.h"),
    ("a lower part includes a higher one", {"library/database.cpp": '#include "audio/deck.h"\n'},
     "includes audio/deck.h, a layer above library/"),
    ("a library links upward",
     {"library/CMakeLists.txt": "target_link_libraries(ody_library PUBLIC ody_base\n  ody_playlists)\n"},
     "ody_library links ody_playlists, which is not below it"),
    ("files in a circle", {"audio/fade.h": "", "audio/fade.cpp": '#include "audio/deck.h"\n',
                           "audio/deck.cpp": '#include "audio/fade.h"\n'},
     "files in a circle: audio/deck -> audio/fade"),
    ("a part includes the widget toolkit", {"radio/player.cpp": '#include "toolkit/controls.h"\n'},
     "radio/player.cpp includes toolkit/controls.h: a part never reaches a widget"),
    ("a part includes a Qt widget header", {"audio/deck.cpp": "#include <QWidget>\n"},
     "audio/deck.cpp includes <QWidget>, a Qt widget header"),
    ("a part includes a Qt Gui header", {"app/settings.h": "#include <QClipboard>\n"},
     "app/settings.h includes <QClipboard>, a Qt widget header"),
    ("a part includes a header by its module", {"library/database.cpp": "#include <QtWidgets/QLabel>\n"},
     "library/database.cpp includes <QtWidgets/QLabel>, a Qt widget header"),
    ("a part links the widget toolkit",
     {"library/CMakeLists.txt": "target_link_libraries(ody_library PUBLIC ody_base ody_toolkit Qt6::Core)\n"},
     "ody_library links ody_toolkit: a part never reaches a widget"),
    ("a part links Qt Widgets",
     {"library/CMakeLists.txt": "target_link_libraries(ody_library PUBLIC ody_base\n  Qt6::Widgets)\n"},
     "ody_library links Qt6::Widgets: a part never reaches a widget"),
    ("a feature room includes another", {"ui/radio/radio_window.cpp": '#include "ui/decks/deck_view.h"\n'},
     "ui/radio/radio_window.cpp includes ui/decks/deck_view.h, a header of the room ui/decks/"),
    ("a reach named for one room is not open to another",
     {"ui/radio/radio_window.cpp": '#include "ui/library/library_view.h"\n'},
     "ui/radio/radio_window.cpp includes ui/library/library_view.h, a header of the room ui/library/"),
    ("a feature room includes the shell beyond its shared headers",
     {"ui/decks/deck_view.cpp": '#include "ui/shell/main_window.h"\n', "ui/shell/main_window.h": ""},
     "ui/decks/deck_view.cpp includes ui/shell/main_window.h, a header of the room ui/shell/"),
    ("a ui file outside the rooms", {"ui/helpers.cpp": ""},
     "ui/helpers.cpp lies outside the rooms of ui/"),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        qt = ":".join(str(root / "qt" / module) for module in ("QtCore", "QtGui", "QtWidgets"))
        return subprocess.run([sys.executable, str(CHECK), str(root), f"--qt={qt}"], capture_output=True, text=True)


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
