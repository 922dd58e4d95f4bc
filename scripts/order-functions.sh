#!/usr/bin/env bash
# Remakes tools/rz-solve/rz-solve.order, the list of rz-solve's functions that
# its runs execute, which the link places together at the front of the code.
# Runs rz-solve under valgrind's callgrind on every example and on its usage
# text, and on any further projects given (a large generated circuit reaches
# the paths of reading in pieces that the small examples do not), and lists
# the functions of the program itself that executed: those that more runs
# execute first, so that the code every run takes lies together, and among
# them the busiest first.
#   scripts/order-functions.sh [BUILD_DIR [PROJECT...]]      (default: build)
# Needs valgrind and nm. A stale list costs its gain, not correctness: names
# no longer in the program are passed over, functions missing from it keep
# their usual place; the test order_list.resolves fails once fewer than 90 %
# of the names resolve. The list is marked generated (.gitattributes): a
# remade one shows in reviews as changed, not line by line.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
bin=$build/tools/rz-solve/rz-solve
[ -x "$bin" ] || { echo "order-functions: no $bin; build rz-solve first" >&2; exit 1; }
bin=$(realpath "$bin")
command -v valgrind >/dev/null || { echo "order-functions: valgrind is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
profile() {
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/cg.%p" "$bin" "$@" >/dev/null 2>&1 || true
}
profile --help
for project in examples/*.qcp "$@"; do
  profile --out "$work/out" "$project"
done
/usr/bin/python3 - "$work" "$bin" > tools/rz-solve/rz-solve.order <<'PY'
import collections, glob, os, re, subprocess, sys

work, program = sys.argv[1], sys.argv[2]
# Only names the program defines: the profiler also reports names of its
# own making (a recursion's "'2", a bare address), which the link would
# pass over.
defined = set()
for line in subprocess.run(['nm', '--defined-only', program], check=True, capture_output=True,
                           text=True).stdout.splitlines():
    parts = line.split()
    if len(parts) >= 3:
        defined.add(parts[2])
cost = collections.Counter()
runs = collections.Counter()
line_re = re.compile(r'^(ob|fl|fi|fe|fn|cob|cfi|cfl|cfn)=\((\d+)\)(?: (.*))?$')
for name in glob.glob(work + '/cg.*'):
    seen = set()
    files, fns = {}, {}
    ob = fn = None
    after_call = False
    with open(name, errors='replace') as f:
        for line in f:
            line = line.rstrip('\n')
            m = line_re.match(line)
            if m:
                kind, ident, text = m.groups()
                table = files if kind in ('ob', 'cob') else fns if kind in ('fn', 'cfn') else None
                if table is not None and text is not None:
                    table[ident] = text
                if kind == 'ob':
                    ob = os.path.realpath(files[ident]) if ident in files else None
                elif kind == 'fn':
                    fn = fns.get(ident)
                continue
            if line.startswith('calls='):
                after_call = True
                continue
            if line[:1].isdigit() or line[:1] in '+-*':
                if after_call:
                    # The inclusive cost of a call belongs to the callee.
                    after_call = False
                    continue
                parts = line.split()
                if fn and ob == program and len(parts) >= 2:
                    cost[fn] += int(parts[1])
                    seen.add(fn)
    runs.update(seen)
for fn in sorted(cost, key=lambda f: (-runs[f], -cost[f], f)):
    if fn in defined:
        print(fn)
PY
echo "order-functions: $(wc -l < tools/rz-solve/rz-solve.order) functions listed"
