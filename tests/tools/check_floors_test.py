#!/usr/bin/env python3
"""The floors check on small trees made here, under the project's own table:
it passes a tree that keeps the floors and names file, line and include of
each one that does not."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(HERE, "check_floors.py")


def run(files, table=None):
    """Runs the check on a tree of `files` (path -> text) beside the table."""
    with tempfile.TemporaryDirectory() as tree:
        if table is None:
            shutil.copy(os.path.join(ROOT, "ARCHITECTURE.md"), tree)
        else:
            with open(os.path.join(tree, "ARCHITECTURE.md"), "w") as f:
                f.write(table)
        for path, text in files.items():
            os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(tree, path), "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, SCRIPT, tree], capture_output=True, text=True)
        return p.returncode, p.stdout


HEADERS = {
    "app/gui/MainWindow.h": "#pragma once\n",
    "runs/RunZod.h": "#pragma once\n",
    "editor/CircuitDocument.h": "#pragma once\n",
    "services/MsgBoxes.h": "#pragma once\n",
    "common/Cp1252.h": "#pragma once\n",
}


class FloorsCheck(unittest.TestCase):
    def test_includes_against_the_table(self):
        cases = [
            # (includer, include, kept)
            ("model/Objects.cpp", "app/gui/MainWindow.h", False),   # the shell from the model
            ("deck/ZodFile.cpp", "runs/RunZod.h", False),           # a folder on its own floor
            ("services/MsgBoxes.cpp", "editor/CircuitDocument.h", False),
            ("deck/ZodFile.cpp", "editor/CircuitDocument.h", True),  # listed
            ("deck/ZodFile.cpp", "common/Cp1252.h", True),           # through what the listed list
            ("services/MsgBoxes.cpp", "MsgBoxes.h", True),           # beside the file
            ("tools/rz-deck/main.cpp", "app/gui/MainWindow.h", True),
            ("model/Objects.cpp", "Qsci/qsciscintilla.h", True),     # outside the tree
        ]
        for includer, include, kept in cases:
            with self.subTest(includer=includer, include=include):
                files = dict(HEADERS)
                files[includer] = f'// a file\n#include "{include}"\n'
                rc, out = run(files)
                if kept:
                    self.assertEqual(rc, 0, out)
                else:
                    self.assertEqual(rc, 1, out)
                    self.assertIn(f'{includer}:2: includes "{include}"', out)

    def test_a_source_folder_without_a_row_fails(self):
        rc, out = run({"newfolder/Thing.cpp": "int x;\n"})
        self.assertEqual(rc, 1)
        self.assertIn("newfolder/: source files in a folder that ARCHITECTURE.md gives no floor", out)

    def test_a_row_listing_a_folder_not_below_it_fails(self):
        table = ("## Floors\n\n| folder | floor | libraries | may include |\n|---|---|---|---|\n"
                 "| `a/` | 1 | `a` | `b/` |\n| `b/` | 2 | `b` | `a/` |\n")
        rc, out = run({}, table)
        self.assertEqual(rc, 1)
        self.assertIn("a/ (floor 1) may include b/, which stands on floor 2", out)

    def test_top_level_folders_that_reach_each_other_fail(self):
        # Each row keeps the floors; the GUI folder under b/ makes the circle.
        table = ("## Floors\n\n| folder | floor | libraries | may include |\n|---|---|---|---|\n"
                 "| `b/` | 1 | `b` | - |\n| `a/` | 2 | `a` | `b/` |\n| `b/gui/` | 3 | `bgui` | `a/` |\n")
        rc, out = run({}, table)
        self.assertEqual(rc, 1)
        self.assertIn("the top-level folders a/ and b/ reach each other (a/ may include b/)", out)


if __name__ == "__main__":
    unittest.main()
