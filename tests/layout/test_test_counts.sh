#!/usr/bin/env bash
# The test counts of scripts/test.sh fail, naming it, every CTest test whose GoogleTest program
# failed a case, crashed, ended without a whole report of its cases or ran none, count skipped
# cases as passed, and fail a run of no test at all. The programs here are shell commands that
# print and leave what a GoogleTest program would.
set -u
root=${1:?source root}
work=$(mktemp -d "${TMPDIR:-/tmp}/test-counts.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "test counts test: $*"; status=1; }

mkdir -p "$work/run/test-reports" "$work/empty"
touch "$work/empty/CTestTestfile.cmake"
suite() {  # suite <case:result:failures>... as GoogleTest's JSON report
  local cases="" c name result bad
  for c in "$@"; do
    IFS=: read -r name result bad <<<"$c"
    cases+="${cases:+,}{\"name\":\"$name\",\"status\":\"RUN\",\"result\":\"$result\""
    [ -n "$bad" ] && cases+=",\"failures\":[{\"failure\":\"x\"}]"
    cases+="}"
  done
  echo "{\"tests\":$#,\"testsuites\":[{\"name\":\"S\",\"testsuite\":[$cases]}]}"
}
# name, shell command, whether it is a GoogleTest program told to leave a report
add() {
  local env=""
  [ "$3" = gtest ] && env="GTEST_OUTPUT=json:$work/run/test-reports/$1.json"
  printf 'add_test(%s sh -c [==[%s]==])\nset_tests_properties(%s PROPERTIES ENVIRONMENT "%s")\n' \
    "$1" "$2" "$1" "$env" >>"$work/run/CTestTestfile.cmake"
}
add passes "echo '$(suite A:COMPLETED B:COMPLETED)' >\"\${GTEST_OUTPUT#json:}\"" gtest
add skips "echo '$(suite A:SKIPPED)' >\"\${GTEST_OUTPUT#json:}\"" gtest
add fails "echo '$(suite A:COMPLETED B:COMPLETED:1)' >\"\${GTEST_OUTPUT#json:}\"; exit 1" gtest
add leaks "echo '$(suite A:COMPLETED)' >\"\${GTEST_OUTPUT#json:}\"; exit 23" gtest
add crashes "echo '[ RUN      ] S.A'; echo '[       OK ] S.A (0 ms)'; echo '[ RUN      ] S.B'; kill -SEGV \$\$" gtest
add exits_early "echo '[ RUN      ] S.A'; exit 0" gtest
add cut "echo '{\"tests\":1,\"testsu' >\"\${GTEST_OUTPUT#json:}\"" gtest
add no_cases "echo '{\"tests\":0,\"testsuites\":[]}' >\"\${GTEST_OUTPUT#json:}\"" gtest
add script_passes "true" script
(cd "$work/run" && ctest --output-junit ctest-junit.xml >/dev/null 2>&1)
out=$(python3 "$root/scripts/test_counts.py" "$work/run" 2>&1) || fail "it failed: $out"
[ "$(head -1 <<<"$out")" = "6 6" ] || fail "counted $(head -1 <<<"$out"), not 6 passed and 6 failed: $out"
for name in "fails: S.B" "leaks (failed after its cases: fail)" "crashes (ended inside S.B)" \
    "exits_early (no whole report of its cases; ended inside S.A)" \
    "cut (no whole report of its cases)" "no_cases (ran no cases)"; do
  grep -qxF "$name" <<<"$out" || fail "\"$name\" is not named: $out"
done
grep -qE '^(passes|skips|script_passes)' <<<"$out" && fail "a test that passed is named: $out"

(cd "$work/empty" && ctest --output-junit ctest-junit.xml >/dev/null 2>&1)
out=$(python3 "$root/scripts/test_counts.py" "$work/empty" 2>&1)
[ "$(head -1 <<<"$out")" = "0 1" ] || fail "a run of no test counts $out"
exit $status
