// The log window and the notice strip on a real X server (Xvfb), filled by alarms pushed through
// the real SDK: the screen is read back and checked for the window's structure, its texts and
// the colours of unread (red) and read (black) rows. The screenshot is kept as a test artefact.
#include <QDir>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>

#include "tests/client/alarm/NoticeLogFixture.h"
#include "tests/client/alarm/SkinTestSupport.h"
#include "tests/support/TextInk.h"

namespace {

using noticelog::NoticeLogTest;
using sendral::test::QtWaitUntil;

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

struct Inks {
    int red = 0;   // clearly red pixels
    int dark = 0;  // near-black pixels
    int blue = 0;  // the checked page button's background
};

Inks inksIn(const QImage& shot, const QRect& area) {
    Inks inks;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            inks.red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            inks.dark += c.red() < 70 && c.green() < 70 && c.blue() < 70;
            inks.blue +=
                qAbs(c.red() - 0) < 8 && qAbs(c.green() - 114) < 8 && qAbs(c.blue() - 238) < 8;
        }
    }
    return inks;
}

class NoticeLogOnScreenTest : public NoticeLogTest {};

TEST_F(NoticeLogOnScreenTest, UnreadRowsRedReadRowsBlack) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openLog();
    QSignalSpy logs(m_manager, &CAlarmManager::alarmLog);
    ASSERT_EQ(m_platform->Dms().PushAlarm("car-7", 0, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_EQ(m_platform->Dms().PushAlarm("truck-3", 1, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_EQ(m_platform->Dms().PushAlarm("truck-3", 0, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return logs.count() == 3; }));
    m_dlg->move(0, 0);
    m_dlg->resize(720, 420);
    m_host->move(0, 560);
    // The middle row (Truck 3's second camera) is read.
    clickRow(1);
    table()->clearSelection();
    ASSERT_TRUE(QtWaitUntil([&] { return m_dlg->mapToGlobal(QPoint(0, 0)) == QPoint(); }));

    const QPoint viewport = onScreen(table()->viewport()).topLeft();
    QRect rowArea[3];
    for (int row = 0; row < 3; ++row) {
        const QRect r = table()
                            ->visualRect(table()->model()->index(row, 0))
                            .united(table()->visualRect(table()->model()->index(row, 2)));
        rowArea[row] = r.translated(viewport).adjusted(1, 1, -1, -1);
    }
    QImage shot;
    const bool drawn = QtWaitUntil([&] {
        shot = m_dlg->screen()->grabWindow(0, 0, 0, 720, 420).toImage();
        return inksIn(shot, rowArea[0]).red > 20 && inksIn(shot, rowArea[1]).dark > 20;
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/notice_log.png"));
    ASSERT_TRUE(drawn);

    // Title bar across the top; the five page buttons between it and the table, the first one
    // checked.
    EXPECT_EQ(onScreen(m_dlg->titleBar()), QRect(0, 0, 720, 20));
    EXPECT_EQ(m_dlg->titleBar()->title(), QStringLiteral("Log.Information"));
    const QStringList keys{"Log.Dynamic Detect", "Log.OutAlarm", "Log.VideoLose", "Log.OtherAlarm",
                           "Log.SysInfo"};
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        const QAbstractButton* button = m_dlg->pageButton(page);
        EXPECT_EQ(button->text(), keys[page]);
        EXPECT_GE(button->width(), 100);
        EXPECT_GE(onScreen(button).top(), 20);
        EXPECT_LT(onScreen(button).bottom(), onScreen(table()).top());
        const Inks inks = inksIn(shot, onScreen(button).adjusted(2, 2, -2, -2));
        EXPECT_EQ(inks.blue > button->width() * button->height() / 2, page == 0);
    }

    // The three rows newest first, unread ones red, the read one black.
    EXPECT_EQ(serials(), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(table()->horizontalHeaderItem(2)->text(), QStringLiteral("Log.Event Description"));
    EXPECT_EQ(table()->columnWidth(0), 50);
    EXPECT_EQ(table()->columnWidth(1), 150);
    EXPECT_EQ(table()->item(1, 2)->text(),
              QStringLiteral("Log.Device Truck 3_Cam 2 Log.Dynamic Detect"));
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const Inks inks = inksIn(shot, rowArea[row]);
        if (row == 1) {
            EXPECT_EQ(inks.red, 0);
            EXPECT_GT(inks.dark, 20);
        } else {
            EXPECT_GT(inks.red, 20);
            EXPECT_EQ(inks.dark, 0);
        }
    }

    // The strip keeps the two unread lines, inside its margins.
    EXPECT_EQ(lines().size(), 2);
    EXPECT_EQ(m_bar->rollingFrame()->geometry(), QRect(0, 5, 780, 30));
}

// In the program's dark skin the window draws its title, and every page button, checked or
// not, reads against its background.
TEST_F(NoticeLogOnScreenTest, TitleAndPageButtonsReadInTheSkin) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openLog();
    const QString sheet = alarmskin::defaultSkinSheet();
    ASSERT_FALSE(sheet.isEmpty());
    m_dlg->setStyleSheet(sheet);
    m_dlg->titleBar()->setTitleColor(skinTitleColor());
    m_dlg->move(0, 0);
    m_dlg->resize(720, 420);
    ASSERT_TRUE(QtWaitUntil([&] { return m_dlg->mapToGlobal(QPoint(0, 0)) == QPoint(); }));

    QImage shot;
    const QRect title = m_dlg->titleBar()->titleRect();
    EXPECT_TRUE(QtWaitUntil([&] {
        shot = m_dlg->screen()->grabWindow(0, 0, 0, 720, 420).toImage();
        return sendral::test::inkContrast(shot, title) >= 4.5;
    })) << "title contrast "
        << sendral::test::inkContrast(shot, title);
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/notice_log_skin.png"));
    EXPECT_TRUE(sendral::test::drawsItsTitle(m_dlg->titleBar()));
    for (int page = 0; page < 5; ++page) {
        const QRect r = onScreen(m_dlg->pageButton(page)).adjusted(2, 2, -2, -2);
        EXPECT_GE(sendral::test::inkContrast(shot, r), 4.5) << "page " << page;
    }
}

}  // namespace

// In the program's skin the strip shows its lines whole between steps: no line cut through its
// letters at the top, and the "_" under a name kept at the bottom. At rest and after a step, each
// line in the strip is drawn as tall as the whole line, and nothing is drawn beside those lines.
TEST_F(NoticeLogOnScreenTest, NoticeLinesShowWholeInTheStrip) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openLog(false);
    m_host->setStyleSheet(alarmskin::defaultSkinSheet());
    m_host->move(0, 0);
    QSignalSpy logs(m_manager, &CAlarmManager::alarmLog);
    ASSERT_EQ(m_platform->Dms().PushAlarm("car-7", 0, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_EQ(m_platform->Dms().PushAlarm("truck-3", 1, P_CLIENT_ALARM_MOTION, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return logs.count() == 2 && lines().size() == 2; }));
    ASSERT_TRUE(lines().at(1).contains(QLatin1Char('_'))) << lines().at(1).toStdString();
    CRollingFrame* frame = m_bar->rollingFrame();
    ASSERT_TRUE(QtWaitUntil([&] { return m_host->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    const QRect strip = onScreen(frame);
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1) {
            frame->step();  // one line up, as the timer steps it
            frame->stepAnimation()->setCurrentTime(frame->stepAnimation()->duration());
        }
        // The lines whose rectangles lie in the strip, on the screen, while the strip rests
        // (the step timer runs meanwhile: a picture taken across a step is taken again).
        QVector<int> shown;
        QRect used;
        QImage shot;
        const auto inkOf = [&](int i) {
            return sendral::test::inkBounds(shot, frame->lineRect(i).translated(strip.topLeft()));
        };
        const bool resting = QtWaitUntil([&] {
            const int offset = frame->offset();
            if (frame->stepAnimation()->state() == QAbstractAnimation::Running) {
                return false;
            }
            shown.clear();
            used = QRect();
            for (int i = 0; i < lines().size(); ++i) {
                if (QRect(QPoint(), frame->size()).contains(frame->lineRect(i))) {
                    shown << i;
                    used |= frame->lineRect(i).translated(strip.topLeft());
                }
            }
            const QImage previous = shot;
            shot = m_host->screen()
                       ->grabWindow(0, 0, 0, strip.right() + 1, strip.bottom() + 1)
                       .toImage();
            return !shown.isEmpty() && frame->offset() == offset && shot == previous &&
                   !inkOf(shown.first()).isEmpty();
        });
        ASSERT_TRUE(resting);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/notice_strip_%1.png").arg(pass)));
        for (int i : shown) {
            const QRect whole = sendral::test::wholeTextInk(frame->font(), lines().at(i));
            EXPECT_NEAR(inkOf(i).height(), whole.height(), 1) << lines().at(i).toStdString();
        }
        const QRect all = sendral::test::inkBounds(shot, strip);
        EXPECT_TRUE(used.contains(all))
            << "ink from " << all.top() - strip.top() << " to " << all.bottom() - strip.top()
            << ", lines from " << used.top() - strip.top() << " to " << used.bottom() - strip.top();
    }
}
