#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking need.
# Idempotent: does nothing when all packages are present; refreshes the package
# lists only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain; clang parses the sources in the ordinary tests as the fuzz
  # build compiles them (tests/tools/check_clang_syntax.py)
  g++ cmake ninja-build ccache pkg-config make git lld clang
  # libraries
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev libqscintilla2-qt6-dev libgl-dev
  zlib1g-dev libjpeg-dev libcairo2-dev libx11-dev libfontconfig-dev libsuitesparse-dev
  # the help book: Qt's help engine (QHelpEngine) and its generator of .qch files
  qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools libqt6help6
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev gfortran python3
  fonts-dejavu-core fonts-liberation fonts-crosextra-carlito xvfb xauth xdotool
  # a window manager on the test X server, and the reader of its window stack
  openbox x11-utils
  zip unzip libxml2-utils poppler-utils librsvg2-bin ghostscript hp2xx unrtf
  imagemagick libwmf-bin default-jdk-headless gnuplot-nox
  libreoffice-impress-nogui
  # icon theme of the common commands' pictures where the desktop names none
  # (a bare X server, the offscreen tests); the tool-bar goldens show it
  tango-icon-theme
  # circuit simulator beside the built-in solver in its tests and benchmark
  ngspice
  # numeric oracles of the numerics, Bessel, Fourier and map projection tests
  python3-numpy python3-scipy python3-mpmath python3-pyproj
  # loads the MATLAB export's text matrices in the exports tests
  octave
)
# The fuzz build (./test.sh --fuzz) also needs clang's libFuzzer runtime.
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
