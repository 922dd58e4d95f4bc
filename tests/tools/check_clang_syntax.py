#!/usr/bin/env python3
"""Parses the ordinary build's units with clang, syntax only.

The fuzz build (./test.sh --fuzz) compiles the libraries and the harnesses
with clang; a construct the ordinary compiler takes and clang rejects would
break it unseen until someone fuzzes. Parsing the ordinary build's own units
(its unity units hold every library source) finds such a construct in a
fraction of a full second build: no code is generated.

check_clang_syntax.py --build DIR [--clang PATH] [--shard I/N] [--jobs J]
"""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def wanted(entry):
    out = entry.get("output") or ""
    if not out:
        args = shlex.split(entry["command"])
        out = args[args.index("-o") + 1] if "-o" in args else ""
    out = out.replace("\\", "/")
    # The libraries and the fuzz replay program are what the fuzz build
    # compiles; other tests and the benchmarks are not built there.
    if out.startswith("bench/"):
        return False
    if out.startswith("tests/"):
        return out.startswith("tests/fuzz/")
    return True


def clang_args(entry, clang, headers):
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
            # The ordinary compiler's precompiled header sits beside the
            # header, and clang would take it for its own: parse a copy.
            keep += ["-include", headers(args[i + 1])]
            i += 1
        i += 1
    keep.append(entry["file"])
    return keep


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--clang", default="/usr/bin/clang++")
    ap.add_argument("--shard", default="1/1")
    ap.add_argument("--jobs", type=int, default=2)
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

    units = sorted((e for e in entries if wanted(e) and e["file"].endswith((".cpp", ".cxx", ".cc"))),
                   key=lambda e: e["file"])
    index, count = (int(x) for x in a.shard.split("/"))
    units = units[index - 1::count]
    if not units:
        print("check_clang_syntax: no units to parse", file=sys.stderr)
        return 1

    tmp = tempfile.mkdtemp(prefix="clang-syntax-")
    copies = {}

    def headers(path):
        if path not in copies:
            dest = os.path.join(tmp, f"pch{len(copies)}.h")
            shutil.copyfile(path, dest)
            copies[path] = dest
        return copies[path]

    commands = [(u, clang_args(u, a.clang, headers)) for u in units]

    def parse(item):
        unit, cmd = item
        r = subprocess.run(cmd, cwd=unit["directory"], capture_output=True, text=True)
        return unit["file"], r.returncode, r.stderr

    failed = 0
    try:
        with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            for name, code, err in pool.map(parse, commands):
                if code != 0:
                    failed += 1
                    print(f"clang cannot parse {name}:\n{err}", file=sys.stderr)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"check_clang_syntax: {len(units) - failed} of {len(units)} units parse")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
