#!/usr/bin/env bash
# The format check passes a file laid out as .clang-format says and fails, naming it, on one
# that is not; the format script mends that file so that the check then passes.
set -u
root=${1:?source root}
work=$(mktemp -d "${TMPDIR:-/tmp}/format-check.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "format check test: $*"; status=1; }

good='// A well formatted file.\nint Answer() {\n    return 42;\n}\n'
printf "$good" >"$work/good.cpp"
printf '// A well formatted file.\nint  Answer( ){return 42;}\n' >"$work/bad.cpp"

out=$("$root/scripts/check_format.sh" "$work/good.cpp" 2>&1); rc=$?
[ $rc -eq 0 ] || fail "a formatted file fails the check (status $rc): $out"

out=$("$root/scripts/check_format.sh" "$work/good.cpp" "$work/bad.cpp" 2>&1); rc=$?
[ $rc -eq 1 ] || fail "a badly formatted file passes the check (status $rc)"
echo "$out" | grep -qx "not formatted: $work/bad.cpp" || fail "the bad file is not named: $out"
echo "$out" | grep -q "good.cpp" && fail "the good file is named: $out"

"$root/scripts/format.sh" "$work/bad.cpp" || fail "the format script failed"
"$root/scripts/check_format.sh" "$work/bad.cpp" >/dev/null 2>&1 || fail "a mended file fails the check"
cmp -s "$work/good.cpp" "$work/bad.cpp" || fail "the mended file reads: $(cat "$work/bad.cpp")"

out=$("$root/scripts/check_format.sh" "$work/missing.cpp" 2>&1); rc=$?
[ $rc -eq 2 ] || fail "a missing file is not an error (status $rc)"
exit $status
