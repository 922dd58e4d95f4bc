#!/usr/bin/env bash
# Where the build's time goes, read from ninja's log of a build folder:
#   scripts/build-profile.sh [BUILD_DIR]        (default build/)
# Prints the sum of job times (compile and link) by folder, the 20 slowest
# compile units and links, the build's wall time and the most jobs that ran at
# once. A job rebuilt several times counts once, with its latest time. The
# figures are a clean build's only when the log is a clean build's.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 - "${1:-build}" <<'PY'
import os, sys
from collections import defaultdict

build = sys.argv[1]
log = os.path.join(build, ".ninja_log")
if not os.path.isfile(log):
    sys.exit(f"build-profile: no {log}: build first")

# Each run of ninja appends the jobs it ran, in the order they ended, with
# times relative to that run's start; a later entry for an output replaces an
# earlier one. Outputs of one job share its command hash and times.
latest = {}
runs = []
with open(log, encoding="utf-8", errors="replace") as f:
    for line in f:
        if line.startswith("#"):
            continue
        parts = line.rstrip("\n").split("\t")
        if len(parts) != 5:
            continue
        start, end, _, out, cmd = parts
        latest[out] = (int(start), int(end), cmd)

jobs = {}
for out, (start, end, cmd) in latest.items():
    key = (cmd, start, end)
    if key not in jobs or len(out) < len(jobs[key]):
        jobs[key] = out

def kind(out):
    if out.endswith((".o", ".obj")):
        return "compile"
    if out.endswith((".gch", ".pch")):
        return "pch"
    if out.endswith(".a"):
        return "archive"
    if out.endswith((".cxx", ".cpp", ".h", ".stamp")) or "autogen" in out:
        return "generate"
    return "link"

def folder(out):
    i = out.find("/CMakeFiles/")
    if i >= 0:
        return out[:i]
    d = os.path.dirname(out)
    return d or "."

by_folder = defaultdict(lambda: defaultdict(float))
rows = []
events = []
for (cmd, start, end), out in jobs.items():
    secs = (end - start) / 1000.0
    k = kind(out)
    by_folder[folder(out)][k] += secs
    rows.append((secs, k, out))
    events.append((start, 1))
    events.append((end, -1))

total = sum(r[0] for r in rows)
span = (max(e for e, _ in events) - min(e for e, _ in events)) / 1000.0 if events else 0.0
running = peak = 0
for _, step in sorted(events, key=lambda e: (e[0], e[1])):
    running += step
    peak = max(peak, running)

kinds = ["compile", "pch", "link", "archive", "generate"]
print(f"Build folder {build}: {len(rows)} jobs, {total:,.0f} s of job time, "
      f"{span:,.0f} s wall, at most {peak} jobs at once")
for k in kinds:
    n = sum(1 for r in rows if r[1] == k)
    s = sum(r[0] for r in rows if r[1] == k)
    if n:
        print(f"  {k:9s} {n:5d} jobs {s:9,.0f} s")
print()
print(f"{'folder':40s} {'total s':>9s} {'compile':>9s} {'pch':>7s} {'link':>7s} {'share':>6s}")
for name, ks in sorted(by_folder.items(), key=lambda x: -sum(x[1].values())):
    t = sum(ks.values())
    print(f"{name:40s} {t:9,.0f} {ks['compile']:9,.0f} {ks['pch']:7,.0f} {ks['link']:7,.0f} {100*t/total if total else 0:5.1f}%")

def slowest(title, pick):
    print()
    print(title)
    for secs, _, out in sorted((r for r in rows if pick(r[1])), reverse=True)[:20]:
        print(f"  {secs:7.1f} s  {out}")

slowest("20 slowest compile units (precompiled headers included)", lambda k: k in ("compile", "pch"))
slowest("20 slowest links", lambda k: k == "link")
PY
