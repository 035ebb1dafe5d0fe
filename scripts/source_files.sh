# The project's own C and C++ source files and the clang-format to apply to them; sourced by
# format.sh and check_format.sh.

# Prints the tracked source files of the tree at $1, one per line, with full paths.
project_sources() {
  git -C "$1" ls-files -z -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' \
    | while IFS= read -r -d '' f; do printf '%s/%s\n' "$1" "$f"; done
}

# Prints the files named after $1 or, when none is, every project source file of the tree at $1.
named_or_project_sources() {
  local root=$1
  shift
  if [ $# -gt 0 ]; then
    printf '%s\n' "$@"
  else
    project_sources "$root"
  fi
}

# Prints the clang-format program to use: $CLANG_FORMAT, else clang-format, else a versioned one.
# Without one it says so, naming the caller ($1), and fails.
find_clang_format() {
  local c
  for c in "${CLANG_FORMAT:-}" clang-format clang-format-14; do
    [ -n "$c" ] && command -v "$c" >/dev/null 2>&1 && { command -v "$c"; return 0; }
  done
  echo "$1: clang-format is not installed" >&2
  return 1
}
