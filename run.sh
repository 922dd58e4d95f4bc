#!/usr/bin/env bash
# Installs what the build needs, builds, then starts the main job: Rorazod when
# a display is there, else a short guide to the three programs.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/rorazod "$@"
fi

cat <<TXT
No display found, so Rorazod (the circuit editor) was not started.

  rorazod  circuit editor: draws networks, writes and runs the engine's input
           deck, reads results, computes line/cable and transformer models.
           Start:  build/app/rorazod [PROJECT.qcp ...]   (needs a display)
  murvain  plot post-processor (console): plots, analyses and exports curves.
           Start:  build/postproc/commands/murvain CASE.pl4   or   murvain @@COMMANDS
  tessiva  plot file to COMTRADE converter (console).
           Start:  build/converter/tessiva CASE.pl4 [1991|1999|2013] [ASCII|BINARY|BINARY32|FLOAT32] [CFF]
TXT
