#pragma once
// The window layout file "preview.xml" as data: the live wall's pages and window counts, the
// tour plan that ran, and per window the channel it played, its colours and its play mode; and
// the two conversions between that data and the file's text. Reading checks every value:
// whatever is malformed is left out, so that applying the result never changes a window with a
// value the wall or the player would not take. Pure functions; any thread.

#include <QByteArray>
#include <QList>
#include <QString>

// "PlayStatus" of a window whose channel is to be opened again.
constexpr int kPreviewOpened = 1;

// One "Wnd" element.
struct PreviewWindow {
    bool isMap = false;       // "WndNo" counts the map box's wall, not the live wall
    int wndNo = -1;           // -1 (also when read as anything but a decimal number): no window
    bool hasChannel = false;  // "RealPlayType", "ChannelID" and "PlayStatus"
    int stream = 1;           // 1 main stream, 2 sub stream
    QString channelId;
    int playStatus = 0;     // the record's request state; 1 = opened
    bool hasColor = false;  // "DefaultColor": four values, each 1..128 when read
    int brightness = 64;
    int contrast = 64;
    int saturation = 64;
    int hue = 64;
    bool hasFluency = false;  // "Fluency": the pending play mode, 0..6 when read
    int fluency = 0;

    // The channel is to be reopened in the live wall (when reopening is wanted).
    bool reopens() const { return hasChannel && !isMap && playStatus == kPreviewOpened; }
};

// The "monitor" element and its windows.
struct PreviewLayout {
    // Window count of each page, page 0 first; when read, 0 means "keep the page's count".
    QList<int> pageWindows;
    bool plan = false;  // a tour plan ran (read: only with a name)
    QString planName;   // kept whole
    QList<PreviewWindow> windows;
    // Read: false when an element without "WndNo" ended the reading there; the windows before
    // it stay, the plan and the active window are then left alone.
    bool complete = true;
};

// A layout has at most this many pages: each holds a window, and the live wall holds at most
// 256 windows.
constexpr int kPreviewMaxPages = 256;
// Longest file read: a full wall of windows with channels, colours and play modes fits well.
constexpr int kPreviewMaxBytes = 128 * 1024;

// The file's bytes: declaration "1.0"/"UTF-8", texts in UTF-8.
QByteArray writePreviewLayout(const PreviewLayout& layout);
// False (and *layout untouched) when the text is longer than kPreviewMaxBytes or not
// well-formed, "preview", "monitor" or "Page" is missing, or no page count is usable. At most
// kPreviewMaxPages pages are read.
bool readPreviewLayout(const QByteArray& text, PreviewLayout* layout);
