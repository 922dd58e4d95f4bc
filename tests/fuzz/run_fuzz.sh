#!/usr/bin/env bash
# ./test.sh --fuzz SECONDS: builds the harnesses with clang and libFuzzer in
# build-fuzz/ and runs each for SECONDS, a few at a time. Per harness it
# reports executions per second and coverage (edges); a crash, hang or memory
# blow-up fails the run and leaves the input under build-fuzz/crashes/<harness>/.
# Harness names are the folders of tests/fuzz/corpus/. Set FUZZ_JOBS to change
# how many run at once, FUZZ_ONLY="a b" to run some of them.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
secs=${1:?usage: ./test.sh --fuzz SECONDS}
build=$root/build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=/usr/bin/clang -DCMAKE_CXX_COMPILER=/usr/bin/clang++ \
  -DRZ_FUZZ=ON -DRZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_all

# Longest input per harness: a few times the largest seed, small for texts.
max_len() {
  case "$1" in
    sup|libarchive|objstream|project) echo 32768 ;;
    clike|pisa|objxml|xmlproject) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

harnesses=()
for d in tests/fuzz/corpus/*/; do
  h=$(basename "$d")
  if [ -n "${FUZZ_ONLY:-}" ] && [[ " $FUZZ_ONLY " != *" $h "* ]]; then continue; fi
  harnesses+=("$h")
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

run_one() {
  local h=$1
  local work=$build/corpus/$h crashes=$build/crashes/$h run=$build/run/$h
  mkdir -p "$work" "$crashes" "$run"
  local seeds=("$root/tests/fuzz/corpus/$h")
  [ -d "$root/tests/fuzz/regressions/$h" ] && seeds+=("$root/tests/fuzz/regressions/$h")
  # New inputs go to the work folder; the committed seeds are only read. An
  # empty working folder keeps the support-file search quick and the runs
  # independent of whatever lies in the checkout.
  cd "$run"
  "$build/tests/fuzz/fuzz_$h" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=20 \
    -max_len="$(max_len "$h")" -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$work" "${seeds[@]}" >"$build/logs/$h.log" 2>&1
}

mkdir -p "$build/logs"
jobs=${FUZZ_JOBS:-4}
declare -A status
pids=()
names=()
for h in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  echo "fuzzing $h for ${secs}s"
  run_one "$h" &
  pids+=($!)
  names+=("$h")
done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then status[${names[$i]}]=ok; else status[${names[$i]}]=FAILED; fi
done

failed=0
printf '\n%-11s %10s %8s %9s %10s  %s\n' harness exec/s edges features executions result
for h in "${harnesses[@]}"; do
  log=$build/logs/$h.log
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.* cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  result=${status[$h]}
  if [ "$result" != ok ]; then
    failed=1
    artifact=$(sed -n "s/.*Test unit written to \(.*\)/\1/p" "$log" | tail -1)
    result="FAILED: ${artifact:-see $log}"
  fi
  printf '%-11s %10s %8s %9s %10s  %s\n' "$h" "${execs:--}" "${cov:--}" "${ft:--}" "${units:--}" "$result"
done
if [ "$failed" -ne 0 ]; then
  echo "fuzzing found faults: logs in $build/logs/" >&2
  exit 1
fi
