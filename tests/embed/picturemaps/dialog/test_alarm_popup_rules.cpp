// Alarm pop-up rules: the grid they are placed on and the pop-up each beginning alarm takes.

#include <gtest/gtest.h>

#include "embed/picturemaps/dialog/AlarmPopupRules.h"

namespace {

using alarmpopups::Choice;

struct PlacementCase {
    QRect screen;
    int number;
    QPoint expected;
};

TEST(AlarmPopupPlacement, GridOnTheParentsScreen) {
    const PlacementCase cases[] = {
        // Four columns on 1920 pixels: pop-ups 0 to 3 in the first row, 4 starts the second.
        {QRect(0, 0, 1920, 1080), 0, QPoint(0, 1)},
        {QRect(0, 0, 1920, 1080), 3, QPoint(1200, 1)},
        {QRect(0, 0, 1920, 1080), 4, QPoint(0, 301)},
        // Four columns on 1600 pixels: pop-up 5 is column 1 of the second row.
        {QRect(0, 0, 1600, 900), 5, QPoint(400, 301)},
        // A second screen to the right and lower: both offsets count.
        {QRect(1920, 200, 1600, 900), 5, QPoint(2320, 501)},
        // Narrower than one pop-up: one column, never a division by zero.
        {QRect(0, 0, 300, 600), 0, QPoint(0, 1)},
        {QRect(50, 20, 300, 600), 1, QPoint(50, 321)},
        {QRect(0, 0, 399, 600), 2, QPoint(0, 601)},
        // Exactly one pop-up wide.
        {QRect(0, 0, 400, 600), 1, QPoint(0, 301)},
    };
    for (const PlacementCase& c : cases) {
        EXPECT_EQ(alarmpopups::placement(c.screen, c.number), c.expected)
            << "screen " << c.screen.width() << " at " << c.screen.left() << "," << c.screen.top()
            << ", pop-up " << c.number;
    }
    EXPECT_EQ(alarmpopups::columnCount(1920), 4);
    EXPECT_EQ(alarmpopups::columnCount(300), 1);
    EXPECT_EQ(alarmpopups::columnCount(0), 1);
}

// Plays each beginning alarm as the dialog does and returns the pop-up it took (-1: none).
class Rotation {
public:
    explicit Rotation(int count) : m_count(count) {}
    int begin(const QString& channel) {
        const Choice choice = alarmpopups::choosePopup(m_popups, channel, &m_rotation, m_count);
        if (choice.kind == Choice::kNothing) {
            return -1;
        }
        if (choice.kind == Choice::kCreate) {
            EXPECT_FALSE(m_popups.contains(choice.number));
        } else {
            EXPECT_TRUE(m_popups.contains(choice.number));
        }
        m_popups[choice.number] = channel;
        return choice.number;
    }
    void end(const QString& channel) {
        for (QString& shown : m_popups) {
            if (shown == channel) {
                shown.clear();
            }
        }
    }
    QMap<int, QString> m_popups;
    int m_rotation = 0;
    int m_count;
};

TEST(AlarmPopupRotation, OverlappingAlarmsFillThenSwitchTheRotatingPopup) {
    Rotation r(2);
    EXPECT_EQ(r.begin("a"), 0);
    EXPECT_EQ(r.begin("b"), 1);
    EXPECT_EQ(r.m_rotation, 0);
    EXPECT_EQ(r.begin("c"), 0);  // switched
    EXPECT_EQ(r.begin("d"), 0);  // still pop-up 0 while both stay busy
    EXPECT_EQ(r.m_popups.size(), 2);
    EXPECT_EQ(r.m_popups.value(0), QStringLiteral("d"));
    EXPECT_EQ(r.m_popups.value(1), QStringLiteral("b"));
}

TEST(AlarmPopupRotation, RepeatedAlarmOpensNothingAndFreePopupsComeFirst) {
    Rotation r(3);
    EXPECT_EQ(r.begin("a"), 0);
    EXPECT_EQ(r.begin("b"), 1);
    EXPECT_EQ(r.begin("a"), -1);
    EXPECT_EQ(r.m_rotation, 2);
    r.end("a");
    EXPECT_EQ(r.begin("c"), 0);  // the free pop-up, not a new one
    EXPECT_EQ(r.m_rotation, 2);  // only a creation moves the rotation
    EXPECT_EQ(r.begin("d"), 2);
    EXPECT_EQ(r.m_rotation, 0);
}

TEST(AlarmPopupRotation, CountLoweredBelowTheRotationStillWraps) {
    Rotation r(3);
    EXPECT_EQ(r.begin("a"), 0);
    EXPECT_EQ(r.begin("b"), 1);
    r.m_count = 2;
    EXPECT_EQ(r.begin("c"), 2);  // the rotation had already reached 2
    EXPECT_EQ(r.m_rotation, 0);  // 3 is past the count: back to 0
    EXPECT_EQ(r.begin("d"), 0);
    EXPECT_EQ(r.begin("e"), 0);
    EXPECT_FALSE(r.m_popups.contains(3));
    EXPECT_EQ(r.m_popups.size(), 3);
}

TEST(AlarmPopupRotation, CountOfOneKeepsSwitchingTheOnlyPopup) {
    Rotation r(1);
    EXPECT_EQ(r.begin("a"), 0);
    EXPECT_EQ(r.begin("b"), 0);
    EXPECT_EQ(r.begin("c"), 0);
    EXPECT_EQ(r.m_popups.size(), 1);
}

}  // namespace
