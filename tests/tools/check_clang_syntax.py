#!/usr/bin/env python3
"""Parses, with clang and syntax only, the units the fuzz build compiles.

The fuzz build (./test.sh --fuzz) compiles the fuzz harnesses and the
libraries they link with clang; a construct the ordinary compiler takes and
clang rejects would break it unseen until someone fuzzes. Parsing the
ordinary build's own units finds such a construct without generating code.

What is parsed, and how, keeps that guarantee at a fraction of parsing every
unit of the build:
- only the units the fuzz build compiles: those the ordinary build needs for
  its fuzz replay program (the harnesses and the libraries they link), read
  from Ninja; the windows, the programs and the other tests are not built
  there (with another generator, every library unit and the harnesses);
- the shared standard and Qt headers of a precompiled-header group are parsed
  once, into a clang precompiled header of the group, not once a unit;
- a unit that parsed is not parsed again while neither it, nor any file its
  last compile read, nor its command, nor clang changed (a record in the
  build folder; --all parses everything).

check_clang_syntax.py --build DIR [--clang PATH] [--shard I/N] [--jobs J]
                      [--target T] [--all] [--list]
"""
import argparse
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

RECORD = "clang-syntax-passed"


def output_of(entry):
    out = entry.get("output") or ""
    if not out:
        args = shlex.split(entry["command"])
        out = args[args.index("-o") + 1] if "-o" in args else ""
    return out.replace("\\", "/")


def wanted(entry):
    out = output_of(entry)
    # The libraries and the fuzz replay program are what the fuzz build
    # compiles; other tests and the benchmarks are not built there.
    if out.startswith("bench/"):
        return False
    if out.startswith("tests/"):
        return out.startswith("tests/fuzz/")
    return True


def is_source(entry):
    return entry["file"].endswith((".cpp", ".cxx", ".cc"))


def fuzz_outputs(build, target):
    """The objects Ninja compiles for `target`, or None when it cannot tell."""
    if not os.path.isfile(os.path.join(build, "build.ninja")) or not shutil.which("ninja"):
        return None
    r = subprocess.run(["ninja", "-C", build, "-t", "commands", target], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    outs = set()
    for line in r.stdout.splitlines():
        try:
            args = shlex.split(line)
        except ValueError:
            continue
        if "-c" in args and "-o" in args:
            outs.add(args[args.index("-o") + 1].replace("\\", "/"))
    return outs or None


def clang_args(entry, clang, include):
    """clang's syntax-only command of a unit; `include(path)` gives what
    stands for the ordinary compiler's forced include `path` (a list of
    arguments)."""
    args = shlex.split(entry["command"])
    keep = [clang, "-fsyntax-only", "-w", "-ferror-limit=5"]
    i = 1
    while i < len(args):
        a = args[i]
        if a in ("-o", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if a in ("-I", "-D", "-isystem", "-iquote"):
            keep += [a, args[i + 1]]
            i += 2
            continue
        if a.startswith(("-I", "-D", "-isystem", "-iquote", "-std=")):
            keep.append(a)
        elif a == "-include":
            keep += include(args[i + 1])
            i += 1
        i += 1
    keep.append(entry["file"])
    return keep


def defines(args):
    return tuple(sorted(a for a in args if a.startswith(("-D", "-std="))))


class Headers:
    """The forced headers of the units, each parsed once per set of macro
    definitions into a clang precompiled header in `tmp`. The ordinary
    compiler's own precompiled header sits beside its header, and clang
    would take it for its own: clang reads a copy."""

    def __init__(self, tmp, clang):
        self.tmp = tmp
        self.clang = clang
        self.copies = {}
        self.pch = {}  # (header, defines) -> pch path, or None when it failed

    def copy(self, path):
        if path not in self.copies:
            dest = os.path.join(self.tmp, f"pch{len(self.copies)}.h")
            shutil.copyfile(path, dest)
            self.copies[path] = dest
        return self.copies[path]

    def plan(self, entry):
        """(header, defines) of a unit's forced header, or None."""
        args = shlex.split(entry["command"])
        if "-include" not in args:
            return None
        return args[args.index("-include") + 1], defines(args)

    def make(self, key, entry, index):
        """Parses the group's header into a file of its own (`index`);
        groups are made side by side."""
        header, _ = key
        copy = self.copies[header]
        dest = os.path.join(self.tmp, f"group{index}.pch")
        cmd = clang_args(entry, self.clang, lambda p: [])
        cmd = [a for a in cmd[:-1] if a != "-fsyntax-only"] + ["-x", "c++-header", copy, "-o", dest]
        r = subprocess.run(cmd, cwd=entry["directory"], capture_output=True, text=True)
        self.pch[key] = dest if r.returncode == 0 else None

    def include(self, entry):
        key = self.plan(entry)

        def use(path):
            if key and self.pch.get(key) and path == key[0]:
                return ["-include-pch", self.pch[key]]
            return ["-include", self.copy(path)]

        return use


def digest_files(paths, cache):
    h = hashlib.sha256()
    for p in paths:
        if p not in cache:
            try:
                with open(p, "rb") as f:
                    cache[p] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                cache[p] = "missing"
        h.update(p.encode() + b"\0" + cache[p].encode() + b"\0")
    return h.hexdigest()


def unit_keys(build, units, clang_id):
    """Per unit, a key of its command, its text and every file its last
    compile read (Ninja's record), or None when Ninja keeps no record."""
    if not shutil.which("ninja") or not os.path.isfile(os.path.join(build, ".ninja_deps")):
        return {}
    outs = [output_of(u) for u in units]
    r = subprocess.run(["ninja", "-C", build, "-t", "deps"] + outs, capture_output=True, text=True)
    if r.returncode != 0:
        return {}
    deps, current = {}, None
    for line in r.stdout.splitlines():
        if not line.strip():
            current = None
            continue
        if not line.startswith(" "):
            name = line.split(":", 1)[0].strip()
            # "(STALE)" or no record: the unit is parsed.
            current = name if "VALID" in line else None
            if current:
                deps[current] = []
        elif current:
            p = line.strip()
            deps[current].append(p if os.path.isabs(p) else os.path.join(build, p))
    cache, keys = {}, {}
    for u, out in zip(units, outs):
        if out not in deps:
            continue
        # The ordinary compiler's own precompiled header follows from the
        # header it was made of, which is among the files.
        files = sorted(set(p for p in deps[out] + [u["file"]] if not p.endswith(".gch")))
        keys[u["file"]] = hashlib.sha256(
            (clang_id + "\0" + u["command"] + "\0" + digest_files(files, cache)).encode()).hexdigest()
    return keys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--clang", default="/usr/bin/clang++")
    ap.add_argument("--shard", default="1/1")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--target", default="fuzz_replay", help="the ordinary build's target of the fuzz harnesses")
    ap.add_argument("--all", action="store_true", help="parse every unit, passed before or not")
    ap.add_argument("--list", action="store_true", help="name the units that would be parsed, and stop")
    a = ap.parse_args()

    if not (os.path.isfile(a.clang) and os.access(a.clang, os.X_OK)):
        print(f"check_clang_syntax: {a.clang} not found: scripts/install-deps.sh installs clang", file=sys.stderr)
        return 1
    db = os.path.join(a.build, "compile_commands.json")
    try:
        with open(db, encoding="utf-8") as f:
            entries = json.load(f)
    except OSError as e:
        print(f"check_clang_syntax: cannot read {db}: {e}", file=sys.stderr)
        return 1

    outs = fuzz_outputs(a.build, a.target)
    if outs is not None:
        units = [e for e in entries if is_source(e) and output_of(e) in outs]
    else:
        units = [e for e in entries if is_source(e) and wanted(e)]
    units.sort(key=lambda e: e["file"])
    index, count = (int(x) for x in a.shard.split("/"))
    units = units[index - 1::count]
    if not units:
        print("check_clang_syntax: no units to parse", file=sys.stderr)
        return 1

    clang_id = subprocess.run([a.clang, "--version"], capture_output=True, text=True).stdout
    keys = unit_keys(a.build, units, clang_id)
    record_path = os.path.join(a.build, f"{RECORD}-{index}of{count}.json")
    passed = {}
    if not a.all:
        try:
            with open(record_path, encoding="utf-8") as f:
                passed = json.load(f)
        except (OSError, ValueError):
            passed = {}
    todo = [u for u in units if not (keys.get(u["file"]) and passed.get(u["file"]) == keys[u["file"]])]
    if a.list:
        for u in todo:
            print(u["file"])
        return 0

    tmp = tempfile.mkdtemp(prefix="clang-syntax-")
    failed = 0
    try:
        headers = Headers(tmp, a.clang)
        groups = {}
        for u in todo:
            key = headers.plan(u)
            if key and key not in groups:
                groups[key] = u
                headers.copy(key[0])
        with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            # A group's header parsed once; one that clang cannot make into a
            # precompiled header is parsed with each unit, and shows there.
            list(pool.map(lambda g: headers.make(g[1][0], g[1][1], g[0]), enumerate(groups.items())))
            commands = [(u, clang_args(u, a.clang, headers.include(u))) for u in todo]

            def parse(item):
                unit, cmd = item
                r = subprocess.run(cmd, cwd=unit["directory"], capture_output=True, text=True)
                return unit["file"], r.returncode, r.stderr

            for name, code, err in pool.map(parse, commands):
                if code != 0:
                    failed += 1
                    passed.pop(name, None)
                    print(f"clang cannot parse {name}:\n{err}", file=sys.stderr)
                elif keys.get(name):
                    passed[name] = keys[name]
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    try:
        with open(record_path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(passed, f)
        os.replace(record_path + ".tmp", record_path)
    except OSError:
        pass
    print(f"check_clang_syntax: {len(todo) - failed} of {len(todo)} units parse"
          f" ({len(units) - len(todo)} unchanged since they last parsed)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
