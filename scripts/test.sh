#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite twice: a normal
# build with every test, then the Qt-free SDK code and its tests under AddressSanitizer and
# UndefinedBehaviorSanitizer. Fuzz drivers run for a bounded time when clang is present.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
"$here/scripts/deps.sh"

jobs=${JOBS:-$(nproc)}
build=${BUILD_DIR:-$here/build}
asan=${ASAN_BUILD_DIR:-$here/build-asan}
fuzz=${FUZZ_BUILD_DIR:-$here/build-fuzz}
status=0
passed=0
failed=0
# Runs ctest in a build folder and adds its counts to the totals.
run_ctest() {
  local dir=$1; shift
  local log="$dir/ctest.log" rc=0
  (cd "$dir" && env "$@" ctest --output-on-failure -j "$jobs" --timeout 600) 2>&1 | tee "$log" || rc=1
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [ -n "$line" ]; then
    bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
    total=$(echo "$line" | sed -E 's/.* tests failed out of ([0-9]+).*/\1/')
    passed=$((passed + total - bad)); failed=$((failed + bad))
  else
    failed=$((failed + 1))
  fi
  return $rc
}

echo "== normal build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
run_ctest "$build" || status=1

echo "== sanitized SDK build (AddressSanitizer + UBSan)"
cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSENDRAL_SDK_ONLY=ON \
      -DSENDRAL_SANITIZE=ON -DSENDRAL_BENCH=OFF
cmake --build "$asan" -j "$jobs"
run_ctest "$asan" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 || status=1

if command -v clang++ >/dev/null 2>&1 && [ -d "$here/tests/fuzz" ]; then
  echo "== fuzzing (bounded)"
  CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSENDRAL_SDK_ONLY=ON -DSENDRAL_FUZZ=ON -DSENDRAL_BENCH=OFF -DSENDRAL_WERROR=OFF
  cmake --build "$fuzz" -j "$jobs" --target fuzzers
  secs=${FUZZ_SECONDS:-30}
  for f in "$fuzz"/bin/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="$fuzz/corpus/$name"; mkdir -p "$corpus"
    seeds="$here/tests/fuzz/seeds/${name#fuzz_}"
    [ -d "$seeds" ] || seeds=""
    echo "-- $name for ${secs}s"
    if "$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         "$corpus" $seeds > "$fuzz/$name.log" 2>&1; then
      tail -n 3 "$fuzz/$name.log"
    else
      echo "fuzzer $name found a fault:"; tail -n 60 "$fuzz/$name.log"; status=1; failed=$((failed + 1))
    fi
  done
fi

echo "tests: $passed passed, $failed failed"
exit $status
