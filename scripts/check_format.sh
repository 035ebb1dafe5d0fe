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
# One clang-format per file, several at once; each prints the name of a file it would change.
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -I{} sh -c \
  '"$1" --dry-run --Werror --ferror-limit=1 --style="file:$2" "$3" >/dev/null 2>&1 ||
   echo "not formatted: $3"' check "$formatter" "$here/.clang-format" {})
if [ -n "$bad" ]; then
  echo "$bad" | sort
  status=1
fi
[ $status -eq 1 ] && echo "format check: run scripts/format.sh to mend the files above" >&2
exit $status
