#!/usr/bin/env python3
"""Keeps the floors of the source folders.

    check_floors.py [ROOT]

Reads the table of floors from ROOT/ARCHITECTURE.md (the rows of the table
under "## Floors": folder, floor, libraries, may include) and the quoted
#include lines of every C/C++ file under ROOT. Fails, naming file, line and
include, where a folder includes one that the table does not let it include
(its own files, the folders it lists, and what those list in turn), where a
folder with source files has no row, where a row lists a folder that is
not on a lower floor, or where the rows let two top-level folders reach each
other (a GUI folder kept under a library folder it stands far above). ROOT
defaults to the project root.
"""
import os
import re
import sys

SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
EVERY_LOWER = "every lower floor"


class Table:
    def __init__(self, rows):
        self.rows = rows  # folder ("model", "app/gui") -> (floor, [may include])

    @staticmethod
    def read(path):
        rows = {}
        in_floors = False
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("## "):
                    in_floors = line.strip() == "## Floors"
                    continue
                if not in_floors or not line.startswith("| `"):
                    continue
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                if len(cells) != 4:
                    raise SystemExit(f"{path}: a row of floors needs four cells: {line.strip()}")
                folder = cells[0].strip("`").rstrip("/")
                try:
                    floor = int(cells[1])
                except ValueError:
                    raise SystemExit(f"{path}: the floor of {folder}/ is not a number: {cells[1]}")
                if cells[3] == EVERY_LOWER:
                    may = None
                else:
                    may = [m.rstrip("/") for m in re.findall(r"`([^`]+)`", cells[3])]
                rows[folder] = (floor, may)
        if not rows:
            raise SystemExit(f"{path}: no table of floors under '## Floors'")
        return Table(rows)

    def folder_of(self, path):
        """The row that holds a repository path: the longest folder prefix."""
        best = None
        for folder in self.rows:
            if path == folder or path.startswith(folder + "/"):
                if best is None or len(folder) > len(best):
                    best = folder
        return best

    def direct(self, folder):
        floor, may = self.rows[folder]
        if may is None:
            return [f for f, (fl, _) in self.rows.items() if fl < floor]
        return may

    def allowed(self, folder):
        seen = set()
        todo = [folder]
        while todo:
            f = todo.pop()
            if f in seen:
                continue
            seen.add(f)
            todo.extend(m for m in self.direct(f) if m in self.rows)
        return seen

    def faults(self):
        out = []
        for folder, (floor, may) in self.rows.items():
            for m in may or []:
                if m not in self.rows:
                    out.append(f"ARCHITECTURE.md: {folder}/ may include {m}/, which has no row")
                elif self.rows[m][0] >= floor:
                    out.append(f"ARCHITECTURE.md: {folder}/ (floor {floor}) may include {m}/, "
                               f"which stands on floor {self.rows[m][0]}, not below it")
        out.extend(self.top_level_circles())
        return out

    def top_level_circles(self):
        """One fault per pair of top-level folders whose rows reach each other."""
        top = lambda f: f.split("/")[0]
        arrows = {}  # (from top, to top) -> the first row that makes it
        for folder, (_, may) in sorted(self.rows.items()):
            for m in may or []:
                if top(m) != top(folder):
                    arrows.setdefault((top(folder), top(m)), (folder, m))
        reach = {}
        for a, b in arrows:
            reach.setdefault(a, set()).add(b)
        changed = True
        while changed:
            changed = False
            for a in list(reach):
                more = set().union(*(reach.get(b, set()) for b in reach[a])) - reach[a]
                if more:
                    reach[a] |= more
                    changed = True
        out = []
        for (a, b), (folder, m) in sorted(arrows.items()):
            if a < b and a in reach.get(b, set()):
                out.append(f"ARCHITECTURE.md: the top-level folders {a}/ and {b}/ reach each other "
                           f"({folder}/ may include {m}/)")
        return out


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel == ".":
            dirnames[:] = [d for d in dirnames if not d.startswith(".") and not d.startswith("build")]
        else:
            dirnames[:] = [d for d in dirnames if not d.startswith(".")]
        for name in sorted(filenames):
            if name.endswith(SOURCE_EXT):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def target_of(root, includer, text):
    """The repository path an include names, or None for one outside the tree."""
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), text)).replace(os.sep, "/")
    if not beside.startswith("..") and os.path.exists(os.path.join(root, beside)):
        return beside
    return os.path.normpath(text).replace(os.sep, "/")


def check(root):
    table = Table.read(os.path.join(root, "ARCHITECTURE.md"))
    faults = table.faults()
    allowed = {f: table.allowed(f) for f in table.rows}
    unlisted = set()
    for path in source_files(root):
        own = table.folder_of(path)
        if own is None:
            unlisted.add(os.path.dirname(path) or path)
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = target_of(root, path, m.group(1))
                folder = table.folder_of(target)
                if folder is None or folder in allowed[own]:
                    continue
                faults.append(f'{path}:{number}: includes "{m.group(1)}" ({folder}/, floor '
                              f"{table.rows[folder][0]}), which {own}/ (floor {table.rows[own][0]}) "
                              f"may not include")
    for d in sorted(unlisted):
        faults.append(f"{d}/: source files in a folder that ARCHITECTURE.md gives no floor")
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    faults = check(os.path.abspath(root))
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} fault(s) against the floors", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
