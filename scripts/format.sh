#!/usr/bin/env bash
# Applies .clang-format to every project source file (or only to the files named).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/source_files.sh
. "$here/scripts/source_files.sh"
formatter=$(find_clang_format "format") || exit 2
mapfile -t files < <(named_or_project_sources "$here" "$@")
[ ${#files[@]} -eq 0 ] && exit 0
printf '%s\0' "${files[@]}" | xargs -0 -r -n 64 -P "$(nproc)" \
  "$formatter" -i --style="file:$here/.clang-format"
