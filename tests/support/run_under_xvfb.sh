#!/usr/bin/env bash
# Runs one command on an X server of its own (Xvfb), for the tests that need a real display.
# usage: run_under_xvfb.sh [-s "<server arguments>"] <command> [arguments...]
# The server picks a free display number itself and tells it on a pipe (-displayfd), so tests
# started at the same moment never race for one number; the command gets DISPLAY and an
# XAUTHORITY holding the server's cookie. The server ends when the command does (or when this
# script is stopped), and the command's exit code is the script's.
set -euo pipefail

server_args=(-screen 0 1024x768x24)
if [ "${1:-}" = "-s" ]; then
  read -r -a server_args <<<"$2"
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [-s \"<server arguments>\"] <command> [arguments...]" >&2
  exit 2
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX")
server=""
child=""
finish() {
  if [ -n "$child" ]; then kill "$child" 2>/dev/null || true; fi
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The server reads every cookie of its authority file whatever display it names; the client
# looks one up by display number, so the cookie is added again under the number once known.
export XAUTHORITY="$dir/Xauthority"
: >"$XAUTHORITY"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

mkfifo "$dir/display"
Xvfb -displayfd 3 -nolisten tcp -auth "$XAUTHORITY" "${server_args[@]}" \
  3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
# Blocks until the server has its display and listens on it, or has ended (end of the pipe).
number=""
read -r number <"$dir/display" || true
if [ -z "$number" ]; then
  echo "$0: Xvfb did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
export DISPLAY=":$number"

"$@" &
child=$!
status=0
wait "$child" || status=$?
child=""
exit "$status"
