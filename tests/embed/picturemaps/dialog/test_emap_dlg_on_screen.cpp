// The picture-map dialog on a real X server (Xvfb), through the real SDK against the simulated
// platform: the screen is read back with the dialog's tree, the marker of an alarm blinking at
// its "pos" and the alarm pop-up playing the camera's clip. The screenshot is kept as a test
// artefact.
#include <QDir>
#include <QGuiApplication>
#include <QTest>

#include "client/widgets/DeviceTreeView.h"
#include "tests/embed/picturemaps/dialog/EMapDlgFixture.h"

namespace {

using emapdlgtest::dvr;
using emapdlgtest::kDvr;
using sendral::test::QtWaitUntil;

// Pixels of the blinking label's colours (yellow, then green) inside a rectangle of the shot.
int blinking(const QImage& shot, const QRect& area) {
    int n = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const bool yellow = c.red() > 180 && c.green() > 180 && c.blue() < 100;
            const bool green = c.red() < 100 && c.green() > 100 && c.blue() < 100;
            n += yellow || green ? 1 : 0;
        }
    }
    return n;
}

class EMapDlgOnScreenTest : public emapdlgtest::EMapDlgTest {};

TEST_F(EMapDlgOnScreenTest, TheTreeABlinkingMarkerAndAPlayingAlarmPopup) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    writeApp(QStringLiteral("Config.ini"), "[MapSet]\nShowWnd=true\nWndCount=2\n");
    CEMapDlg* dlg = openDialog();
    dlg->move(600, 320);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    pushAlarm(kDvr, 1, P_CLIENT_ALARM_MOTION, 1);
    ASSERT_TRUE(QtWaitUntil([&] { return popupChannels() == QStringList{dvr("-2")}; }));
    CDisplay* popup = m_dlg->alarmPopups().value(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));

    CEMapView* view = dlg->mapView();
    CMapLabelItem* marker = view->mapScene("m1")->marker(dvr("-2"));
    ASSERT_NE(marker, nullptr);
    ASSERT_TRUE(marker->isBlinking());
    QImage shot;
    QRect markerArea;
    QRect video;
    // Read back until the label shows a blinking colour and the pop-up the clip's bars.
    const bool settled = QtWaitUntil([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRect inView = marker->deviceTransform(view->viewportTransform())
                                 .mapRect(marker->boundingRect())
                                 .toAlignedRect();
        markerArea = QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
        video = QRect(popup->videoFrame()->mapToGlobal(QPoint()), popup->videoFrame()->size());
        return blinking(shot, markerArea) > 10 && emapdlgtest::showsBars(shot.copy(video));
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/picture_map_dialog.png"));
    ASSERT_TRUE(settled) << "blinking pixels " << blinking(shot, markerArea);

    // The marker where its "pos" puts it on the screen, the view centred on it.
    const QPoint pos = view->viewport()->mapToGlobal(view->mapFromScene(QPointF(500, 400)));
    EXPECT_TRUE(markerArea.adjusted(-40, -40, 40, 40).contains(pos));
    // The pop-up at the grid's first cell, 400 x 300, and the dialog's tree beside the map.
    EXPECT_EQ(popup->frameGeometry().topLeft(), QPoint(0, 1));
    EXPECT_EQ(popup->size(), QSize(400, 300));
    const QRect tree(dlg->tree()->mapToGlobal(QPoint()), dlg->tree()->size());
    EXPECT_GE(tree.width(), 210);
    EXPECT_LT(tree.right(), view->mapToGlobal(QPoint()).x());
    EXPECT_EQ(dlg->tree()->model()->rowCount(), 2);
}

}  // namespace
