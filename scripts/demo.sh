#!/usr/bin/env bash
# The demo: installs what is missing and builds as scripts/test.sh does (without running the
# tests), starts the simulated platform on loopback (a CMS, a DMS and a media server with the
# sample organisation and a generated test pattern as the live video of every camera; its first
# three recorders drive a short closed route and upload their position every second, and it
# serves generated map tiles of the town around them), prepares a private application folder with
# a Config.ini that logs in automatically and takes its map tiles from the simulator, and a window
# layout that opens four channels, and starts Client in it. When Client ends, the simulator is stopped.
#
#   scripts/demo.sh             build, then run
#   scripts/demo.sh --no-build  run what is built (BUILD_DIR, default build/)
#
# DEMO_HOME names the application folder to use (kept afterwards; by default a private
# temporary folder that is removed at the end); DEMO_CMS_PORT, DEMO_DMS_PORT and
# DEMO_MEDIA_PORT and DEMO_TILE_PORT the simulator's ports (9000, 9001, 9002, 9003; 0 takes free
# ones).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
if [ "${1:-}" != "--no-build" ]; then
  "$here/scripts/deps.sh"
  if command -v ccache >/dev/null 2>&1; then
    export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
    export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  fi
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target Client platform-sim make_demo_config
fi
bin=$build/bin
for program in Client platform-sim make_demo_config; do
  if [ ! -x "$bin/$program" ]; then
    echo "demo: $bin/$program is not built" >&2
    exit 1
  fi
done

if [ -n "${DEMO_HOME:-}" ]; then
  home=$DEMO_HOME
  mkdir -p "$home"
  keep_home=1
else
  home=$(mktemp -d "${TMPDIR:-/tmp}/sendral-demo-XXXXXX")
  keep_home=0
fi
chmod 700 "$home"

sim_pid=""
stop_simulator() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    echo "demo: platform-sim (pid $sim_pid) stopped"
    sim_pid=""
  fi
  if [ "$keep_home" = 0 ]; then
    rm -rf "$home"
  fi
}
trap stop_simulator EXIT
trap 'exit 130' INT TERM

log=$home/platform-sim.log
(cd "$home" && exec "$bin/platform-sim" --cms-port "${DEMO_CMS_PORT:-9000}" \
  --dms-port "${DEMO_DMS_PORT:-9001}" --media-port "${DEMO_MEDIA_PORT:-9002}" \
  --tile-port "${DEMO_TILE_PORT:-9003}" --vehicles 3) >"$log" 2>&1 &
sim_pid=$!
echo "demo: platform-sim pid $sim_pid"
# The simulator prints its CMS port once it listens (the clip is made before that).
cms_port=""
for _ in $(seq 1 600); do
  cms_port=$(sed -nE 's/^platform-sim: CMS on 127\.0\.0\.1:([0-9]+),.*/\1/p' "$log")
  [ -n "$cms_port" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ -z "$cms_port" ]; then
  echo "demo: platform-sim did not start:" >&2
  cat "$log" >&2
  exit 1
fi
cat "$log"
tiles=$(sed -nE 's/^platform-sim: map tiles (.*)$/\1/p' "$log")

# Automatic login as the simulator's user (the password goes in on standard input), with the
# simulator's map tiles.
printf 'admin\n' | SENDRAL_HOME=$home "$bin/make_demo_config" \
  --server 127.0.0.1 --port "$cms_port" --user admin \
  --tiles "$tiles" --tile-attribution "Simulated town" --tile-max-zoom 19
# Four windows on one page, each playing a camera of the first recorder.
cat >"$home/preview.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8" ?>
<preview>
    <monitor Page="1" WndCount="4" bProj="0" ProjName="">
        <Wnd WndNo="0" RealPlayType="1" ChannelID="dev1-1-1" PlayStatus="1" />
        <Wnd WndNo="1" RealPlayType="1" ChannelID="dev1-1-2" PlayStatus="1" />
        <Wnd WndNo="2" RealPlayType="1" ChannelID="dev1-1-3" PlayStatus="1" />
        <Wnd WndNo="3" RealPlayType="1" ChannelID="dev1-1-4" PlayStatus="1" />
    </monitor>
</preview>
XML

echo "demo: Client in $home"
status=0
SENDRAL_HOME=$home "$bin/Client" || status=$?
echo "demo: Client ended ($status)"
exit "$status"
