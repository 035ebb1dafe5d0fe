// The live page's windows when their media server misbehaves, as an operator meets them with the
// real SDK against the simulated platform: the reason of a lost or stalled stream stays over the
// window until it opens again, and a double click on the channel opens a failed window again.
#include <QSignalSpy>

#include <functional>

#include "client/wall/SubWidget.h"
#include "client/wall/VideoWidget.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

class LivePageStreamsTest : public LivePageTest {
protected:
    void TearDown() override {
        LivePageTest::TearDown();
        Timeouts() = SdkTimeouts{};
    }

    // Records every text the wall writes over the window at that index, in order.
    void watchTexts(int index) {
        CVideoWidget* widget = wall()->GetWidget(window(index));
        ASSERT_NE(widget, nullptr);
        QObject::connect(widget, &CVideoWidget::sig_wndMesInfo, &m_watcher,
                         [this](WndMessage_type type, int, const QString& text) {
                             if (type == MSG_TEXT) {
                                 m_texts << text;
                             }
                         });
    }
    QString shownText(int index) const {
        return wall()->GetWidget(window(index))->surface()->message();
    }
    // The texts written since the one at `from`, up to (not with) the first of `until`.
    QStringList textsBetween(int from, const QString& until) const {
        QStringList between;
        for (int i = from + 1; i < m_texts.size() && m_texts.at(i) != until; ++i) {
            between << m_texts.at(i);
        }
        return between;
    }
    QString joined() const { return m_texts.join(QStringLiteral(" | ")); }

    QObject m_watcher;
    QStringList m_texts;
};

// The media server ends the stream of a playing window (it closes the connection mid-stream,
// stalls with the connection kept, or closes the reopen's next connection at PLAY): the text of
// the lost server stays over the window (no close notice clears it), the countdown follows and
// the window plays again once the server serves again.
TEST_F(LivePageStreamsTest, LostMediaServerKeepsItsTextAndReopens) {
    Timeouts().mediaStallMs = 300;  // a stalled stream is noticed soon
    struct Case {
        const char* name;
        std::function<void(CSimMediaServer&)> misbehave;
    };
    const Case cases[] = {
        {"closed mid-stream", [](CSimMediaServer& media) { media.DropConnections(); }},
        {"stalled", [](CSimMediaServer& media) { media.StallConnections(); }},
        {"closed, then closed at PLAY",
         [](CSimMediaServer& media) {
             media.CloseAtPlays(1);
             media.DropConnections();
         }},
    };
    openPage();
    wall()->SetActiveWnd(window(0), true);
    doubleClickRow(QStringLiteral("car-1-1"));
    ASSERT_TRUE(waitVideo(0));
    watchTexts(0);
    const QString lost = ui("Tip.Mts disconnect.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int from = m_texts.size();
        const int handle = recordAt(0)->playHandle;
        c.misbehave(m_media);
        ASSERT_TRUE(QtWaitUntil([&] {
            return recordAt(0)->playHandle != 0 && recordAt(0)->playHandle != handle &&
                   recordAt(0)->liveOpened != 0;
        })) << joined().toStdString();
        const long seen = wall()->GetWidget(window(0))->renderFrame()->paintedPictures();
        EXPECT_TRUE(QtWaitUntil([&] { return showsVideo(0, seen); })) << "plays again";
        const int shown = m_texts.indexOf(lost, from);
        ASSERT_GE(shown, 0) << joined().toStdString();
        const QStringList until = textsBetween(shown, ui("Request channel"));
        EXPECT_FALSE(until.contains(QString()))
            << "never blank before the reopen: " << joined().toStdString();
        EXPECT_TRUE(until.contains(lost + "\n" + ui("reconnectting"))) << joined().toStdString();
        EXPECT_EQ(recordAt(0)->channelId, QStringLiteral("car-1-1"));
        EXPECT_EQ(CPlayWndManager::instance()->getOpenCount(), 1);
    }
}

// A refused SETUP leaves the window counting down: a double click on its channel opens it again
// at once (close, then open), and its text goes only then; while a tour runs, a double click
// starts nothing and leaves the text.
TEST_F(LivePageStreamsTest, DoubleClickReopensAFailedWindow) {
    openPage();
    CPlayWndManager* registry = CPlayWndManager::instance();
    registry->intervals.reconnectTickMs = 60000;  // the countdown holds while the operator acts
    m_media.RefuseSetups(1);
    wall()->SetActiveWnd(window(0), true);
    doubleClickRow(QStringLiteral("car-1-1"));
    const QString refused = ui("Tip.VIDEO_Rtsp_Ack_Failed.");
    ASSERT_TRUE(QtWaitUntil([&] {
        return recordAt(0)->state == CPlayWndInfo::ReconnectCountdown &&
               shownText(0).startsWith(refused + "\n");
    }));

    registry->runningPlanState = 1;
    wall()->SetActiveWnd(window(0), true);
    doubleClickRow(QStringLiteral("car-1-1"));
    EXPECT_TRUE(shownText(0).startsWith(refused + "\n")) << "no open started";
    EXPECT_EQ(recordAt(0)->state, CPlayWndInfo::ReconnectCountdown);
    registry->runningPlanState = 0;

    wall()->SetActiveWnd(window(0), true);
    doubleClickRow(QStringLiteral("car-1-1"));
    ASSERT_TRUE(waitVideo(0));
    EXPECT_EQ(recordAt(0)->state, CPlayWndInfo::Requested);
    EXPECT_FALSE(recordAt(0)->reconnectTimerRunning());
    EXPECT_EQ(rtspCount("SETUP"), 2);
    EXPECT_EQ(registry->getOpenCount(), 1);
    EXPECT_FALSE(shownText(0).startsWith(refused));
}

}  // namespace
