#!/usr/bin/env bash
# Fails (status 1) when a project source file, or one of the files named, is not laid out as
# .clang-format says; lists each such file. scripts/format.sh mends them.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/source_files.sh
. "$here/scripts/source_files.sh"
formatter=$(find_clang_format "format check") || exit 2
mapfile -t files < <(named_or_project_sources "$here" "$@")
status=0
for f in "${files[@]}"; do
  if [ ! -f "$f" ]; then
    echo "format check: no such file: $f" >&2
    status=2
  fi
done
[ $status -ne 0 ] && exit $status
# Batches of files, one clang-format a core at a time: starting clang-format costs about ten
# times checking one file. A batch that fails is checked again file by file, naming each file
# that fails.
check_batch() {
  local formatter=$1 style=$2 f; shift 2
  "$formatter" --dry-run --Werror --ferror-limit=1 --style="file:$style" "$@" >/dev/null 2>&1 &&
    return 0
  for f in "$@"; do
    "$formatter" --dry-run --Werror --ferror-limit=1 --style="file:$style" "$f" >/dev/null 2>&1 ||
      echo "not formatted: $f"
  done
}
export -f check_batch
per_batch=$(( (${#files[@]} + 4 * $(nproc) - 1) / (4 * $(nproc)) ))
[ "$per_batch" -ge 1 ] || per_batch=1
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -n "$per_batch" bash -c \
  'check_batch "$@"' check "$formatter" "$here/.clang-format")
if [ -n "$bad" ]; then
  echo "$bad" | sort
  status=1
fi
[ $status -eq 1 ] && echo "format check: run scripts/format.sh to mend the files above" >&2
exit $status
