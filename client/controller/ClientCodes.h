#pragma once
// The codes the pages and the controller hand each other as numbers, each named once here.

// The codes of the controller's floor, in the numbers its methods and window records carry.
// Item roles and device-tree node types are the widget kit's (client/foundation/ItemRoles.h);
// SDK results are the SDK's P_CLIENT_ERR_* names.

// Who opened a live window: onOpenVideo's openType, kept in CPlayWndInfo::openType.
// Preview: a decoder output shown in its output box, and picture-map alarm pop-ups.
enum class LiveOpenKind : int { LivePage = 1, Preview = 2, AlarmDialog = 3, TourRunner = 4 };
// The stream of a live channel: onOpenVideo's stream, kept in CPlayWndInfo::stream.
enum class LiveStream : int { Main = 1, Sub = 2 };
// What a window plays: CPlayWndInfo::playing.
enum class WindowPlay : int { Nothing = 0, Live = 1, Playback = 2 };
// A playback's kind: the mode of playbackByFile and playbackByTime, kept in the window's
// pbs.kind (Download: the channel is being downloaded; Together: a by-file play of one of the
// windows playing together; Picture: the window shows a picture record).
enum class PlayKind : int { ByFile = 1, ByTime = 2, Download = 3, Together = 5, Picture = 6 };
// Where records are looked for, played and downloaded from.
enum class RecordSource : int { Platform = 0, Device = 1 };

// Who asked for a preset or cruise command: a refusal is told to the operator who asked; one of
// a command an alarm's linkage sent by itself is logged, not put in a box nobody asked for.
enum class PtzAsker : int { Operator = 0, Linkage = 1 };

// The alarm documents the controller keeps as server data blocks, by their block types: the
// global settings, the arm schedule and the video linkage (saveAlarmConfig's type).
enum class AlarmBlock : int { Global = 3, Enable = 4, Link = 5 };

// The number a code travels as.
template <typename Code>
constexpr int codeOf(Code code) {
    return static_cast<int>(code);
}
