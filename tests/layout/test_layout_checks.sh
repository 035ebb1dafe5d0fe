#!/usr/bin/env bash
# The layout checks pass a small tree that keeps their rules, and on the same tree with faults
# added each check fails naming exactly the files it is there to catch: includes across the
# layering, sources without their purpose line, long functions and files without a reason
# anywhere in the project's own code. A fault row may say how many lines the checks print for it
# (one unless it says), where one include slips past two rules.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/layout-checks.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "layout checks test: $*"; status=1; }

# put <tree> <path> <text>: writes one file of a tree; the text takes printf escapes.
put() { mkdir -p "$1/$(dirname "$2")" && printf "$3" >"$1/$2"; }

good=$work/good
put "$good" sdk/core/bus/Clock.h '#pragma once\n// The millisecond clock.\n\nlong Now();\n'
put "$good" sdk/core/bus/Clock.cpp '// The millisecond clock.\n\n#include "sdk/core/bus/Clock.h"\n'
put "$good" common/xml/Doc.h '// A document.\n#pragma once\n'
put "$good" platform/players/Port.cpp '\n/* A player port. */\n#include "platform/players/Port.h"\n'
put "$good" client/controller/Controller.cpp '// The controller.\n#include "sdk/include/Sendral.h"\n'
put "$good" tests/sdk/test_clock.cpp '// The clock.\n#include "sdk/core/bus/Clock.h"\n'
put "$good" sdk/api/Exports.cpp '// The exports.\n#include "sdk/media/live/Live.h"\n'
put "$good" client/wall/Wnd.cpp '// A window of the wall.\n#include "client/controller/Controller.h"\n'
put "$good" client/live/Page.cpp '// The live page.\n#include "client/wall/Wnd.h"\n'
put "$good" client/playback/Page.cpp '// The playback page.\n#include "client/wall/Wnd.h"\n'
put "$good" tools/platform-sim/cms/Cms.cpp '// A server.\n#include "sdk/protocol/base/Field.h"\n'
put "$good" embed/picturemaps/Files.cpp '// Files over HTTP.\n#include "sdk/protocol/tcp/TPTCPClient.h"\n'
put "$good" client/services/alarm/Mail.cpp '// Mail.\n#include "client/foundation/Notice.h"\n'
put "$good" client/controller/Mails.cpp '// Mails.\n#include "client/services/alarm/Mail.h"\n'
put "$good" client/map/MapPage.cpp '// A page.\n#include "client/controller/Client.h"\n'
put "$good" client/live/Hosted.cpp '// Hosts the map and the alarms.\n#include "client/map/MapView.h"\n#include "client/alarm/NoticeBar.h"\n'
put "$good" client/playback/Hosted.cpp '// Hosts the map.\n#include "client/map/MapView.h"\n'
put "$good" client/controller/windows/WallAccess.cpp \
  '// Finds the walls.\nauto* w = findWallWindows(QStringLiteral("DisplayBox"));\nauto* o = findObject(\n    QStringLiteral("MonitorWnd"));\nauto* d = findWindowNotices();\n'
put "$good" client/foundation/ObjectRegistry.cpp '// The registry.\nQObject* findObject(const QString& name) {}\n'
put "$good" client/foundation/WallWindows.h '#pragma once\n// A wall.\n// findWallWindows(name) gives it back.\n'
put "$good" client/live/Queued.cpp \
  '// Queues a call.\nQMetaObject::invokeMethod(\n    this, [this] { show("x"); }, Qt::QueuedConnection);\nregisterObject(QStringLiteral("MonitorWnd"), page, page);\n'
put "$good" client/controller/Client.cpp \
  '// The controller.\nCClient::CClient(QObject* parent) : QObject(parent) {}\nCClient* CClient::m_instance = nullptr;\n'
put "$good" client/controller/Client.h \
  '#pragma once\n// The controller.\n#include <QObject>\n#include "client/controller/ClientCodes.h"\nclass CGps;\n'
put "$good" client/controller/ClientParts.cpp \
  '// Forwards.\nconst QList<int>& CClient::points() const {\n    return m_gps->points();\n}\n'
put "$good" client/controller/gps/GpsNotices.h \
  '#pragma once\n// A part.\n#include "client/controller/ClientCodes.h"\n#include "client/controller/gps/Gps.h"\n'
put "$good" client/controller/playback/Shared.cpp \
  '// A part on the controller'"'"'s helpers.\n#include "client/controller/calls/ServerCalls.h"\n#include "client/controller/devices/DeviceNodes.h"\n#include "client/controller/windows/WindowFiles.h"\n#include "client/controller/settings/LocalSettings.h"\n#include "client/controller/ClientCodes.h"\n'
put "$good" client/controller/settings/Mails.cpp \
  '// A part.\n#include "client/controller/settings/ClientSettings.h"\n#include "moc_Mails.cpp"\n'
put "$good" client/controller/gps/Gps.cpp \
  '// A part.\nvoid CClientPrivate::f() {}\nvoid CGps::f() {\n    CClient::instance()->g();\n}\n'
put "$good" client/controller/CMakeLists.txt \
  '# The controller.\nadd_library(client_controller STATIC Mails.cpp)\ntarget_link_libraries(client_controller\n  PUBLIC client_services_alarm # mails\n  PRIVATE Qt5::Core)\n'
put "$good" client/map/CMakeLists.txt \
  'add_library(client_map STATIC MapPage.cpp)\ntarget_link_libraries(client_map PRIVATE client_controller)\n'
put "$good" client/tour/CMakeLists.txt \
  'add_library(client_tour STATIC Tour.cpp) # the tour page\nadd_subdirectory(tvwall)\nadd_executable(tour_tool Tool.cpp)\n'
put "$good" client/foundation/FileWrite.cpp '// The writer.\n#include <QSaveFile>\n'
put "$good" client/foundation/IniSettings.h '#pragma once\n// The INI store.\n#include <QSettings>\n'
put "$good" client/tour/tvwall/CMakeLists.txt 'add_library(client_tour_tvwall STATIC Scene.cpp)\n'

# lines <n> <text>: n lines of the text, as printf escapes.
lines() { local i; for ((i = 0; i < $1; i++)); do printf '%s\\n' "$2"; done; }
# A function of n lines from its signature to its closing brace, named f unless a name is given.
function_of() { printf 'void %s() {\\n%s}\\n' "${2:-f}" "$(lines $(($1 - 2)) '    g();')"; }
put "$good" client/live/AtLimit.cpp "// Sixty lines.\n$(function_of 60)"
put "$good" client/live/Reasoned.cpp \
  "// A long one.\n// It runs past 60 lines: f, one line a key.\n\n$(function_of 61)"
put "$good" client/live/TwoReasoned.cpp \
  "// Two long ones.\n// CView::f runs past 60 lines: one line a key; so does\n// h, a row a line.\n\n$(function_of 61 CView::f)$(function_of 61 h)"
put "$good" client/live/Large.cpp "// Large: past 600 lines, one line a row.\n$(lines 600 'int a;')"
# The controller's header at its limit of 300 lines.
printf "$(lines 295 'class A;')" >>"$good/client/controller/Client.h"
put "$good" client/live/Inline.h \
  "#pragma once\n// A class.\nclass C {\n    void f() {\n$(lines 61 '        g();')    }\n};\n"

# One row a fault: the check that must catch it, the file added, and its text.
faults=(
  "check_includes.sh|common/xml/Up.cpp|// Reaches up.\n#include \"sdk/core/bus/Clock.h\"\n"
  "check_includes.sh|client/widgets/Deep.cpp|// Reaches in.\n#include \"sdk/core/bus/Clock.h\"\n"
  "check_includes.sh|client/wall/UpPage.cpp|// Reaches up.\n#include \"client/live/Page.h\"\n"
  "check_includes.sh|client/controller/UpWall.cpp|// Reaches up.\n#include \"client/wall/Wnd.h\"\n"
  "check_includes.sh|client/playback/Beside.cpp|// Reaches aside.\n#include \"client/live/Page.h\"\n"
  "check_includes.sh|client/live/Beside.cpp|// Reaches aside.\n#include \"client/playback/Page.h\"\n"
  "check_includes.sh|client/playback/Hosts.cpp|// Hosts what it may not.\n#include \"client/alarm/NoticeBar.h\"\n"
  "check_includes.sh|client/map/Beside.cpp|// Reaches aside.\n#include \"client/tour/TourRules.h\"\n"
  "check_includes.sh|sdk/core/store/UpMedia.cpp|// Reaches up.\n#include \"sdk/media/live/Live.h\"\n"
  "check_includes.sh|sdk/core/bus/UpApi.h|// Reaches up.\n#include \"sdk/api/Frame.h\"\n"
  "check_includes.sh|tools/platform-sim/cms/Past.cpp|// Reaches past.\n#include \"sdk/core/bus/Clock.h\"\n"
  "check_includes.sh|embed/picturemaps/Deep.cpp|// Reaches in.\n#include \"sdk/protocol/messages/Msg.h\"\n"
  "check_includes.sh|embed/Host.cpp|// Reaches in.\n#include \"sdk/protocol/http/HTTPRequest.h\"\n"
  "check_includes.sh|client/shell/Host.cpp|// Reaches up.\n#include \"embed/QWinWidget.h\"\n"
  "check_includes.sh|client/app/Control.cpp|// Reaches up.\n#include \"browser/Control.h\"\n"
  "check_includes.sh|embed/Up.cpp|// Reaches up.\n#include \"browser/BrovaneCtrl.h\"\n"
  "check_includes.sh|client/services/tour/Up.cpp|// Reaches up.\n#include \"client/controller/Client.h\"\n"
  "check_includes.sh|client/controller/Page.cpp|// Reaches up.\n#include \"client/alarm/NoticeBar.h\"\n"
  "check_includes.sh|client/tour/Deep.cpp|// Reaches in.\n#include \"client/controller/ClientPrivate.h\"\n"
  "check_includes.sh|client/controller/Up.cpp|// Calls up.\nvoid f(QObject* w) { QMetaObject::invokeMethod(w, \"GetWndHandle\"); }\n"
  "check_includes.sh|client/controller/windows/Hop.cpp|// Calls up.\nvoid f() { connect(a, SIGNAL(x()), b, SLOT(y())); }\n"
  "check_includes.sh|embed/picturemaps/Hop.cpp|// Calls across.\nvoid f() { connect(a, SIGNAL(x()), b, SLOT(y())); }\n"
  "check_includes.sh|client/shell/Split.cpp|// Calls up, the name on the next line.\nQMetaObject::invokeMethod(\n    window, \"addPanel\", Qt::QueuedConnection);\n"
  "check_includes.sh|browser/Named.cpp|// Finds a service, the name on the next line.\nauto* w = findObject(\n    QStringLiteral(\"MainWindow\"));\n"
  "check_includes.sh|client/alarm/Named.cpp|// Finds a service.\nauto* m = findObject(QStringLiteral(\"AlarmManager\"));\n"
  "check_includes.sh|client/map/Box.cpp|// Finds a wall it is not handed.\nauto* w = qobject_cast<CVideoWnd*>(findObject(QStringLiteral(\"DisplayBox\")));\n"
  "check_includes.sh|client/controller/live/Notices.cpp|// Finds the display past the walls' reach.\nif (auto* d = findWindowNotices()) d->showWindowNotice(w, t);\n"
  "check_includes.sh|client/controller/windows/PlayWndInfo.cpp|// Finds a wall past the walls' reach.\nauto* w = findWallWindows (QStringLiteral(\"MonitorWnd\"));\n"
  "check_includes.sh|client/controller/live/LiveVideo.cpp|// Defines the controller's.\nvoid CClient::onCapture(HWND window) {\n}\n"
  "check_includes.sh|client/live/Forward.cpp|// Defines the controller's.\nCClient::CmsLink CClient::cmsLink() const {\n}\n"
  "check_includes.sh|client/controller/Client.h|#pragma once\n// The controller.\n#include \"client/controller/gps/Gps.h\"\n#include <client/controller/live/LiveVideo.h>\n|2"
  "check_includes.sh|client/controller/gps/Tracks.cpp|// Reaches up to its owner.\n#include \"client/controller/gps/Gps.h\"\n#include \"client/controller/Client.h\"\n"
  "check_includes.sh|client/controller/windows/Records.h|#pragma once\n// Reaches into its owner.\n#include \"client/controller/ClientPrivate.h\"\n"
  "check_includes.sh|client/controller/documents/Plans.cpp|// Reaches up to its owner.\n#include \"client/controller/Client.h\"\n"
  "check_includes.sh|client/controller/playback/Starts.cpp|// Reaches into its owner.\n#include \"client/controller/playback/Playback.h\"\n#include \"client/controller/ClientPrivate.h\"\n"
  "check_includes.sh|client/controller/live/Near.cpp|// Reaches up to its owner, beside it.\n#include \"../Client.h\"\n|2"
  "check_includes.sh|client/controller/gps/Angled.cpp|// Reaches up to its owner in angle brackets.\n#include <client/controller/Client.h>\n"
  "check_includes.sh|client/controller/documents/Round.cpp|// Reaches into its owner by a way round.\n#include <client/controller/documents/../ClientPrivate.h>\n|2"
  "check_includes.sh|client/controller/live/Across.cpp|// Reaches a sibling.\n#include \"client/controller/playback/Playback.h\"\n"
  "check_includes.sh|client/controller/gps/Across.h|#pragma once\n// Reaches a sibling in angle brackets.\n#include <client/controller/documents/ServerDocument.h>\n"
  "check_includes.sh|client/controller/playback/Across.cpp|// Reaches the settings part.\n#include \"client/controller/settings/ClientSettings.h\"\n"
  "check_includes.sh|client/controller/settings/Across.cpp|// Reaches a sibling.\n#include \"client/controller/live/LiveVideo.h\"\n"
  "check_includes.sh|client/live/Near.cpp|// Reaches beside itself.\n#include \"../wall/Wnd.h\"\n"
  "check_includes.sh|sdk/core/bus/Bare.cpp|// Names its header from its folder.\n#include \"Clock.h\"\n"
  "check_includes.sh|tests/sdk/test_here.cpp|// Names a header from its folder.\n#include \"./Clock.h\"\n"
  "check_includes.sh|client/services/alarm/CMakeLists.txt|add_library(client_services_alarm STATIC Mail.cpp)\ntarget_link_libraries(client_services_alarm PRIVATE\n  client_controller)\n"
  "check_includes.sh|client/wall/CMakeLists.txt|add_library(client_wall STATIC Wnd.cpp)\nadd_library(\n  client_wall_cells STATIC Cell.cpp)\n"
  "check_includes.sh|client/live/CMakeLists.txt|add_library(client_live_page STATIC Page.cpp)\n"
  "check_includes.sh|client/live/Layout.cpp|// Saves past the writer.\nvoid f() { QSaveFile file(path); }\n"
  "check_includes.sh|embed/picturemaps/Marks.cpp|// Saves past the store.\nvoid f() { QSettings(path, QSettings::IniFormat).setValue(k, v); }\n"
  "check_purpose_lines.sh|tests/sdk/test_bare.cpp|#include \"sdk/core/bus/Clock.h\"\n"
  "check_purpose_lines.sh|bench/Late.h|#pragma once\n\n#include <string>\n// Too late.\n"
  "check_purpose_lines.sh|platform/render/Empty.h|"
  "check_purpose_lines.sh|embed/picturemaps/Bare.cpp|#include \"embed/picturemaps/Files.h\"\n"
  "check_purpose_lines.sh|browser/host/Late.h|#pragma once\n\n\n#include <QWidget>\n// Too late.\n"
  "check_function_lengths.sh|client/live/Long.cpp|// Long.\n\n$(function_of 61)"
  "check_function_lengths.sh|client/shell/LateReason.cpp|// Late.\n#include <x>\n// It runs past 60 lines.\n$(function_of 70)"
  "check_function_lengths.sh|client/live/OtherNamed.cpp|// A reason for another.\n// It runs past 60 lines: g, one line a key.\n\n$(function_of 61)"
  "check_function_lengths.sh|client/live/HalfNamed.cpp|// One reason of two.\n// f runs past 60 lines: one line a key.\n\n$(function_of 61)$(function_of 61 CView::h)"
  "check_function_lengths.sh|client/live/Big.cpp|// Big.\n$(lines 600 'int a;')"
  "check_function_lengths.sh|common/xml/LongRead.cpp|// Long.\n\n$(function_of 61)"
  "check_function_lengths.sh|sdk/core/bus/LongRoute.cpp|// Long.\n\n$(function_of 61)"
  "check_function_lengths.sh|platform/players/LongPort.cpp|// Long.\n\n$(function_of 61)"
  "check_function_lengths.sh|embed/picturemaps/LongMap.cpp|// Long.\n\n$(function_of 61)"
  "check_function_lengths.sh|browser/LongControl.cpp|// Long.\n\n$(function_of 61)"
  "check_function_lengths.sh|tools/platform-sim/cms/BigCms.cpp|// Big.\n$(lines 601 'int a;')"
  "check_function_lengths.sh|tools/platform-sim/cms/LongCms.cpp|// Long.\n\n$(function_of 61)"
  "check_function_lengths.sh|sdk/core/bus/BigRoute.cpp|// Big.\n$(lines 601 'int a;')"
  "check_function_lengths.sh|platform/players/BigPort.cpp|// Big.\n$(lines 601 'int a;')"
  "check_function_lengths.sh|embed/picturemaps/BigMap.cpp|// Big.\n$(lines 601 'int a;')"
  "check_function_lengths.sh|browser/BigControl.cpp|// Big.\n$(lines 601 'int a;')"
)
bad=$work/bad
cp -r "$good" "$bad"
for row in "${faults[@]}"; do
  IFS='|' read -r check path text _ <<<"$row"
  put "$bad" "$path" "$text"
done

for check in check_includes.sh check_purpose_lines.sh check_function_lengths.sh; do
  out=$("$here/$check" "$good" 2>&1) || fail "$check fails a tree that keeps its rules: $out"
  out=$("$here/$check" "$bad" 2>&1); rc=$?
  [ $rc -eq 1 ] || fail "$check passes the faults (status $rc): $out"
  named=0
  for row in "${faults[@]}"; do
    IFS='|' read -r catcher path _ count <<<"$row"
    [ "$catcher" = "$check" ] || continue
    named=$((named + ${count:-1}))
    # The path as a place the check names, not as the text of another place's include.
    at="(^|[ (])$(sed 's/[.]/[.]/g' <<<"$path")([:) ]|$)"
    [ "$(echo "$out" | grep -cE "$at")" -eq "${count:-1}" ] ||
      fail "$check does not name $path ${count:-1} time(s): $out"
  done
  [ "$(echo "$out" | wc -l)" -eq $named ] || fail "$check names more than its faults: $out"
done
# The controller's header past 300 lines fails the length check, whatever its purpose lines say.
long=$work/long
put "$long" client/controller/Client.h "#pragma once\n// The controller: past 600 lines.\n$(lines 299 'class A;')"
out=$("$here/check_function_lengths.sh" "$long" 2>&1) &&
  fail "check_function_lengths.sh passes a controller header of 301 lines"
echo "$out" | grep -q 'client/controller/Client.h: 301 lines' ||
  fail "check_function_lengths.sh does not name the controller header of 301 lines: $out"
exit $status
