#!/usr/bin/env bash
# Fails when a source file includes across the layering of the tree.
set -u
root=${1:?source root}
cd "$root" || exit 2
status=0
fail() { echo "layering: $*"; status=1; }

src() { find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) 2>/dev/null; }

# Qt never enters the SDK, the shared XML code or the platform stand-ins.
hits=$(src sdk common platform | xargs -r grep -nE '^\s*#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' 2>/dev/null)
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: Qt in a Qt-free folder: /'; status=1; }

# The client side reaches the SDK through its public header only.
for d in client embed browser; do
  hits=$(src "$d" | xargs -r grep -nE '^\s*#\s*include\s*[<"](sdk/(protocol|core|media)/|protocol/|core/|media/)' 2>/dev/null)
  [ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: SDK internals in client code: /'; status=1; }
done

# Downward only: common/ and sdk/protocol never include sdk/core or sdk/media; sdk/core never
# includes sdk/media; nothing in sdk/, common/ or platform/ includes client/.
check() {  # folder pattern message
  hits=$(src "$1" | xargs -r grep -nE "^\s*#\s*include\s*[<\"]($2)" 2>/dev/null)
  [ -n "$hits" ] && { echo "$hits" | sed "s|^|layering: $3: |"; status=1; }
}
check common 'sdk/|client/|platform/' "common/ includes upward"
check sdk/protocol 'sdk/core/|sdk/media/|client/|platform/' "sdk/protocol includes upward"
check sdk/core 'sdk/media/|client/' "sdk/core includes upward"
check platform 'sdk/core/|sdk/media/|sdk/protocol/|client/' "platform includes upward"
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
  xargs -r grep -nE "^\s*#\s*include\s*[<\"](QtWidgets/|client/foundation/widgets/|client/widgets/|(${widget_headers})[>\"])" 2>/dev/null)
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: widgets in the widget-free foundation: /'; status=1; }

# The playback page's widgets reach the SDK only through the controller, and stand beside the
# live wall rather than on it: no SDK header in client/playback, and nothing of client/live
# except in the page that embeds the wall (PlayBackPanel).
check client/playback 'sdk/' "playback widgets bypass the controller"
hits=$(src client/playback | grep -v '^client/playback/PlayBackPanel\.' |
  xargs -r grep -nE '^\s*#\s*include\s*[<"]client/live/' 2>/dev/null)
[ -n "$hits" ] && { echo "$hits" | sed 's/^/layering: playback widgets on the live wall: /'; status=1; }

# The shell and the program reach the SDK only through the controller, and nothing below them
# includes them: the program's start-up sits on the shell, the shell on the pages.
check client/shell 'sdk/|client/app/' "the shell bypasses the controller or includes the program"
check client/app 'sdk/' "the program bypasses the controller"
for d in client/foundation client/widgets client/controller client/live client/playback \
         client/alarm client/map client/tour; do
  check "$d" 'client/(shell|app)/' "$d includes the shell or the program"
done

[ $status -eq 0 ] && echo "include rules hold"
exit $status
