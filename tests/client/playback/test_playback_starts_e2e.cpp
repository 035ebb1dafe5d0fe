// Playback starts on the playback page whose media server never answers, as an operator meets
// them with the real SDK against the simulated platform: "Play in each window" leaves the page
// responsive while the four starts wait, each window shows that it is requesting, and each tells
// its failure when the SDK gives up.
#include <QTimer>

#include "client/controller/calls/ServerCalls.h"
#include "tests/client/playback/PlaybackPageFixture.h"

namespace {

using sendral::test::QtWaitUntil;

class PlaybackStartsTest : public PlaybackPageFixture {
protected:
    void SetUp() override {
        // Long enough for the GUI thread to be seen free while the starts wait on a loaded
        // machine, short for the test.
        Timeouts().playbackStartMs = kStartWaitMs;
        PlaybackPageFixture::SetUp();
    }
    void TearDown() override {
        PlaybackPageFixture::TearDown();
        Timeouts() = SdkTimeouts{};
    }
    // How many of the windows wait for their start's answer.
    int starting() const {
        int count = 0;
        for (int i = 0; i < CPlayBackPanel::kWindows; ++i) {
            count += m_client->playback()->isStarting(window(i)) ? 1 : 0;
        }
        return count;
    }

    static constexpr int kStartWaitMs = 5000;
};

// Four channels played by time in each window against a media server that holds every SETUP:
// the click returns with the four starts waiting, every window says it is requesting, the GUI
// thread serves its events while they wait, and each window then
// tells its failure and plays nothing.
TEST_F(PlaybackStartsTest, PlayInEachWindowKeepsThePageResponsive) {
    openPage();
    QTest::mouseClick(form()->MultyCheck, Qt::LeftButton);
    const QStringList channels = {QStringLiteral("car-1-1"), longChannel(),
                                  QStringLiteral("van-1-1"), QStringLiteral("van-1-2")};
    for (const QString& channel : channels) {
        tickChannel(channel);
    }
    chooseDeviceSource();
    setSpan(kT0, kT0 + 3000);
    m_media.HoldSetups(true);  // the media server answers no SETUP
    // Armed before the click, it runs at the GUI thread's first turn after the click: a start
    // made on the GUI thread would have ended (timed out) by then.
    int startingAtFirstTurn = -1;
    QTimer::singleShot(0, [&] { startingAtFirstTurn = starting(); });
    QTest::mouseClick(form()->playByTimeButton, Qt::LeftButton);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m_client->playback()->isStarting(window(i))) << "window " << i;
        EXPECT_EQ(surfaceAt(i)->message(), ui("Request channel")) << "window " << i;
    }
    ASSERT_TRUE(QtWaitUntil([&] { return startingAtFirstTurn != -1; }));
    EXPECT_EQ(startingAtFirstTurn, 4) << "the GUI thread was held until the starts ended";

    ASSERT_TRUE(QtWaitUntil([&] { return starting() == 0; }));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recordAt(i)->playHandle, 0) << "window " << i;
        EXPECT_FALSE(surfaceAt(i)->message().isEmpty()) << "window " << i;
        EXPECT_NE(surfaceAt(i)->message(), ui("Request channel")) << "window " << i;
    }
    EXPECT_EQ(CServerCalls::runningCount(), 0);
}

}  // namespace
