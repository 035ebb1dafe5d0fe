// The map window of the playback page, with the controller on the real SDK against the simulated
// platform: the bar's map button places it beside the page and toggles it, it follows the page's
// hiding and showing, a track search draws the track in it, and a closed playback takes the
// marker of the channel's device off the map.
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include "client/map/MapView.h"
#include "client/widgets/TitleBar.h"
#include "tests/client/controller/GpsTrackTestSupport.h"
#include "tests/client/playback/PlaybackPageFixture.h"

namespace {

using sendral::test::QtWaitUntil;

class PlaybackMapE2eTest : public PlaybackPageFixture {};

// The map window takes 300 pixels right of the page; where the screen has no room the page moves
// left, as far as partly off the screen.
TEST_F(PlaybackMapE2eTest, MapButtonPlacesTheMapBesideThePageAndToggles) {
    CPlayBackPanel* page = openPage();
    CMapView* map = page->mapView();
    EXPECT_TRUE(map->isHidden());
    EXPECT_TRUE(map->isWindow());
    EXPECT_TRUE(map->playbackMode());
    EXPECT_TRUE(map->accepts());
    EXPECT_FALSE(map->buttonShown());
    EXPECT_EQ(map->linkedTitleBar(), page->titleBar());
    EXPECT_EQ(map->windowTitle(), ui("Title.PlayBack") + "-" + ui("Title.Map"));
    EXPECT_TRUE(page->showMapButton()->isHidden());

    // The screen is narrower than page and map together: the page leaves the screen on the left.
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(a.topLeft(), QPoint(0, 0));
    const QRect wide(50, 20, a.width() - 100, 300);
    page->setGeometry(wide);
    ASSERT_EQ(page->geometry(), wide);
    QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
    ASSERT_TRUE(map->isVisible());
    EXPECT_EQ(page->geometry(), QRect(-300, 20, a.width() - 100, 300));
    EXPECT_EQ(map->geometry(), QRect(a.width() - 400, 20, 300, 300));
    // The same button closes it; both map buttons are unticked.
    QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
    EXPECT_FALSE(map->isVisible());
    EXPECT_FALSE(bar()->mapButton()->isChecked());
    EXPECT_FALSE(page->showMapButton()->isChecked());

    // Maximised by its title bar: the page moves 300 pixels left and the map takes the strip
    // freed at the right of the screen.
    QTest::mouseClick(page->titleBar()->maximumButton(), Qt::LeftButton);
    ASSERT_TRUE(page->titleBar()->isMaximized());
    ASSERT_TRUE(QtWaitUntil([&] { return page->geometry() == a; }));
    QTest::mouseClick(bar()->mapButton(), Qt::LeftButton);
    ASSERT_TRUE(map->isVisible());
    EXPECT_EQ(page->geometry(), a.translated(-300, 0));
    EXPECT_EQ(map->geometry(), QRect(a.right() - 299, a.top(), 300, a.height()));

    // Hiding the page takes the map window along; showing the page brings it back.
    page->hide();
    EXPECT_FALSE(map->isVisible());
    EXPECT_TRUE(bar()->mapButton()->isChecked()) << "hidden with the page, not closed";
    page->show();
    EXPECT_TRUE(map->isVisible());
}

TEST_F(PlaybackMapE2eTest, TrackSearchDrawsTheTrackOnTheMap) {
    CPlayBackPanel* page = openPage();
    m_platform->Dms().SetConfig("car-1", 12, 0, gpstrack::trackBlock(22, {500, 10}));
    QSignalSpy drawn(m_client, &CClient::playbackPath);
    tickChannel(longChannel());
    setSpan(kT0, kT0 + 600);
    ASSERT_TRUE(form()->searchPathButton->isEnabled());
    QTest::mouseClick(form()->searchPathButton, Qt::LeftButton);
    ASSERT_EQ(drawn.count(), 1);
    CMapView* map = page->mapView();
    EXPECT_TRUE(map->isVisible());
    const QList<P_Client_GpsPoint> points = m_client->getPathPoints();
    ASSERT_EQ(points.size(), 2);
    QList<QPointF> track;
    for (const P_Client_GpsPoint& p : points) {
        track << QPointF(p.latitude, p.longitude);
    }
    EXPECT_EQ(map->gpsPath(), track);
    EXPECT_EQ(map->centredDevice(),
              QStringLiteral("%1,%2").arg(points[0].latitude).arg(points[0].longitude));
    // A second search replaces the track (the controller was told to go on).
    QTest::mouseClick(form()->searchPathButton, Qt::LeftButton);
    ASSERT_EQ(drawn.count(), 2);
    EXPECT_EQ(map->gpsPath(), track);
}

// Markers are the devices': a closed playback removes the marker of the channel's device.
TEST_F(PlaybackMapE2eTest, ClosingAPlaybackRemovesTheMarkerOfTheChannelsDevice) {
    CPlayBackPanel* page = openPage();
    playRows(longChannel(), {0});
    ASSERT_TRUE(waitPlaying(0));
    EXPECT_TRUE(page->mapView()->removedLocations().isEmpty());
    clickWindow(0);
    QTest::mouseClick(bar()->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playHandle == 0; }));
    ASSERT_TRUE(QtWaitUntil([&] { return !page->mapView()->removedLocations().isEmpty(); }));
    EXPECT_EQ(page->mapView()->removedLocations().last(), QStringLiteral("car-1"));
    EXPECT_FALSE(page->mapView()->removedLocations().contains(longChannel()));
}

}  // namespace
