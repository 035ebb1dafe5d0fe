#!/usr/bin/env bash
# Fails when a C++ source of the project's own folders does not open with its purpose line: the
# first line that is neither blank nor "#pragma once" must be a comment, and within the first
# three lines. Lists each such file.
set -u
root=${1:?source root}
cd "$root" || exit 2
folders=(sdk common platform tools tests bench client embed browser)

sources() { find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) "$@" 2>/dev/null; }

# One awk over all files; it reads at most three lines of each. A file whose first three lines
# are all blank or the pragma, and an empty file (which awk never sees), have no purpose line.
hits=$({
  sources -empty
  sources ! -empty -print0 | xargs -0 -r awk '
    function undecided() { if (file != "" && !decided) print file }
    FNR == 1 { undecided(); file = FILENAME; decided = 0 }
    FNR <= 3 && /^[[:space:]]*(#[[:space:]]*pragma[[:space:]]+once)?[[:space:]]*$/ { next }
    {
      decided = 1
      if (FNR > 3 || $0 !~ /^[[:space:]]*(\/\/|\/\*)/) print FILENAME
      nextfile
    }
    END { undecided() }'
} | sort)

if [ -n "$hits" ]; then
  echo "$hits" | sed 's/^/purpose line missing (a comment on what the file is for, first): /'
  exit 1
fi
echo "every source opens with its purpose line"
