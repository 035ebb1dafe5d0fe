#pragma once
// Playback window rules that need no SDK: the zoom rectangle and the command state words.

#include <QPoint>
#include <QRect>

// Rules of a playback window that need no SDK: the digital zoom's picture rectangle and what a
// playback command does to the window's state words.
namespace playbacklogic {

// Side of the picture space a zoom rectangle lives in.
constexpr int kPictureSpace = 8192;

// The rectangle to zoom to for a drag from `from` to `to` in a window of width x height pixels,
// inside the zoom already applied (`current`, null when none). A width or height of 0 passes
// the window rectangle unscaled; an empty or inverted result is the whole picture.
QRect zoomRect(const QRect& current, const QPoint& from, const QPoint& to, int width, int height);

// The window's state word (CPlayWndInfo::state): nothing plays there, or it plays.
constexpr int kNotPlaying = 0;
constexpr int kPlaying = 1;

// The state words of a playing window that its commands change.
struct PlayState {
    int state = 1;       // 1 playing, 2 paused, 4 stepping
    int listState = 1;   // the same for the window's range list
    int speedLevel = 0;  // 0 normal, positive faster, negative slower
};

// Commands: 0 normal speed, 1 faster, 2 slower, 3 pause, 4 play on, 5 one frame back, 6 one
// frame forward; others change nothing.
PlayState applyCommand(PlayState words, unsigned command);

}  // namespace playbacklogic
