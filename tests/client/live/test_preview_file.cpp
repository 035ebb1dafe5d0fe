// The window layout file's text: what a layout is written as, and what a read keeps of
// well-formed and malformed values.

#include <gtest/gtest.h>

#include "client/live/PreviewFile.h"

namespace {

// Checks the text form of a PreviewLayout in both directions. The first test builds a layout in
// memory, compares the written text with exact fragments, then reads that same text back. The
// others hand-make documents and compare what readPreviewLayout returns and leaves in the layout.
// Their input goes through file(), which puts monitor attributes and child elements into a
// complete document, and oneWindow(), which builds on it. In the table tests each row uses a fresh
// layout, and a failure prints the row's attributes.
QByteArray file(const char* monitorAttributes, const char* windows = "") {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<preview><monitor ") +
           monitorAttributes + ">" + windows + "</monitor></preview>";
}

// The monitor part is fixed and valid, so a result depends only on the window's attributes. The
// joined temporary lives until the end of the return statement, so the pointer from constData()
// stays valid while file() copies the text.
QByteArray oneWindow(const char* attributes) {
    return file("Page=\"1\" WndCount=\"4\" bProj=\"0\" ProjName=\"\"",
                (QByteArray("<Wnd ") + attributes + "/>").constData());
}

}  // namespace

// Two pages of 4 and 9 windows with a running plan, a playing window with colours and a play
// mode, a map window and a window with colours only; text attributes in UTF-8; read back whole.
TEST(PreviewFile, WritesEveryAttributeInOrderAndReadsItBack) {
    PreviewLayout layout;
    layout.pageWindows = {4, 9};
    layout.plan = true;
    // The space before the A also ends the hex escape; without it, A would be taken as one more
    // hex digit of \xBB.
    layout.planName = QString::fromUtf8("\xE5\xB7\xA1\xE9\x80\xBB A");  // "patrol A"
    PreviewWindow playing;
    playing.wndNo = 0;
    playing.hasChannel = true;
    playing.stream = 2;
    playing.channelId = QStringLiteral("car-1-1");
    playing.playStatus = 1;
    playing.hasColor = true;
    playing.brightness = 10;
    playing.contrast = 20;
    playing.saturation = 30;
    playing.hue = 40;
    playing.hasFluency = true;
    playing.fluency = 3;
    PreviewWindow map;
    // The map window also gets a channel and a play status of 1, so isMap alone is what makes
    // reopens() false below. Its stream is left at the default, which is written as RealPlayType
    // 1.
    map.isMap = true;
    map.wndNo = 2;
    map.hasChannel = true;
    map.channelId = QStringLiteral("van-1-2");
    map.playStatus = 1;
    PreviewWindow coloured;
    coloured.wndNo = 7;
    coloured.hasColor = true;
    // 128 and 1 are the ends of the accepted colour range. Saturation and hue stay unset and come
    // out as their default, giving 128:1:64:64.
    coloured.brightness = 128;
    coloured.contrast = 1;
    layout.windows = {playing, map, coloured};

    const QByteArray text = writePreviewLayout(layout);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>")) << text.data();
    EXPECT_TRUE(
        text.contains("<monitor Page=\"2\" WndCount=\"4,9\" bProj=\"1\" ProjName=\""
                      "\xE5\xB7\xA1\xE9\x80\xBB A\">"))
        << text.data();
    // Each window is matched as one unbroken string, so a moved, added or missing attribute fails
    // the test.
    EXPECT_TRUE(
        text.contains("<Wnd WndNo=\"0\" RealPlayType=\"2\" ChannelID=\"car-1-1\" "
                      "PlayStatus=\"1\" DefaultColor=\"10:20:30:40\" Fluency=\"3\" />"))
        << text.data();
    EXPECT_TRUE(
        text.contains("<Wnd isMap=\"1\" WndNo=\"2\" RealPlayType=\"1\" "
                      "ChannelID=\"van-1-2\" PlayStatus=\"1\" />"))
        << text.data();
    // Without a channel, RealPlayType, ChannelID and PlayStatus are all left out, and a window
    // that is no map has no isMap attribute.
    EXPECT_TRUE(text.contains("<Wnd WndNo=\"7\" DefaultColor=\"128:1:64:64\" />")) << text.data();

    PreviewLayout read;
    ASSERT_TRUE(readPreviewLayout(text, &read));
    EXPECT_EQ(read.pageWindows, (QList<int>{4, 9}));
    EXPECT_TRUE(read.plan);
    EXPECT_EQ(read.planName, layout.planName);
    EXPECT_TRUE(read.complete);
    // Stops the test here on a wrong count, because the lines below index the list.
    ASSERT_EQ(read.windows.size(), 3);
    const PreviewWindow& w = read.windows[0];
    EXPECT_TRUE(w.reopens());
    EXPECT_EQ(w.stream, 2);
    EXPECT_EQ(w.channelId, QStringLiteral("car-1-1"));
    EXPECT_TRUE(w.hasColor);
    EXPECT_EQ((QList<int>{w.brightness, w.contrast, w.saturation, w.hue}),
              (QList<int>{10, 20, 30, 40}));
    EXPECT_TRUE(w.hasFluency);
    EXPECT_EQ(w.fluency, 3);
    EXPECT_TRUE(read.windows[1].isMap);
    EXPECT_FALSE(read.windows[1].reopens()) << "a map window is never reopened";
    EXPECT_EQ(read.windows[2].wndNo, 7);
    EXPECT_FALSE(read.windows[2].hasChannel);
    EXPECT_FALSE(read.windows[2].hasFluency);

    // Without a plan name no plan is written.
    layout.planName.clear();
    // The plan flag is still true at this point, so the 0 comes from the empty name alone.
    EXPECT_TRUE(writePreviewLayout(layout).contains("bProj=\"0\" ProjName=\"\""));
}

// What a read of a "Wnd" keeps: each row one attribute set and what remains of it.
TEST(PreviewFile, MalformedWindowValuesAreLeftOut) {
    struct Row {
        const char* attributes;
        // -1 stands for a number that is negative or does not parse; the window is still kept,
        // since the attribute is present.
        int wndNo;
        // True only for exactly four numbers, each from 1 to 128. One bad part drops the whole
        // colour: 64:64:64:129 keeps none of its values.
        bool hasColor;
        // 0 and 6 are kept, while -1 and 9 are dropped.
        bool hasFluency;
        // Needs a stream of 1 or 2 and a PlayStatus of 1, on a window that is no map; a missing
        // PlayStatus counts as not playing. The window number is not considered: the row with
        // WndNo x reopens although its number is -1.
        bool reopens;
    };
    const Row rows[] = {
        {"WndNo=\"1\" DefaultColor=\"1:2:3\"", 1, false, false, false},
        {"WndNo=\"1\" DefaultColor=\"0:64:64:64\"", 1, false, false, false},
        {"WndNo=\"1\" DefaultColor=\"64:64:64:129\"", 1, false, false, false},
        {"WndNo=\"1\" DefaultColor=\"64:x:64:64\"", 1, false, false, false},
        {"WndNo=\"1\" DefaultColor=\"1:64:128:64:5\"", 1, false, false, false},
        {"WndNo=\"1\" DefaultColor=\"1:64:128:64\"", 1, true, false, false},
        {"WndNo=\"2\" Fluency=\"9\"", 2, false, false, false},
        {"WndNo=\"2\" Fluency=\"-1\"", 2, false, false, false},
        {"WndNo=\"2\" Fluency=\"6\"", 2, false, true, false},
        {"WndNo=\"2\" Fluency=\"0\"", 2, false, true, false},
        {"WndNo=\"3\" RealPlayType=\"3\" ChannelID=\"car-1-1\" PlayStatus=\"1\"", 3, false, false,
         false},
        {"WndNo=\"3\" RealPlayType=\"2\" ChannelID=\"car-1-1\" PlayStatus=\"1\"", 3, false, false,
         true},
        {"WndNo=\"3\" RealPlayType=\"1\" ChannelID=\"car-1-1\" PlayStatus=\"0\"", 3, false, false,
         false},
        {"WndNo=\"3\" RealPlayType=\"1\" ChannelID=\"car-1-1\"", 3, false, false, false},
        {"WndNo=\"3\" isMap=\"1\" RealPlayType=\"1\" ChannelID=\"c\" PlayStatus=\"1\"", 3, false,
         false, false},
        {"WndNo=\"x\" RealPlayType=\"1\" ChannelID=\"c\" PlayStatus=\"1\"", -1, false, false, true},
        {"WndNo=\"-1\" DefaultColor=\"2:2:2:2\"", -1, true, false, false},
    };
    for (const Row& row : rows) {
        PreviewLayout read;
        ASSERT_TRUE(readPreviewLayout(oneWindow(row.attributes), &read)) << row.attributes;
        // A malformed value costs only that value, never the window.
        ASSERT_EQ(read.windows.size(), 1) << row.attributes;
        const PreviewWindow& w = read.windows[0];
        EXPECT_EQ(w.wndNo, row.wndNo) << row.attributes;
        EXPECT_EQ(w.hasColor, row.hasColor) << row.attributes;
        EXPECT_EQ(w.hasFluency, row.hasFluency) << row.attributes;
        EXPECT_EQ(w.reopens(), row.reopens) << row.attributes;
    }
}

// What a read of "monitor" keeps, and the files that change nothing.
TEST(PreviewFile, PageCountsPlanAndFilesThatChangeNothing) {
    struct Row {
        const char* monitor;
        // False when Page is missing, zero or not a number.
        bool usable;
        // The shorter of Page and the WndCount list decides the length: Page 2 with 4,9,16 gives 4
        // and 9, Page 3 with 4 gives one page. A bad or negative count becomes 0 and keeps its
        // place.
        QList<int> pages;
        // Needs both bProj 1 and a name that is not empty.
        bool plan;
    };
    const Row rows[] = {
        {"Page=\"2\" WndCount=\"4,x\"", true, {4, 0}, false},
        {"Page=\"3\" WndCount=\"4\"", true, {4}, false},
        {"Page=\"2\" WndCount=\"4,9,16\"", true, {4, 9}, false},
        {"Page=\"1\" WndCount=\"-4\"", true, {0}, false},
        {"Page=\"1\" WndCount=\"9\" bProj=\"1\" ProjName=\"\"", true, {9}, false},
        {"Page=\"1\" WndCount=\"9\" bProj=\"1\" ProjName=\"night\"", true, {9}, true},
        {"Page=\"1\" WndCount=\"9\" bProj=\"0\" ProjName=\"night\"", true, {9}, false},
        {"Page=\"1\"", true, {0}, false},
        {"WndCount=\"4\"", false, {}, false},
        {"Page=\"0\" WndCount=\"4\"", false, {}, false},
        {"Page=\"two\" WndCount=\"4\"", false, {}, false},
    };
    for (const Row& row : rows) {
        PreviewLayout read;
        // A marker no row expects: a usable file must replace it rather than append to it, and a
        // refused one must leave it.
        read.pageWindows = {77};
        ASSERT_EQ(readPreviewLayout(file(row.monitor), &read), row.usable) << row.monitor;
        if (row.usable) {
            EXPECT_EQ(read.pageWindows, row.pages) << row.monitor;
            EXPECT_EQ(read.plan, row.plan) << row.monitor;
        } else {
            EXPECT_EQ(read.pageWindows, QList<int>{77}) << "left untouched: " << row.monitor;
        }
    }
    PreviewLayout read;
    // The monitor element has good values, but the unclosed elements make the whole document
    // unusable.
    EXPECT_FALSE(readPreviewLayout("<preview><monitor Page=\"1\" WndCount=\"4\">", &read));
    EXPECT_FALSE(readPreviewLayout("<preview/>", &read));
    // A valid monitor under another root element is refused too.
    EXPECT_FALSE(readPreviewLayout("<other><monitor Page=\"1\" WndCount=\"4\"/></other>", &read));
    EXPECT_FALSE(readPreviewLayout("", &read));

    // A name longer than 255 bytes is kept whole.
    const QByteArray name(300, 'n');
    ASSERT_TRUE(readPreviewLayout(
        file(("Page=\"1\" WndCount=\"4\" bProj=\"1\" ProjName=\"" + name + "\"").constData()),
        &read));
    EXPECT_EQ(read.planName.toUtf8(), name);
}

// An element without "WndNo" ends the reading: the windows before it stay, the layout is marked
// incomplete (no plan restart, no active-window update).
TEST(PreviewFile, AnElementWithoutWindowNumberEndsTheReading) {
    PreviewLayout read;
    // The read still succeeds although it stops early; only the complete flag tells the caller.
    // The last element is well formed but comes after the one without a number, so it is never
    // taken.
    ASSERT_TRUE(
        readPreviewLayout(file("Page=\"1\" WndCount=\"4\" bProj=\"1\" ProjName=\"p\"",
                               "<Wnd WndNo=\"0\" Fluency=\"2\"/><Other WndNo=\"1\" Fluency=\"3\"/>"
                               "<Wnd Fluency=\"4\"/><Wnd WndNo=\"3\" Fluency=\"5\"/>"),
                          &read));
    EXPECT_FALSE(read.complete);
    ASSERT_EQ(read.windows.size(), 2) << "any element with a number counts, whatever its name";
    EXPECT_EQ(read.windows[1].fluency, 3);
}
