// Finds the test pattern and icons in a screenshot, and lists and closes a program's windows.

#include "tests/e2e/demo/DemoTestSupport.h"

#include <xcb/xcb.h>

#include <QColor>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "embed/XcbAtom.h"

namespace demotest {
namespace {

// The colour bars across the top two thirds of the test pattern, left to right.
struct Rgb {
    int r, g, b;
};
// The index in this table is the bar number that barOf returns, and patternsInRow expects the
// numbers 0 to 6 from left to right. Reordering the entries changes which picture is recognised.
const Rgb kBars[7] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                      {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
// Allowed per colour channel. Two bars differ by 191 in at least one channel, more than twice this
// value, so a pixel cannot match two bars and the order of the search does not matter.
constexpr int kTolerance = 32;
constexpr int kMinBarWidth = 4;  // narrower runs are edges blurred by scaling
constexpr int kMinRows = 8;      // rows a pattern is seen on before it counts

int barOf(QRgb pixel) {
    for (int i = 0; i < 7; ++i) {
        if (std::abs(qRed(pixel) - kBars[i].r) <= kTolerance &&
            std::abs(qGreen(pixel) - kBars[i].g) <= kTolerance &&
            std::abs(qBlue(pixel) - kBars[i].b) <= kTolerance) {
            return i;
        }
    }
    return -1;
}

struct Run {
    int bar;
    int start;
    int length;
};

// The horizontal spans [left, right) of one row that show the seven bars in order, each about
// as wide as the others.
QList<QPair<int, int>> patternsInRow(const QImage& image, int y) {
    // Runs cover the row without gaps, pixels that match no bar included, with bar -1.
    std::vector<Run> runs;
    // The cast needs four bytes per pixel, which the caller ensures by converting to RGB32 first.
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        const int bar = barOf(row[x]);
        if (!runs.empty() && runs.back().bar == bar) {
            ++runs.back().length;
        } else {
            runs.push_back({bar, x, 1});
        }
    }
    // Blurred edges between bars go; neighbours of one bar join again.
    std::vector<Run> bars;
    for (const Run& r : runs) {
        if (r.bar < 0 || r.length < kMinBarWidth) {
            continue;
        }
        if (!bars.empty() && bars.back().bar == r.bar &&
            r.start - (bars.back().start + bars.back().length) <= kMinBarWidth) {
            // The new length also covers the blurred gap. A run from 10 with length 20 and one of
            // the same bar from 33 with length 17 are 3 apart, so they become one of length 33 +
            // 17 - 10 = 40.
            bars.back().length = r.start + r.length - bars.back().start;
        } else {
            bars.push_back(r);
        }
    }
    QList<QPair<int, int>> found;
    // Written as an addition because the size is unsigned: size() - 7 would wrap to a huge number
    // on a row with fewer than seven bars.
    for (size_t i = 0; i + 7 <= bars.size(); ++i) {
        bool inOrder = true;
        int narrowest = bars[i].length, widest = bars[i].length;
        for (int k = 0; k < 7 && inOrder; ++k) {
            const Run& r = bars[i + static_cast<size_t>(k)];
            inOrder = r.bar == k &&
                      (k == 0 ||
                       r.start - (bars[i + k - 1].start + bars[i + k - 1].length) <= kMinBarWidth);
            narrowest = std::min(narrowest, r.length);
            widest = std::max(widest, r.length);
        }
        // Guards against colours that happen to follow each other: widths from 10 to 20 pass, 10
        // and 21 do not. Scaling keeps the bars about equal, so a real pattern stays within this.
        if (inOrder && widest <= 2 * narrowest) {
            found.append({bars[i].start, bars[i + 6].start + bars[i + 6].length});
            // Together with the loop's own step this skips all seven bars, so a bar is not used
            // for two patterns.
            i += 6;
        }
    }
    return found;
}

}  // namespace

// Works row by row: a span found on row y either extends a rectangle seen just above or starts a
// new one. Rectangles seen on too few rows are dropped at the end, which removes chance matches in
// other content.
QList<QRect> findTestPatterns(const QImage& screen) {
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    QList<QRect> patterns;
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (const QPair<int, int>& span : patternsInRow(image, y)) {
            // The same picture on the row above: its rectangle grows.
            int i = 0;
            for (; i < patterns.size(); ++i) {
                // A rectangle last seen on row y - 2 still counts, so one missed row does not
                // split a picture in two. The left edge may move by 3 pixels; the right one may
                // differ by a seventh of the width, for instance 30 of 210.
                const QRect& p = patterns[i];
                // Something drawn over the last bar (the wall's side-bar handle) shortens
                // its rows by less than a bar.
                if (p.bottom() >= y - 2 && std::abs(p.left() - span.first) <= 3 &&
                    std::abs(p.right() + 1 - span.second) <= p.width() / 7) {
                    patterns[i].setBottom(y);
                    // The right edge can grow but not shrink, so rows cut short by something drawn
                    // over them do not narrow the result. QRect's right is inclusive while the
                    // span's end is not, hence the minus one.
                    patterns[i].setRight(std::max(patterns[i].right(), span.second - 1));
                    ++rows[i];
                    break;
                }
            }
            if (i == patterns.size()) {
                patterns.append(QRect(QPoint(span.first, y), QPoint(span.second - 1, y)));
                rows.append(1);
            }
        }
    }
    QList<QRect> shown;
    for (int i = 0; i < patterns.size(); ++i) {
        // Counts rows on which the bars were seen, not the height, which may include missed rows.
        if (rows[i] >= kMinRows) {
            shown.append(patterns[i]);
        }
    }
    return shown;
}

QList<QPoint> findIcon(const QImage& screen, const QImage& icon) {
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    const QImage mark = icon.convertToFormat(QImage::Format_ARGB32);
    QList<QPoint> opaque;
    for (int y = 0; y < mark.height(); ++y) {
        for (int x = 0; x < mark.width(); ++x) {
            // Pixels that are partly transparent take on the colour of whatever lies behind them,
            // so just the fully opaque ones can be compared.
            if (qAlpha(mark.pixel(x, y)) == 255) {
                opaque.append(QPoint(x, y));
            }
        }
    }
    QList<QPoint> found;
    if (opaque.size() < 16) {
        return found;  // too little of the icon to tell it apart
    }
    const auto close = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
               std::abs(qBlue(a) - qBlue(b)) <= 8;
    };
    // The comparison allows equality so that an icon flush with the right or bottom edge is found.
    // An icon larger than the screen gives no positions at all.
    for (int y = 0; y + mark.height() <= image.height(); ++y) {
        for (int x = 0; x + mark.width() <= image.width(); ++x) {
            bool all = true;
            for (const QPoint& p : opaque) {
                if (!close(image.pixel(x + p.x(), y + p.y()), mark.pixel(p))) {
                    all = false;
                    break;
                }
            }
            if (all) {
                found.append(QPoint(x, y));
            }
        }
    }
    return found;
}

namespace {

// Passed by reference throughout, since a copy would disconnect the same connection a second time.
struct Connection {
    // xcb_connect returns an object even when it fails, never null. The failure shows up in ok(),
    // and the object has to be disconnected either way.
    Connection() : c(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    bool ok() const { return xcb_connection_has_error(c) == 0; }
    xcb_atom_t atom(const char* name) const { return xcbatom::intern(c, name); }
    xcb_connection_t* c;
};

bool hasClass(const Connection& x, xcb_window_t window, const char* programClass) {
    // XCB allocates replies with malloc, so they go back through free and not delete. The length
    // of 256 counts four-byte units, up to 1024 bytes.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            x.c, xcb_get_property(x.c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
            nullptr),
        &std::free);
    if (!reply) {
        return false;
    }
    // Instance and class, each zero-terminated.
    const char* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    // Built from the length because the value has a zero in its middle; reading it as a C string
    // would lose the class part. The search then accepts a match anywhere in either name.
    const std::string both(value, static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    return both.find(programClass) != std::string::npos;
}

bool viewable(const Connection& x, xcb_window_t window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, window), nullptr),
        &std::free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<uint32_t> windowsOf(const Connection& x, const char* programClass) {
    std::vector<uint32_t> found;
    // Takes the first screen and, below, the direct children of its root window. A window nested
    // deeper is not looked at.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x.c, xcb_query_tree(x.c, root), nullptr), &std::free);
    if (!tree) {
        return found;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (viewable(x, children[i]) && hasClass(x, children[i], programClass)) {
            found.push_back(children[i]);
        }
    }
    return found;
}

}  // namespace

std::vector<uint32_t> programWindows(const char* programClass) {
    // The connection closes on return, but the window ids are plain numbers that the server knows
    // and other connections can use.
    Connection x;
    return x.ok() ? windowsOf(x, programClass) : std::vector<uint32_t>();
}

bool closeMainWindow(const char* programClass) {
    Connection x;
    if (!x.ok()) {
        return false;
    }
    xcb_window_t main = XCB_WINDOW_NONE;
    uint32_t largest = 0;
    for (uint32_t window : windowsOf(x, programClass)) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, window), nullptr), &std::free);
        // A window that vanished since it was listed has no geometry and counts as 0, which is
        // never larger than the best so far. The cast comes before the multiplication because two
        // 16-bit sides can overflow a signed int, while 65535 * 65535 still fits into 32 unsigned
        // bits.
        const uint32_t area =
            geometry ? static_cast<uint32_t>(geometry->width) * geometry->height : 0;
        if (area > largest) {
            largest = area;
            main = window;
        }
    }
    if (main == XCB_WINDOW_NONE) {
        return false;
    }
    const xcb_atom_t protocols = x.atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = x.atom("WM_DELETE_WINDOW");
    // This is the standard way to ask a window to close: a WM_PROTOCOLS message with
    // WM_DELETE_WINDOW as its first value. The program handles it as it would a click on the close
    // button, so it may ask the user first or decline.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = main;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so that this waits for the server's answer: a request still unread when the
    // connection goes is dropped with it, and the server may read the hang-up first.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(x.c, xcb_send_event_checked(x.c, 0, main, XCB_EVENT_MASK_NO_EVENT,
                                                      reinterpret_cast<const char*>(&event))),
        &std::free);
    // A missing error alone is not enough, because the check also returns null when the connection
    // has broken. True means that the server took the message, not that the window is already
    // closed.
    return !error && x.ok();
}

}  // namespace demotest
