#!/usr/bin/env bash
# Fails when a source file includes across the layering of the tree.
set -u
root=${1:?source root}
cd "$root" || exit 2
status=0
fail() { echo "layering: $*"; status=1; }

src() { find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) 2>/dev/null; }

# Qt never enters the SDK, the shared XML code or the platform stand-ins.
hits=$(src sdk common platform | xargs -r grep -HnE '^\s*#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' 2>/dev/null)
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: Qt in a Qt-free folder: /'; status=1; }

# The client side reaches the SDK through its public header only. The one exception is the
# picture maps' HTTP file client, built on the protocol layer's threads, TCP client and HTTP
# framing (linked statically): embed/picturemaps alone may include sdk/protocol/{base,tcp,http}/.
for d in client embed browser; do
  hits=$(src "$d" | xargs -r grep -HnE '^\s*#\s*include\s*[<"](sdk/(protocol|core|media|api)/|protocol/|core/|media/|api/)' 2>/dev/null |
    grep -vE '^embed/picturemaps/[^:]*:[0-9]+:\s*#\s*include\s*[<"]sdk/protocol/(base|tcp|http)/')
  [ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: SDK internals in client code: /'; status=1; }
done

# Downward only. The SDK's layers, lowest first: protocol, core, media, api. Nothing includes a
# layer above its own; api may include media; common/ never includes sdk/ or platform/; nothing
# in sdk/, common/ or platform/ includes client/. The simulated platform builds on the protocol
# classes, the recorder stand-in's protocol and the shared XML code only.
check() {  # folder pattern message
  hits=$(src "$1" | xargs -r grep -HnE "^\s*#\s*include\s*[<\"]($2)" 2>/dev/null)
  [ -n "$hits" ] && { echo "$hits" | sed "s|^|layering: $3: |"; status=1; }
}
check common 'sdk/|client/|platform/' "common/ includes upward"
check sdk/protocol 'sdk/core/|sdk/media/|sdk/api/|client/|platform/' "sdk/protocol includes upward"
check sdk/core 'sdk/media/|sdk/api/|client/' "sdk/core includes upward"
check sdk/media 'sdk/api/|client/' "sdk/media includes upward"
check platform 'sdk/core/|sdk/media/|sdk/api/|sdk/protocol/|client/' "platform includes upward"
# Inside the layers: the protocol's base knows no framing; the TCP client and HTTP framing know
# only the base; the messages never reach the TCP or RTSP clients. In media, decoding and direct
# device access know none of the sessions that use them.
check sdk/protocol/base 'sdk/protocol/(tcp|http|rtsp|messages)/' "protocol base includes upward"
check sdk/protocol/tcp 'sdk/protocol/(http|rtsp|messages)/' "protocol tcp includes upward"
check sdk/protocol/http 'sdk/protocol/(tcp|rtsp|messages)/' "protocol http includes upward"
check sdk/protocol/messages 'sdk/protocol/(tcp|rtsp)/' "protocol messages include upward"
check sdk/media/decode 'sdk/media/(live|playback|talk|device)/' "media decode includes upward"
check sdk/media/device 'sdk/media/(live|playback|talk|decode)/' "media device includes upward"
hits=$(src tools/platform-sim |
  xargs -r grep -HnE '^\s*#\s*include\s*"' 2>/dev/null |
  grep -vE ':\s*#\s*include\s*"(sdk/protocol/|platform/netdev/|common/|tools/platform-sim/)')
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: the simulated platform reaches past the protocol: /'; status=1; }
check sdk 'client/|embed/|browser/' "sdk includes the client"

# The widget-free part of the client foundation (client/foundation, without its widgets/
# folder) includes no widgets: none of Qt's widget headers (the names in the QtWidgets include
# folder, passed as the second argument, plus "QtWidgets/..." forms) and nothing of the
# foundation's widget part or the widget kit.
widget_headers='QWidget|QApplication|QDialog|QMessageBox|QLabel|QFileDialog|QGraphicsOpacityEffect'
if [ -n "${2:-}" ] && [ -d "$2" ]; then
  widget_headers=$(find "$2" -maxdepth 1 -type f -name 'Q*' ! -name '*.h' -printf '%f\n' | paste -sd'|')
fi
hits=$(src client/foundation | grep -v '^client/foundation/widgets/' |
  xargs -r grep -HnE "^\s*#\s*include\s*[<\"](QtWidgets/|client/foundation/widgets/|client/widgets/|(${widget_headers})[>\"])" 2>/dev/null)
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: widgets in the widget-free foundation: /'; status=1; }

# The wall (client/wall) sits between the controller and the pages: the video pages embed it
# and never one another. The foundation and the widget kit include neither the wall nor a page
# (the controller's rule follows below); the wall includes no page; the playback and live pages
# reach the SDK only through the controller.
for d in client/foundation client/widgets; do
  check "$d" 'client/(wall|live|playback)/' "$d includes the wall or a page"
done
check client/wall 'sdk/|client/(live|playback|alarm|map|tour)/' "the wall includes the SDK or a page"
# A page includes no other page, but for the two host pages: the live page hosts the map page's
# view, fence list and text strip and the alarm page's notice bar and log (client/map,
# client/alarm); the playback page hosts the map view (client/map). docs/style.md names them.
check client/live 'sdk/|client/(playback|tour)/' \
  "the live page bypasses the controller or includes a page it does not host"
check client/playback 'sdk/|client/(live|alarm|tour)/' \
  "the playback page bypasses the controller or includes a page it does not host"
check client/alarm 'client/(live|playback|map|tour)/' "the alarm page includes another page"
check client/map 'client/(live|playback|alarm|tour)/' "the map page includes another page"
check client/tour 'client/(live|playback|alarm|map)/' "the tour page includes another page"

# The shell and the program reach the SDK only through the controller, and nothing below them
# includes them: the program's start-up sits on the shell, the shell on the pages.
check client/shell 'sdk/|client/app/' "the shell bypasses the controller or includes the program"
check client/app 'sdk/' "the program bypasses the controller"
for d in client/foundation client/widgets client/services client/controller client/live \
         client/wall client/playback client/alarm client/map client/tour; do
  check "$d" 'client/(shell|app)/' "$d includes the shell or the program"
done

# The client's libraries are what the embeddable library and the browser host build on: nothing
# under client/ includes embed/ or browser/.
check client 'embed/|browser/' "the client includes the embeddable library or the browser host"
# The browser control stands on the embeddable library, never the other way.
check embed 'browser/' "the embeddable library includes the browser control"

# The client's floors: foundation, widgets, services (what the controller uses of alarm, map
# and tour, in client/services/<feature>), controller, wall, pages (live, playback, alarm, map,
# tour), shell, program. The services stand on the foundation alone; the controller includes
# no page and not the wall; a page includes of the controller its headers (Client.h, a part's
# header), never CClient's private half or a source.
pages='live|wall|playback|alarm|map|tour'
check client/services "client/(widgets|controller|${pages})/" "a service reaches above the foundation"
check client/controller "client/(${pages})/" "the controller includes a page or the wall"
for d in client/live client/wall client/playback client/alarm client/map client/tour \
         client/shell client/app; do
  check "$d" 'client/controller/([^"]*Private\.h|[^"]*\.cpp)' "$d reaches into the controller"
done

# Nothing calls up or across through a method name in a string: no invokeMethod with a name, no
# SIGNAL()/SLOT() connection anywhere in the client, the embeddable library or the browser
# control (member pointers and small typed interfaces carry what one part asks of another).
# A call is read whole, also where the formatter put its arguments on the lines below it.
calls() {  # pattern: each match as file:line: call
  src client embed browser | xargs -r perl -0777 -ne 'while (/'"$1"'/g) {
    my ($at, $call) = ($-[0], $&); $call =~ s/\s+/ /g;
    printf "%s:%d: %s\n", $ARGV, (substr($_, 0, $at) =~ tr/\n//) + 1, $call }'
}
hits=$( (calls 'invokeMethod\(\s*[^,;]*,\s*"'
  src client embed browser | xargs -r grep -HnE '\<(SIGNAL|SLOT)\(' 2>/dev/null) | sort -u)
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: a call by a name in a string: /'; status=1; }
# The object registry is looked up in one place, the controller's reach to the walls
# (client/controller/windows/WallAccess.cpp): a page is handed the walls it uses, and the window
# records' messages go to the display registered for them; the registry's own files define the
# look-ups, and a comment may name them.
hits=$(src client embed browser |
  grep -vE '^client/(controller/windows/WallAccess\.cpp|foundation/ObjectRegistry\.(h|cpp))$' |
  xargs -r grep -HnE '\<(findObject|findWallWindows|findWindowNotices)[[:space:]]*\(' 2>/dev/null |
  grep -vE '^[^:]*:[0-9]+:[[:space:]]*//')
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: the object registry looked up past the walls'"'"' reach: /'; status=1; }

# Every file the client saves goes through one writer (client/foundation/FileWrite), the INI files
# through the settings store that checks what it wrote (client/foundation/IniSettings):
# QSaveFile, whose commit renames a file cut by a full disk over a good one, and QSettings, which
# writes through it, are used nowhere else.
hits=$(src client embed browser | grep -vE '^client/foundation/(FileWrite|IniSettings)\.(h|cpp)$' |
  xargs -r grep -HnE '\<(QSaveFile|QSettings)\>' 2>/dev/null)
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: a file saved past the one writer: /'; status=1; }

# CClient is carved into parts: its methods are defined in its core (client/controller/Client.cpp)
# and its one-line forwards (client/controller/ClientParts.cpp) only; every other piece of the
# controller is a part of its own. A definition is a line at column 0 naming CClient::x( or
# CClient::x = (calls and member pointers are indented or follow other text).
hits=$(src client embed browser | grep -vE '^client/controller/Client(Parts)?\.cpp$' |
  xargs -r grep -HnE '^([A-Za-z_][A-Za-z0-9_:<>,*& ]*[ *&])?CClient::~?[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(\(|=)' 2>/dev/null)
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: a CClient method outside its core and forwards: /'; status=1; }

# The controller's header is read by most of the client: it declares the parts it forwards to and
# includes none of their headers (Qt's, the standard library's, the controller's codes and the
# SDK's types only), so that a page which needs a part includes that part's header. A header of
# the tree is caught in quotes or in angle brackets.
hits=$(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*("|<(client|sdk|common|platform|embed|browser|tools)/)' \
  client/controller/Client.h 2>/dev/null | grep -vE '[<"]client/controller/(ClientCodes|SdkMetaTypes)\.h[>"]')
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: the controller'"'"'s header includes a part: /'; status=1; }

# The controller's parts stand on their own: nothing in a folder of client/controller/ includes
# the controller's header or its private half, by whatever path and in quotes or angle brackets
# (the file's name decides). A part's constructor names the collaborators it uses, the part sends
# its own signals, and Client.cpp relays them as the controller's.
hits=$(src client/controller | grep -E '^client/controller/[^/]+/' |
  xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?Client(Private)?\.h[">]' 2>/dev/null)
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: a controller part includes the controller: /'; status=1; }

# The controller's parts are siblings: the folders of live video, playback, GPS, the server
# documents and the settings include none of each other's headers. What they share sits in the
# controller's helper folders (calls/, devices/, windows/) or is handed to their constructors;
# the one record of the settings folder they all read is the local preferences
# (settings/LocalSettings.h), which CClientSettings keeps.
parts='live|playback|gps|documents|settings'
for part in live playback gps documents settings; do
  hits=$(src "client/controller/$part" |
    xargs -r grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]client/controller/(${parts})/" 2>/dev/null |
    grep -vE "[<\"]client/controller/($part/|settings/LocalSettings\.h[>\"])")
  [ -n "$hits" ] && { echo "$hits" | sed "s|^|layering: the controller's $part part includes another part: |"; status=1; }
done

# Every include of the tree's own headers names the file from the root of the tree
# ("client/controller/Client.h"): no "../" or "./", no name relative to the including file's
# folder, so that every rule above sees the path it checks. Generated files of the build (moc_,
# ui_, qrc_) are the exception.
includes=$(src client sdk common platform embed browser tools tests bench |
  xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' 2>/dev/null)
hits=$( (grep -E ':[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"' <<<"$includes" |
    grep -vE '#[[:space:]]*include[[:space:]]*"((client|sdk|common|platform|embed|browser|tools|tests|bench)/|(moc_|ui_|qrc_)[^"/]*")'
  grep -E '#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?\.\.?/' <<<"$includes") | sort -u)
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: an include relative to its file: /'; status=1; }

# No link cycle among the libraries of client/, embed/ and browser/: every target_link_libraries
# of their CMakeLists.txt files is an edge between two targets the tree defines, and a path that
# comes back to where it began names its libraries and the files that link them.
cycles=$(find client embed browser -name CMakeLists.txt 2>/dev/null | sort | xargs -r awk '
  { sub(/#.*/, ""); text[FILENAME] = text[FILENAME] " " $0 }
  END {
    for (f in text) {
      t = text[f]
      while (match(t, /add_(library|executable)\([[:space:]]*[A-Za-z0-9_]+/)) {
        s = substr(t, RSTART, RLENGTH); sub(/.*\([[:space:]]*/, "", s); defined[s] = 1
        t = substr(t, RSTART + RLENGTH)
      }
    }
    for (f in text) {
      t = text[f]
      while (match(t, /target_link_libraries\([^)]*\)/)) {
        call = substr(t, RSTART + 22, RLENGTH - 23); t = substr(t, RSTART + RLENGTH)
        n = split(call, w, /[[:space:]]+/); from = ""
        for (i = 1; i <= n; i++) {
          if (w[i] == "") continue
          if (from == "") { from = w[i]; continue }
          if (w[i] in defined && !((from, w[i]) in edge)) {
            edge[from, w[i]] = f; out[from] = out[from] " " w[i]
          }
        }
      }
    }
    for (a in out) walk(a, a, a, "")
  }
  # Depth-first from start; path and files are the way so far.
  function walk(start, node, path, files,    k, m, next_, i, key) {
    m = split(out[node], next_, " ")
    for (i = 1; i <= m; i++) {
      key = edge[node, next_[i]]
      if (next_[i] == start) { report(path " -> " start, files " " key); continue }
      if (index(" " path " ", " " next_[i] " ") || next_[i] < start) continue
      walk(start, next_[i], path " -> " next_[i], files " " key)
    }
  }
  function report(path, files,    u, seen, i, n, list) {
    n = split(files, u, " "); list = ""
    for (i = 1; i <= n; i++) if (!(u[i] in seen)) { seen[u[i]] = 1; list = list " " u[i] }
    print path " (" substr(list, 2) ")"
  }')
[ -n "$cycles" ] && { echo "$cycles" | sed 's/^/layering: link cycle: /'; status=1; }

# One library a client folder, named after the folder's path: client/tour/tvwall builds
# client_tour_tvwall; a second library of a folder lives in a subfolder of its own. Programs
# (add_executable) are no libraries and keep their names.
while IFS= read -r file; do
  want=$(dirname "$file" | tr '/' '_')
  names=$(sed 's/#.*//' "$file" | tr '\n' ' ' |
    grep -oE 'add_library\([[:space:]]*[A-Za-z0-9_]+' | sed 's/.*([[:space:]]*//' | paste -sd' ')
  if [ "$(wc -w <<<"$names")" -gt 1 ]; then
    fail "a folder builds more than one library: $file ($names; one a folder, named $want)"
  elif [ -n "$names" ] && [ "$names" != "$want" ]; then
    fail "a library not named after its folder: $file ($names, not $want)"
  fi
done < <(find client -name CMakeLists.txt 2>/dev/null | sort)

[ $status -eq 0 ] && echo "include rules hold"
exit $status
