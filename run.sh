#!/usr/bin/env bash
# Installs what the build needs, builds, then opens the example project in
# Rorazod when a display is there. Without a display the same example runs
# headless: the built-in solver, Murvain plotting a curve of the result to
# PNG from a command file, and Tessiva converting the result to COMTRADE.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what runs here: the three programs, the solver command and the
# standard component library beside Rorazod (./test.sh builds the rest).
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target rorazod rz_library rz-solve murvain tessiva

# The surge example when it is there (it runs in the built-in solver), else the RLC circuit.
example=examples/rlc.qcp
[ -f examples/surge.qcp ] && example=examples/surge.qcp

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/rorazod "$example" "$@"
fi

out=build/example-run
rm -rf "$out"
mkdir -p "$out"
echo "No display found: running $example without the editor; results go to $out/"

echo "== Built-in solver"
library=()
[ -f build/app/Rorazod.scl ] && library=(--library build/app/Rorazod.scl)
build/tools/rz-solve/rz-solve "$example" --out "$out" "${library[@]}"
pl4=$(ls "$out"/*.pl4 | head -n 1)
case=$(basename "$pl4")

echo "== Murvain: first curve to PNG"
cat >"$out/plot-first-curve.cmd" <<'CMD'
SET NOSCREEN = 1
SET NOPNG = 0
#1
GO
CMD
(cd "$out" && printf '@plot-first-curve.cmd\n' | ../postproc/commands/murvain "$case" >murvain-screen.txt)

echo "== Tessiva: COMTRADE 1999, ASCII"
(cd "$out" && ../converter/tessiva "$case" 1999 ASCII </dev/null >tessiva-screen.txt)

echo
echo "Results in $out/:"
(cd "$out" && ls -1 *.pl4 *.lis *.png *.cfg *.dat 2>/dev/null | sed 's/^/  /')
cat <<TXT

  rorazod  circuit editor (needs a display):  build/app/rorazod [PROJECT.qcp ...]
  murvain  plot post-processor (console):     build/postproc/commands/murvain CASE.pl4
  tessiva  plot file to COMTRADE (console):   build/converter/tessiva CASE.pl4 [1991|1999|2013] [ASCII|BINARY|BINARY32|FLOAT32] [CFF]
TXT
