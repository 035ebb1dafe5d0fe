#!/usr/bin/env bash
# Fails when a source of the project's own code (client/, common/, sdk/, platform/, embed/,
# browser/, tools/) has a function longer than 60 lines, or is longer than 600 lines, and its
# purpose lines (the comment lines it opens with) do not say why: "runs past 60 lines" or
# "past 600 lines" with the reason. A function is counted from the first line of its signature
# (a line at column 0) to its closing brace alone at column 0, as .clang-format lays out every
# definition outside a class; functions defined inside a class body are not counted. Lists each
# place. The controller's header, client/controller/Client.h, is at most 300 lines.
set -u
root=${1:?source root}
cd "$root" || exit 2

hits=$(find client common sdk platform embed browser tools -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null | sort -z |
  xargs -0 -r awk -v function_limit=60 -v file_limit=600 '
    function file_end() {
      if (file != "" && lines > file_limit && !long_file)
        printf "%s: %d lines (over %d) without a reason in its purpose lines\n", file, lines,
               file_limit
    }
    FNR == 1 { file_end(); file = FILENAME; start = 0; head = 1; long_function = 0; long_file = 0 }
    { lines = FNR }
    head && /^[[:space:]]*(#[[:space:]]*pragma[[:space:]]+once)?[[:space:]]*$/ { next }
    head && /^[[:space:]]*\/\// {
      if ($0 ~ /past 60 lines/) long_function = 1
      if ($0 ~ /past 600 lines/) long_file = 1
      next
    }
    { head = 0 }
    /^}$/ {
      if (start && FNR - start + 1 > function_limit && !long_function)
        printf "%s:%d: a function of %d lines (over %d) without a reason in the purpose lines\n",
               FILENAME, start, FNR - start + 1, function_limit
      start = 0
      next
    }
    /^[A-Za-z_~]/ && !/^(namespace|class|struct|enum|union|extern|template|using|typedef)([^A-Za-z0-9_]|$)/ {
      start = FNR
    }
    END { file_end() }')

# The controller's header holds its forwards' declarations and its signals only: at most 300 lines,
# whatever its purpose lines say (new controller code goes into a part).
header=client/controller/Client.h
if [ -f "$header" ] && [ "$(wc -l <"$header")" -gt 300 ]; then
  hits="${hits:+$hits
}$header: $(wc -l <"$header") lines (over 300): the controller's header keeps to its forwards"
fi

if [ -n "$hits" ]; then
  echo "$hits"
  exit 1
fi
exit 0
