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
ARC = ("#pragma once\n#define ARC_SIDES 4\nnamespace rz {\nclass TArc {\n  int Sides() const;\n};\n"
       "enum TArcKind : int { akOpen, akClosed };\nusing TArcs = int;\nint ArcCount(const TArc& a, int first = 0);\n"
       "constexpr int kArcLimit = 9;\n}\n")


class IncludeCheck(unittest.TestCase):
    def test_faults_are_named_and_mended_files_pass(self):
        # (what, files with the fault, the same files mended, expected line)
        cases = [
            ("a header naming a Qt class it never declares",
             {"app/Tools.h": "#pragma once\n#include <QStringList>\nbool Edit(QWidget* owner, QStringList& rows);\n"},
             {"app/Tools.h": "#pragma once\n#include <QStringList>\nclass QWidget;\n"
                             "bool Edit(QWidget* owner, QStringList& rows);\n"},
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
            ("a header including a project header it uses nothing of",
             {"m/Arc.h": ARC, "m/Count.h": "#pragma once\n#include \"m/Arc.h\"\nnamespace rz {\nint Count();\n}\n"},
             {"m/Arc.h": ARC, "m/Count.h": "#pragma once\nnamespace rz {\nint Count();\n}\n"},
             "m/Count.h:2: includes m/Arc.h but uses nothing it declares"),
            ("an umbrella header says so on the line",
             {"m/Arc.h": ARC, "m/All.h": "#pragma once\n#include \"m/Arc.h\"\n"},
             {"m/Arc.h": ARC, "m/All.h": "#pragma once\n#include \"m/Arc.h\"  // for users\n"},
             "m/All.h:2: includes m/Arc.h"),
            ("a header including a standard header it uses nothing of",
             {"n/Name.h": "#pragma once\n#include <memory>\n#include <string>\nstd::string Name();\n"},
             {"n/Name.h": "#pragma once\n#include <string>\nstd::string Name();\n"},
             "n/Name.h:2: includes memory"),
            ("a header including a Qt class it never names",
             {"q/Dir.h": "#pragma once\n#include <QDir>\n#include <QString>\nQString Home();\n"},
             {"q/Dir.h": "#pragma once\n#include <QString>\nQString Home();\n"},
             "q/Dir.h:2: includes QDir"),
        ]
        for what, faulty, mended, expected in cases:
            with self.subTest(what):
                code, lines = run(faulty)
                self.assertEqual(code, 1, lines)
                self.assertTrue(any(l.startswith(expected) for l in lines), lines)
                code, lines = run(mended)
                self.assertEqual((code, lines), (0, []))

    def test_classes_declared_ahead_and_used_whole(self):
        # A class reached only through a forward declaration: read through a
        # form's pointer member, made, derived from, measured.
        form = ("#pragma once\nclass QTableWidget;\nclass QPushButton;\n"
                "struct Form {\n  QTableWidget* Grid = nullptr;\n  QPushButton *RunBtn, *ExitBtn;\n"
                "  QTableWidget* table() const { return Grid; }\n};\nForm* Current();\n")
        engine = "#pragma once\nnamespace rz {\nclass TEngine {\npublic:\n  void Run();\n};\n}\n"
        uses = "#pragma once\nnamespace rz {\nclass TEngine;\nvoid Take(const TEngine& e);\n}\n"
        cases = [
            ("a member of a form", {"ui/Form.h": form},
             "#include \"ui/Form.h\"\nint f(Form& w) {\n  return w.Grid->rowCount();\n}\n",
             "#include <QTableWidget>\n", "t/A.cpp:3: reads through Grid, a QTableWidget*"),
            ("one of several declared together, read down a chain", {"ui/Form.h": form},
             "#include \"ui/Form.h\"\nvoid f() {\n  Current()->ExitBtn->click();\n}\n",
             "#include <QPushButton>\n", "t/A.cpp:3: reads through ExitBtn, a QPushButton*"),
            ("a getter's result", {"ui/Form.h": form},
             "#include \"ui/Form.h\"\nint f(Form& w) {\n  return w.table()->columnCount();\n}\n",
             "#include <QTableWidget>\n", "t/A.cpp:3: reads through table, a QTableWidget*"),
            ("a project class made", {"m/Engine.h": engine, "m/Uses.h": uses},
             "#include \"m/Uses.h\"\nvoid f() {\n  rz::TEngine e;\n  e.Run();\n}\n",
             "#include \"m/Engine.h\"\n", "t/A.cpp:3: uses TEngine without including m/Engine.h"),
            ("a project class measured", {"m/Engine.h": engine, "m/Uses.h": uses},
             "#include \"m/Uses.h\"\nint n = sizeof(rz::TEngine);\n",
             "#include \"m/Engine.h\"\n", "t/A.cpp:2: uses TEngine without including m/Engine.h"),
            ("a Qt class made with new", {},
             "class QLabel;\nvoid f() {\n  auto* l = new QLabel;\n}\n",
             "#include <QLabel>\n", "t/A.cpp:3: uses QLabel without including <QLabel>"),
        ]
        for what, others, source, include, expected in cases:
            with self.subTest(what):
                code, lines = run(dict(others, **{"t/A.cpp": source}))
                self.assertEqual(code, 1, lines)
                self.assertTrue(any(l.startswith(expected) for l in lines), lines)
                code, lines = run(dict(others, **{"t/A.cpp": include + source}))
                self.assertEqual((code, lines), (0, []))
        # A header deriving from a class it only declares ahead.
        code, lines = run({"w/View.h": "#pragma once\nclass QWidget;\nclass View : public QWidget {};\n"})
        self.assertIn("w/View.h:3: uses QWidget without including <QWidget> (or qwidget.h)", lines)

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
            # A header may take and give a declared-ahead class by value.
            "m/Engine.h": "#pragma once\nnamespace rz {\nclass TEngine {\n};\n}\n",
            "m/Uses.h": "#pragma once\nnamespace rz {\nclass TEngine;\nTEngine Make();\n"
                        "void Take(TEngine e, int n);\n}\n",
            # A member name two reached headers give different types: not read.
            "ui/A.h": "#pragma once\nclass QTabWidget;\nstruct A {\n  QTabWidget* Pages;\n};\n",
            "ui/B.h": "#pragma once\nclass Editor;\nstruct B {\n  Editor* Pages;\n};\n",
            "ui/Both.cpp": "#include \"ui/A.h\"\n#include \"ui/B.h\"\nint f(B& b) { return b.Pages->lines(); }\n",
            # A parameter is no member: parent() here is the object's own.
            "ui/W.h": "#pragma once\nclass QWidget;\nstruct W {\n  explicit W(QWidget* parent = nullptr);\n};\n",
            "ui/W.cpp": "#include \"ui/W.h\"\n#include <QObject>\n"
                        "QString n(QObject* o) { return o->parent()->objectName(); }\n",
            # An enumerator that shares a class's name, never declared ahead.
            "e/Kind.h": "#pragma once\nenum class Kind { TEngine, Other };\n",
            "e/Use.cpp": "#include \"e/Kind.h\"\nKind k() { return Kind::TEngine; }\n"
                         "int g(Kind a) { switch (a) { case Kind::TEngine: return 1; default: return 0; } }\n",
            # A header uses what it includes through any one of its names: a
            # class, an enumerator, an alias, a macro, a function, a constant;
            # a name only in a parameter list, a member or a comment is no use.
            "m/Arc.h": ARC,
            **{f"m/Use{i}.h": f"#pragma once\n#include \"m/Arc.h\"\n{use}\n" for i, use in enumerate([
                "struct U { rz::TArc* a; };", "inline int U() { return rz::akClosed; }", "rz::TArcs U();",
                "inline int U() { return ARC_SIDES; }", "inline int U() { return rz::ArcCount({}); }",
                "int U[rz::kArcLimit];"])},
        })
        self.assertEqual((code, lines), (0, []))


if __name__ == "__main__":
    unittest.main()
