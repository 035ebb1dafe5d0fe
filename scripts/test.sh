#!/usr/bin/env bash
# Installs what is missing, checks that every source file is laid out as .clang-format says,
# builds everything, and runs the whole test suite twice: a normal
# build with every test, then the Qt-free SDK code with the client's window-free logic and
# widget kit (foundation, widgets, controller; Qt offscreen) and their tests under
# AddressSanitizer and UndefinedBehaviorSanitizer. Fuzz drivers run for a bounded time when
# clang is present. Each stage's duration is printed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
"$here/scripts/deps.sh"
# The builds need several GiB; a full disk shows as a linker killed by a bus error, so say
# what was free at the start.
echo "== free disk: $(df -Ph "$here" | awk 'NR == 2 { print $4 }')"

# Builds and fuzz drivers use one job a core; the tests mostly wait on sockets and timers, so
# twice as many run at once (they must hold under that load anyway).
cores=$(nproc)
jobs=${JOBS:-$cores}
test_jobs=${TEST_JOBS:-$((jobs * 2))}
# A compiler cache, when there is one, keeps a second run's builds short.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  # The precompiled headers' users hit in the cache only with these two.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros
fi
build=${BUILD_DIR:-$here/build}
asan=${ASAN_BUILD_DIR:-$here/build-asan}
fuzz=${FUZZ_BUILD_DIR:-$here/build-fuzz}
status=0
passed=0
failed=0
# The names of the tests that failed, repeated at the end where a short log still shows them.
failed_names=()
# Each stage's name and duration, printed together at the end.
stages=()
stage_start=0
begin_stage() { echo "== $1"; stage_name=$1; stage_start=$SECONDS; }
end_stage() {
  local took=$((SECONDS - stage_start))
  stages+=("$(printf '%-48s %3dm%02ds' "$stage_name" $((took / 60)) $((took % 60)))")
  stage_name=""
}
# Also when a stage fails and the script stops there.
print_durations() {
  if [ -n "$stage_name" ]; then end_stage; fi
  echo "durations ($cores cores; $jobs build jobs, $test_jobs test jobs):"
  for line in "${stages[@]}"; do
    echo "  $line"
  done
  echo "  $(printf '%-48s %3dm%02ds' "whole run" $((SECONDS / 60)) $((SECONDS % 60)))"
}
stage_name=""
trap print_durations EXIT
# Runs ctest in a build folder and adds its counts to the totals. A test program is one CTest
# test (or a few shards) running all its cases; the cases are counted and named from the reports
# the programs leave (scripts/test_counts.py).
run_ctest() {
  local dir=$1; shift
  local log="$dir/ctest.log" rc=0
  # Each test's own TMPDIR (<build>/test-tmp/<test>) starts empty; CTest makes them anew.
  rm -rf "$dir/test-reports" "$dir/test-tmp" "$dir/ctest-junit.xml"
  # A failed program's output keeps its start and its end (the case it was inside, GoogleTest's
  # list of failed cases) when it is too long to keep whole.
  (cd "$dir" && env "$@" ctest --output-on-failure -j "$test_jobs" --timeout 600 \
     --test-output-truncation middle --output-junit ctest-junit.xml) 2>&1 | tee "$log" || rc=1
  local counts line
  counts=$(python3 "$here/scripts/test_counts.py" "$dir") ||
    counts=$'0 1\n(scripts/test_counts.py could not read the reports)'
  read -r line <<<"$counts"
  passed=$((passed + ${line% *})); failed=$((failed + ${line#* }))
  # A failure only the reports show (a program that ended well without its report, or ran no
  # case) fails the stage too.
  [ "${line#* }" -eq 0 ] || rc=1
  local name
  while IFS= read -r name; do
    [ -n "$name" ] && failed_names+=("$(basename "$dir"): $name")
  done < <(tail -n +2 <<<"$counts")
  echo "-- $(basename "$dir"): ${line% *} test cases passed, ${line#* } failed"
  return $rc
}

begin_stage "format check"
# Every project source file must be laid out as .clang-format says; scripts/format.sh mends them.
if ! "$here/scripts/check_format.sh"; then
  status=1; failed=$((failed + 1))
fi
end_stage

# Debug information only where something reads it: the sanitizers' and the fuzzer's reports
# read line tables; the normal build's programs are only run. The test programs' own sources,
# most of the compiling, are not optimised; the libraries they test are, at -O1 (SENDRAL_OPTIMIZE). Each target's sources
# are compiled as one file that includes them all (a unity build), which suits a build from scratch.
begin_stage "normal build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSENDRAL_DEBUG_INFO=none \
      -DSENDRAL_TEST_OPTIMIZE=OFF -DSENDRAL_UNITY_BUILD=ON -DSENDRAL_OPTIMIZE=1
cmake --build "$build" -j "$jobs"
end_stage
begin_stage "tests"
run_ctest "$build" || status=1
end_stage

# clang compiles the sanitized build in about half the time GCC takes (most of GCC's time goes on
# its sanitizers' checks of the unoptimised test programs), with the same checks; GCC serves when
# clang is missing. Its warnings are the normal build's to stop (a warning only clang gives does
# not stop the sanitized tests), as in the fuzzing build.
begin_stage "sanitized SDK and client logic build (AddressSanitizer + UBSan)"
asan_compilers=()
if command -v clang++ >/dev/null 2>&1; then
  asan_compilers=(CC=clang CXX=clang++)
fi
env "${asan_compilers[@]}" cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DSENDRAL_SDK_ONLY=ON -DSENDRAL_CLIENT_LOGIC=ON -DSENDRAL_SANITIZE=ON -DSENDRAL_BENCH=OFF \
      -DSENDRAL_WERROR=OFF -DSENDRAL_DEBUG_INFO=lines -DSENDRAL_UNITY_BUILD=ON
cmake --build "$asan" -j "$jobs"
end_stage
begin_stage "sanitized tests"
# Leaks are suppressed only where third-party libraries keep memory for the process's life.
run_ctest "$asan" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$here/scripts/lsan.supp":print_suppressions=0 \
  QT_QPA_PLATFORM=offscreen || status=1
end_stage

# Runs one fuzz driver for the given seconds with its corpus and seeds; a fault is logged.
run_fuzzer() {
  local f=$1 secs=$2 name corpus seeds
  name=$(basename "$f")
  corpus="$fuzz/corpus/$name"; mkdir -p "$corpus"
  seeds="$here/tests/fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  if "$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       "$corpus" $seeds > "$fuzz/$name.log" 2>&1; then
    echo "-- $name for ${secs}s: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$fuzz/$name.log" | grep -Eo '[0-9]+$') inputs"
  else
    echo "fuzzer $name found a fault:"; tail -n 60 "$fuzz/$name.log"; return 1
  fi
}

if command -v clang++ >/dev/null 2>&1 && [ -d "$here/tests/fuzz" ]; then
  begin_stage "fuzzing build"
  CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSENDRAL_SDK_ONLY=ON -DSENDRAL_FUZZ=ON -DSENDRAL_BENCH=OFF -DSENDRAL_WERROR=OFF \
      -DSENDRAL_DEBUG_INFO=lines -DSENDRAL_UNITY_BUILD=ON
  cmake --build "$fuzz" -j "$jobs" --target fuzzers
  end_stage
  begin_stage "fuzzing (bounded)"
  drivers=()
  for f in "$fuzz"/bin/fuzz_*; do
    [ -x "$f" ] && drivers+=("$f")
  done
  # The drivers share the cores, each on one: FUZZ_BUDGET seconds of wall time for the stage
  # (2 minutes unless set) give each driver its share, between 10 and 60 seconds, unless
  # FUZZ_SECONDS sets it. The drivers run in rounds of one a core, so the share is the budget
  # over the rounds (17 drivers on 2 cores: 9 rounds of 13 seconds, not of 14, which overran).
  # Even the shortest share runs a driver's whole seed corpus first.
  budget=${FUZZ_BUDGET:-120}
  rounds=$(( (${#drivers[@]} + jobs - 1) / jobs ))
  secs=${FUZZ_SECONDS:-$(( rounds > 0 ? budget / rounds : 0 ))}
  if [ -z "${FUZZ_SECONDS:-}" ]; then
    if [ "$secs" -lt 10 ]; then secs=10; fi
    if [ "$secs" -gt 60 ]; then secs=60; fi
  fi
  faults_dir=$(mktemp -d)
  running=0
  for f in "${drivers[@]}"; do
    ( run_fuzzer "$f" "$secs" || touch "$faults_dir/$(basename "$f")" ) &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
  done
  wait || true
  faults=$(find "$faults_dir" -type f | wc -l)
  rm -rf "$faults_dir"
  if [ "$faults" -gt 0 ]; then
    status=1; failed=$((failed + faults))
  fi
  end_stage
fi

for name in "${failed_names[@]}"; do
  echo "failed: $name"
done
echo "tests: $passed passed, $failed failed"
exit $status
