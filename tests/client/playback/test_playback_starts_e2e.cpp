// Playback starts on the playback page whose media server never answers, as an operator meets
// them with the real SDK against the simulated platform: "Play in each window" leaves the page
// responsive while the four starts wait, each window shows that it is requesting, and each tells
// its failure when the SDK gives up.
#include <QElapsedTimer>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "client/controller/calls/ServerCalls.h"
#include "sdk/core/bus/Clock.h"
#include "tests/client/playback/PlaybackPageFixture.h"

namespace {

using sendral::test::QtWaitUntil;

// Measures how long the GUI thread went without running its timer: the gaps between its ticks,
// each less the longest pause of a sampling thread within it (when the whole process was not
// scheduled, the sampler pauses too).
class GapMeter {
public:
    GapMeter() {
        m_sampler = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_lock);
            while (!m_stop) {
                m_samples.push_back(now());
                m_wake.wait_for(lock, std::chrono::milliseconds(2));
            }
        });
    }
    ~GapMeter() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_sampler.join();
    }
    // A tick of the GUI thread's timer; `counts`: the gap that ends here is measured.
    void guiTick(bool counts) {
        const qint64 at = now();
        if (m_lastTick >= 0 && counts) {
            m_longest = qMax(m_longest, at - m_lastTick - samplerPauseWithin(m_lastTick, at));
        }
        m_lastTick = at;
    }
    qint64 longestGuiWait() const { return m_longest; }

private:
    qint64 now() const { return m_clock.nsecsElapsed() / 1000000; }
    qint64 samplerPauseWithin(qint64 from, qint64 to) {
        std::lock_guard<std::mutex> lock(m_lock);
        qint64 longest = 0;
        for (size_t i = 1; i < m_samples.size(); ++i) {
            const qint64 begin = qMax(from, m_samples[i - 1]);
            const qint64 end = qMin(to, m_samples[i]);
            longest = qMax(longest, end - begin);
        }
        if (!m_samples.empty()) {
            longest = qMax(longest, to - qMax(from, m_samples.back()));
        }
        return longest;
    }

    QElapsedTimer m_clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<qint64> m_samples;  // the sampler's times, under m_lock
    bool m_stop = false;
    std::thread m_sampler;
    qint64 m_lastTick = -1;  // GUI thread
    qint64 m_longest = 0;
};

class PlaybackStartsTest : public PlaybackPageFixture {
protected:
    void SetUp() override {
        // Long enough for the page to be watched while the starts wait, short for the test.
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

    static constexpr int kStartWaitMs = 1500;
};

// Four channels played by time in each window against a media server that never answers: the
// click returns with the four starts waiting, every window says it is requesting, the GUI
// thread's longest gap while they wait stays under 100 ms, and each window then tells its failure
// and plays nothing.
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
    QTest::mouseClick(form()->playByTimeButton, Qt::LeftButton);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m_client->playback()->isStarting(window(i))) << "window " << i;
        EXPECT_EQ(surfaceAt(i)->message(), ui("Request channel")) << "window " << i;
    }

    // The gaps between ticks of a 20 ms timer on the GUI thread while all starts wait, less the
    // time a sampling thread was held up as well: that is the machine's load, not the GUI
    // thread's waiting.
    GapMeter meter;
    QTimer ticker;
    ticker.setInterval(20);
    // Measured until the first answer comes: from then on the GUI thread has answers to show.
    QObject::connect(&ticker, &QTimer::timeout, [&] { meter.guiTick(starting() == 4); });
    ticker.start();
    ASSERT_TRUE(QtWaitUntil([&] { return starting() == 0; }));
    ticker.stop();
    EXPECT_LT(meter.longestGuiWait(), 100)
        << "the GUI thread's longest gap while the starts waited, in ms";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recordAt(i)->playHandle, 0) << "window " << i;
        EXPECT_FALSE(surfaceAt(i)->message().isEmpty()) << "window " << i;
        EXPECT_NE(surfaceAt(i)->message(), ui("Request channel")) << "window " << i;
    }
    EXPECT_EQ(CServerCalls::runningCount(), 0);
}

}  // namespace
