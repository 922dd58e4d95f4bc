#!/usr/bin/env bash
# Where the tests' time went, read from CTest's record of a build folder's
# last runs (Testing/Temporary/CTestCostData.txt: each test's mean time):
#   scripts/test-profile.sh [BUILD_DIR]        (default build/)
# Prints the tests' summed time, the share of each test program (the first
# part of the test's name) and the 25 slowest tests.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 - "${1:-build}" <<'PY'
import os, sys
from collections import defaultdict

build = sys.argv[1]
cost = os.path.join(build, "Testing", "Temporary", "CTestCostData.txt")
if not os.path.isfile(cost):
    sys.exit(f"test-profile: no {cost}: run the tests first")
tests = []
with open(cost, encoding="utf-8", errors="replace") as f:
    for line in f:
        line = line.strip()
        if line == "---":
            break
        parts = line.rsplit(" ", 2)
        if len(parts) != 3:
            continue
        name, _, secs = parts
        try:
            tests.append((float(secs), name))
        except ValueError:
            pass
total = sum(t for t, _ in tests)
print(f"Tests of {build}: {len(tests)}, {total:,.0f} s of test time")
by = defaultdict(float)
for t, name in tests:
    by[name.split(".")[0]] += t
print()
print(f"{'program':40s} {'s':>8s} {'share':>6s}")
for name, t in sorted(by.items(), key=lambda x: -x[1])[:25]:
    print(f"{name:40s} {t:8,.0f} {100 * t / total if total else 0:5.1f}%")
print()
print("25 slowest tests")
for t, name in sorted(tests, reverse=True)[:25]:
    print(f"  {t:7.1f} s  {name}")
PY
