#!/usr/bin/env python3
"""The include check on small trees made here: it names the file, line and
name of each use that no include declares, and passes the same files once
they include what they use."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check_includes.py")
QT = "/usr/include/x86_64-linux-gnu/qt6"


def run(files):
    """Runs the check on a tree of `files` (path -> text), with Qt's include
    folders taken from a build folder beside it."""
    with tempfile.TemporaryDirectory() as top:
        tree = os.path.join(top, "src")
        build = os.path.join(top, "build")
        os.makedirs(build)
        flags = " ".join(f"-isystem {QT}/{m}" for m in ("QtCore", "QtGui", "QtWidgets")) + f" -isystem {QT}"
        with open(os.path.join(build, "compile_commands.json"), "w") as f:
            json.dump([{"directory": build, "file": "x.cpp", "command": f"c++ -I{tree} {flags} -c x.cpp"}], f)
        for path, text in files.items():
            os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(tree, path), "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, SCRIPT, "--build", build, tree], capture_output=True, text=True)
        return p.returncode, [l for l in p.stdout.splitlines() if ": " in l]


TRAVERSAL = "#pragma once\nnamespace rz {\nclass Obj;\nbool InheritsFrom(int c, int base);\n}\n"


class IncludeCheck(unittest.TestCase):
    def test_faults_are_named_and_mended_files_pass(self):
        # (what, files with the fault, the same files mended, expected line)
        cases = [
            ("a header naming a Qt class it never declares",
             {"app/Tools.h": "#pragma once\n#include <QStringList>\nbool Edit(QWidget* owner);\n"},
             {"app/Tools.h": "#pragma once\n#include <QStringList>\nclass QWidget;\nbool Edit(QWidget* owner);\n"},
             "app/Tools.h:3: uses QWidget"),
            ("a source making a Qt class only declared ahead",
             {"app/Use.cpp": "#include <QStringList>\nclass QWidget;\nvoid f() {\n  QWidget target;\n}\n"},
             {"app/Use.cpp": "#include <QWidget>\nvoid f() {\n  QWidget target;\n}\n"},
             "app/Use.cpp:4: uses QWidget without including <QWidget>"),
            ("a static member of a Qt class",
             {"t/A.cpp": "#include <QFile>\nvoid f() {\n  QApplication::processEvents();\n}\n"},
             {"t/A.cpp": "#include <QApplication>\nvoid f() {\n  QApplication::processEvents();\n}\n"},
             "t/A.cpp:3: uses QApplication::processEvents"),
            ("a standard name",
             {"n/V.h": "#pragma once\n#include <cstddef>\nstd::optional<int> Value();\n"},
             {"n/V.h": "#pragma once\n#include <optional>\nstd::optional<int> Value();\n"},
             "n/V.h:3: uses std::optional"),
            ("a name of the project's own namespace",
             {"s/Dir.h": "#pragma once\nnamespace testsupport {\nclass TempDir {};\n}\n",
              "s/T.cpp": "#include <string>\nvoid f() { testsupport::TempDir d; }\n"},
             {"s/Dir.h": "#pragma once\nnamespace testsupport {\nclass TempDir {};\n}\n",
              "s/T.cpp": "#include \"s/Dir.h\"\nvoid f() { testsupport::TempDir d; }\n"},
             "s/T.cpp:2: uses testsupport::TempDir"),
            ("a free function of a header it does not include",
             {"model/Traversal.h": TRAVERSAL,
              "model/Xml.cpp": "namespace rz {\nbool g(int c) {\n  return c > 0 && InheritsFrom(c, 2);\n}\n}\n"},
             {"model/Traversal.h": TRAVERSAL,
              "model/Xml.cpp": "#include \"model/Traversal.h\"\nnamespace rz {\nbool g(int c) {\n"
                               "  return c > 0 && InheritsFrom(c, 2);\n}\n}\n"},
             "model/Xml.cpp:3: calls InheritsFrom"),
        ]
        for what, faulty, mended, expected in cases:
            with self.subTest(what):
                code, lines = run(faulty)
                self.assertEqual(code, 1, lines)
                self.assertTrue(any(l.startswith(expected) for l in lines), lines)
                code, lines = run(mended)
                self.assertEqual((code, lines), (0, []))

    def test_names_that_are_not_uses_pass(self):
        # A member or lambda of the file's own with a header function's name,
        # a name in a comment or a message, a pointer to a declared-ahead class.
        code, lines = run({
            "model/Traversal.h": TRAVERSAL,
            "a/Own.cpp": "#include <QString>\nclass QWidget;\n"
                         "class P {\n  static bool InheritsFrom(int a, int b) { return a == b; }\n"
                         "  bool g() { return InheritsFrom(1, 2); }\n};\n"
                         "// QTableWidget::setItem and std::map in a comment\n"
                         "const char* m = \"QLabel std::set\";\n"
                         "void h(QWidget* w);\n",
            "a/Lambda.cpp": "void k() {\n  auto InheritsFrom = [](int, int) { return true; };\n"
                            "  InheritsFrom(1, 2);\n}\n",
        })
        self.assertEqual((code, lines), (0, []))


if __name__ == "__main__":
    unittest.main()
