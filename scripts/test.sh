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

echo "== normal build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300) || status=1

echo "== sanitized SDK build (AddressSanitizer + UBSan)"
cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSENDRAL_SDK_ONLY=ON \
      -DSENDRAL_SANITIZE=ON -DSENDRAL_BENCH=OFF
cmake --build "$asan" -j "$jobs"
(cd "$asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs" --timeout 600) || status=1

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
      echo "fuzzer $name found a fault:"; tail -n 60 "$fuzz/$name.log"; status=1
    fi
  done
fi

if [ $status -ne 0 ]; then echo "TESTS FAILED"; fi
exit $status
