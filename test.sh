#!/usr/bin/env bash
# Installs what the build needs, configures, builds and runs every test.
#   ./test.sh          normal build in build/
#   ./test.sh --asan   AddressSanitizer + UBSan build in build-asan/
#   ./test.sh --fuzz SECONDS   clang + libFuzzer build in build-fuzz/, each
#                      fuzz harness run for SECONDS (tests/fuzz/run_fuzz.sh)
#   ./test.sh --profile   as the normal run without the benchmarks (build-profile/),
#                      and prints where the build's time went before the tests
#                      (scripts/build-profile.sh) and the tests' after them
#                      (scripts/test-profile.sh)
# Extra arguments after the options go to ctest (e.g. -R CardField).
# The benchmarks are built but not run (bench/, Google Benchmark).
set -euo pipefail
cd "$(dirname "$0")"

if [ "${1:-}" = "--fuzz" ]; then
  ./scripts/install-deps.sh --fuzz
  shift
  exec tests/fuzz/run_fuzz.sh "$@"
fi

builddir=build
cmake_extra=()
timeout=900
profile=0
if [ "${1:-}" = "--profile" ]; then
  profile=1
  # What a fresh clone's first run costs, the benchmarks apart: a folder of
  # its own, so that the ordinary build keeps its benchmarks.
  builddir=build-profile
  cmake_extra+=(-DRZ_BUILD_BENCH=OFF)
  shift
fi
if [ "${1:-}" = "--asan" ]; then
  builddir=build-asan
  cmake_extra+=(-DRZ_ASAN=ON -DRZ_BUILD_BENCH=OFF)
  # The sanitizers make the longest tests several times slower: the library
  # walk, 3 to 8 minutes in the ordinary build, takes 14 under them.
  timeout=2700
  shift
fi

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_extra[@]}"
cmake --build "$builddir" -j "$jobs"
if [ "$profile" = 1 ]; then
  scripts/build-profile.sh "$builddir"
fi

export QT_QPA_PLATFORM=offscreen
if [ "$builddir" = build-asan ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
status=0
ctest --test-dir "$builddir" -j "$jobs" --output-on-failure --timeout "$timeout" "$@" || status=$?
if [ "$profile" = 1 ]; then
  scripts/test-profile.sh "$builddir"
fi
if [ "$builddir" = build-asan ]; then
  # A sanitizer report fails the run even where the test's own status hides
  # it (a test that skips after the report, a child whose status is not read).
  log="$builddir/Testing/Temporary/LastTest.log"
  pattern='ERROR: (AddressSanitizer|LeakSanitizer)|: runtime error: |SUMMARY: UndefinedBehaviorSanitizer'
  if [ -f "$log" ] && grep -qE "$pattern" "$log"; then
    echo "test.sh: sanitizer reports in the test logs ($log):" >&2
    grep -nE "$pattern" "$log" | head -50 >&2
    status=1
  fi
fi
exit "$status"
