#!/usr/bin/env bash
# Fails when a source of the project's own code (client/, common/, sdk/, platform/, embed/,
# browser/, tools/) has a function longer than 60 lines, or is longer than 600 lines, and its
# purpose lines (the comment lines it opens with) do not say why: "runs past 60 lines" with the
# reason, which names each function it covers, or "past 600 lines" with the reason. The reason
# of a long function is the purpose lines from the first that says "past 60 lines" on; it names
# the function by the word before the "(" of its signature (Run for CSession::Run(int ms)). A
# function is counted from the first line of its signature (a line at column 0) to its closing
# brace alone at column 0, as .clang-format lays out every definition outside a class; functions
# defined inside a class body are not counted. Lists each place. The controller's header,
# client/controller/Client.h, is at most 300 lines.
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
    # The name a signature defines: the word right before its first "(" (the whole line when
    # there is none, as for an operator).
    function defined_name(line) {
      if (match(line, /~?[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(/)) {
        line = substr(line, RSTART, RLENGTH - 1)
        sub(/[[:space:]]+$/, "", line)
      }
      return line
    }
    # Whether the reason names the function as a word of its own.
    function names(reason, name,    at, before, after) {
      while ((at = index(reason, name)) > 0) {
        before = at > 1 ? substr(reason, at - 1, 1) : " "
        after = substr(reason, at + length(name), 1)
        if (before !~ /[A-Za-z0-9_~]/ && after !~ /[A-Za-z0-9_]/) return 1
        reason = substr(reason, at + length(name))
      }
      return 0
    }
    FNR == 1 { file_end(); file = FILENAME; start = 0; head = 1; reason = ""; long_file = 0 }
    { lines = FNR }
    head && /^[[:space:]]*(#[[:space:]]*pragma[[:space:]]+once)?[[:space:]]*$/ { next }
    head && /^[[:space:]]*\/\// {
      if (reason != "" || $0 ~ /past 60 lines/) reason = reason " " $0
      if ($0 ~ /past 600 lines/) long_file = 1
      next
    }
    { head = 0 }
    /^}$/ {
      if (start && FNR - start + 1 > function_limit && !names(reason, name))
        printf "%s:%d: %s, a function of %d lines (over %d), without a reason naming it in the purpose lines\n",
               FILENAME, start, name, FNR - start + 1, function_limit
      start = 0
      next
    }
    /^[A-Za-z_~]/ && !/^(namespace|class|struct|enum|union|extern|template|using|typedef)([^A-Za-z0-9_]|$)/ {
      start = FNR
      name = defined_name($0)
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
