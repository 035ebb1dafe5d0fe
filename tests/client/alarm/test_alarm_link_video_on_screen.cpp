// The alarm video pop-up on a real X server (Xvfb) with video from the simulated platform through
// the real SDK: four linked cameras playing in a 2 x 2 split, read back from the screen and
// checked for structure (title, the test pattern in each window, captions, fields and buttons
// under the wall). The screenshot is kept as a test artefact.
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QToolButton>

#include "client/wall/VideoWindow.h"
#include "client/widgets/TitleBar.h"
#include "tests/client/alarm/AlarmVideoFixture.h"

namespace {

using alarmtest::AlarmVideoTest;
using sendral::test::QtWaitUntil;

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Colours in a rectangle of the shot, every second pixel.
int colourCount(const QImage& shot, const QRect& area) {
    QSet<QRgb> colours;
    for (int y = area.top(); y < area.bottom(); y += 2) {
        for (int x = area.left(); x < area.right(); x += 2) {
            colours.insert(shot.pixel(x, y));
        }
    }
    return colours.size();
}

class AlarmVideoOnScreenTest : public AlarmVideoTest {};

TEST_F(AlarmVideoOnScreenTest, FourLinkedCamerasPlaying) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    CAlarmLinkVideoDlg* dlg = openPopup(3600 * 1000);
    dlg->move(0, 0);
    dlg->splitMenu()->actions().at(1)->trigger();  // 4 windows
    pushed("car-1-1", 3);
    pushed("ipc-1", 3, true);  // four cameras in windows 0 to 3
    ASSERT_TRUE(dlg->isVisible());
    ASSERT_TRUE(QtWaitUntil([&] { return dlg->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    ASSERT_TRUE(waitAlarmPlaying({"van-1-1", "van-1-2", "car-1-2", "ipc-1-1"}));

    QImage shot;
    const bool drawn = QtWaitUntil([&] {
        shot = dlg->screen()->grabWindow(0, 0, 0, dlg->width(), dlg->height()).toImage();
        for (int i = 0; i < 4; ++i) {
            const QRect frame = onScreen(dlg->wall()->GetWidget(alarmWindow(i))->renderFrame());
            if (!alarmtest::showsBars(shot.copy(frame))) {
                return false;
            }
        }
        return true;
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/alarm_video.png"));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(shot.size(), QSize(800, 600));

    // The title bar across the top, 20 high, with its caption; the wall under it.
    const auto* title = dlg->findChild<CDialogTitle*>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(onScreen(title), QRect(0, 0, 800, 20));
    EXPECT_EQ(title->title(), QStringLiteral("Alarm video"));
    const QRect wallArea = onScreen(dlg->wall());
    EXPECT_EQ(wallArea.top(), 22);

    // Two rows of two windows of one size (give or take the odd pixel) filling the wall.
    const QRect first = onScreen(dlg->wall()->GetWidget(alarmWindow(0)));
    EXPECT_NEAR(first.width() * 2, wallArea.width(), 4);
    for (int i = 1; i < 4; ++i) {
        const QRect r = onScreen(dlg->wall()->GetWidget(alarmWindow(i)));
        EXPECT_NEAR(r.width(), first.width(), 1) << i;
        EXPECT_NEAR(r.height(), first.height(), 1) << i;
        EXPECT_NEAR(r.x(), first.x() + (i % 2) * first.width(), 3) << i;
        EXPECT_NEAR(r.y(), first.y() + (i / 2) * first.height(), 3) << i;
    }

    // Under the wall, three rows of caption, field and button, inside the grid's margins.
    const QStringList captions{"Waiting alarms:", "Next alarm source:", "Next linked video:"};
    const QList<QLineEdit*> fields{dlg->waitingCountField(), dlg->nextSourceField(),
                                   dlg->nextVideoField()};
    const QStringList texts{"1", "car-1:front", "van-1:x"};
    const QList<QToolButton*> buttons{dlg->splitButton(), dlg->nextButton()};
    QList<QLabel*> labels;
    for (const QString& caption : captions) {
        for (QLabel* label : dlg->findChildren<QLabel*>()) {
            if (label->text() == caption) {
                labels << label;
            }
        }
    }
    ASSERT_EQ(labels.size(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QRect label = onScreen(labels[row]);
        const QRect field = onScreen(fields[row]);
        EXPECT_GT(label.top(), wallArea.bottom());
        EXPECT_GE(label.left(), 165);
        EXPECT_GT(field.left(), label.right());
        EXPECT_NEAR(field.center().y(), label.center().y(), 4);
        EXPECT_EQ(fields[row]->text(), texts[row]);
        EXPECT_GT(colourCount(shot, label), 2) << "caption drawn";
        EXPECT_GT(colourCount(shot, field.adjusted(2, 2, -2, -2)), 2) << "field text drawn";
        if (row > 0) {
            EXPECT_GT(label.top(), onScreen(labels[row - 1]).bottom());
        }
    }
    EXPECT_EQ(fields[0]->width(), 100);
    for (QToolButton* button : buttons) {
        const QRect r = onScreen(button);
        EXPECT_EQ(r.size(), QSize(115, 22));
        EXPECT_LE(r.right(), 800 - 165);
        EXPECT_GT(r.left(), onScreen(fields[1]).right());
    }
    EXPECT_FALSE(dlg->talkButton()->isVisible());
}

}  // namespace
