// Live windows that end while the controller works on them, against the real SDK and the
// simulated platform: a receiver of videoClosed that destroys the window during a reopen, an
// offline wait or a stream failure; a window destroyed while its live session or a playback
// runs; a window closed while it waits for its device; a lost link whose streams had ended.
#include <QWindow>

#include <algorithm>
#include <memory>

#include "tests/client/controller/PlaybackFixture.h"

namespace {

using sendral::test::QtWaitUntil;

// A play window with a native window behind it, as a video widget's render surface has: the
// registry watches it, and destroying it takes the window's records with it.
struct NativeWindow {
    NativeWindow() : native(std::make_unique<QWindow>()) {
        native->create();
        handle = reinterpret_cast<HWND>(native->winId());
        sendral::render::FrameRegistry::Instance().Register(handle, &sink);
    }
    ~NativeWindow() { destroy(); }
    // Destroys the native window (once); its pictures stop after the registry let it go.
    void destroy() {
        if (!native) {
            return;
        }
        native.reset();
        sendral::render::FrameRegistry::Instance().Unregister(handle);
    }
    bool alive() const { return native != nullptr; }

    std::unique_ptr<QWindow> native;
    HWND handle = nullptr;
    playertest::CapturingSink sink;
};

class LiveWindowEndsE2eTest : public PlaybackFixture {
protected:
    // Every window of the list is destroyed at the first videoClosed for any of them, as a page
    // that closes with its video does.
    void destroyOnClose(CClient* client, QList<NativeWindow*> windows) {
        QObject::connect(client, &CClient::videoClosed, &m_display, [windows](QString, HWND hwnd) {
            bool ours = false;
            for (NativeWindow* window : windows) {
                ours = ours || (hwnd && window->handle == hwnd);
            }
            if (ours) {
                for (NativeWindow* window : windows) {
                    window->destroy();
                }
            }
        });
    }

    // Opens the channel in the windows while the media server refuses the SETUP, and waits
    // until each counts down to its reopen.
    void openRefused(CClient* client, const QList<NativeWindow*>& windows) {
        // One refusal per window, whether they share the channel's session or not.
        m_media.RefuseSetups(windows.size());
        for (NativeWindow* window : windows) {
            client->onOpenVideo(window->handle, QStringLiteral("car-1-1"), 1, 1, QString());
        }
        for (NativeWindow* window : windows) {
            ASSERT_TRUE(QtWaitUntil([&] {
                CPlayWndInfo* info = CPlayWndManager::instance()->findWndInfo(window->handle);
                return info && info->state == CPlayWndInfo::ReconnectCountdown;
            }));
        }
    }

    // Nothing of the windows is left: no record, no session, nothing counted.
    void expectGone(const QList<NativeWindow*>& windows) {
        CPlayWndManager* registry = CPlayWndManager::instance();
        for (NativeWindow* window : windows) {
            EXPECT_FALSE(window->alive());
            EXPECT_EQ(registry->findWndInfo(window->handle), nullptr);
        }
        EXPECT_TRUE(registry->liveHandles().isEmpty());
        EXPECT_TRUE(registry->getReconnectQueue().isEmpty());
        EXPECT_TRUE(findChannel("car-1-1")->playHandles().isEmpty());
        EXPECT_EQ(registry->getOpenCount(), 0);
        EXPECT_FALSE(registry->hasMainStream());
    }
};

// The countdown's reopen closes the failed session first; the window goes with that close, so
// nothing is reopened in it.
TEST_F(LiveWindowEndsE2eTest, WindowDestroyedByTheReopensClose) {
    CClient* client = loggedIn();
    NativeWindow window;
    destroyOnClose(client, {&window});
    openRefused(client, {&window});
    ASSERT_TRUE(QtWaitUntil([&] { return !window.alive(); }));
    const QStringList texts = m_display.of(window.handle);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& text) {
        return text.endsWith(ui("reconnectting"));
    })) << texts.join(" | ").toStdString();
    expectGone({&window});
    EXPECT_EQ(rtspCount("SETUP"), 1) << "no reopen into the destroyed window";
}

// The device goes offline while the window counts down: its close ends the window, which then
// neither waits nor keeps a queue item.
TEST_F(LiveWindowEndsE2eTest, WindowDestroyedWhenItsDeviceGoesOffline) {
    CClient* client = loggedIn();
    CPlayWndManager::instance()->intervals.reconnectTickMs = 60000;  // the countdown holds
    NativeWindow window;
    destroyOnClose(client, {&window});
    openRefused(client, {&window});
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-1", 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return !window.alive(); }));
    expectGone({&window});
}

// A stream failure of the channel closes both windows; the first close ends both of them.
TEST_F(LiveWindowEndsE2eTest, StreamFailureClosesWindowsThatEndTogether) {
    CClient* client = loggedIn();
    CPlayWndManager::instance()->intervals.reconnectTickMs = 60000;
    NativeWindow first, second;
    destroyOnClose(client, {&first, &second});
    openRefused(client, {&first, &second});
    CClientPrivate* receiver = client->findChild<CClientPrivate*>();
    ASSERT_NE(receiver, nullptr);
    receiver->onVideoException(0, QStringLiteral("car-1-1"));
    expectGone({&first, &second});
}

// A window destroyed while its live session plays stops the session and takes it off the
// counters, also when the window has an alarm or a playback record as well.
TEST_F(LiveWindowEndsE2eTest, DestroyedWindowStopsItsSession) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    for (bool alarm : {true, false}) {
        SCOPED_TRACE(alarm ? "alarm record" : "playback record");
        const int teardowns = rtspCount("TEARDOWN");
        NativeWindow window;
        const int opened = m_display.of(window.handle).count(QStringLiteral("<opened>"));
        client->onOpenVideo(window.handle, QStringLiteral("car-1-1"), 1, 1, QString());
        ASSERT_TRUE(QtWaitUntil([&] {
            return m_display.of(window.handle).count(QStringLiteral("<opened>")) > opened;
        }));
        ASSERT_TRUE(window.sink.WaitFor(window.sink.Count() + 2));
        ASSERT_EQ(registry->getOpenCount(), 1);
        if (alarm) {
            registry->getAlarmWndInfo(window.handle);
        } else {
            registry->getPlaybackWndInfo(window.handle);
        }
        window.destroy();
        expectGone({&window});
        EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") == teardowns + 1; }));
    }
}

// A window destroyed while a paused playback is shown in it stops the playback.
TEST_F(LiveWindowEndsE2eTest, DestroyedWindowStopsItsPlayback) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    NativeWindow window;
    CPlayWndInfo* info = registry->getPlaybackWndInfo(window.handle);
    client->playbackByFile(window.handle, QStringLiteral("car-1-1"), {{at(kT0), at(kT0 + 4)}}, 0,
                           kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    const int playId = info->playHandle;
    ASSERT_NE(playId, 0);
    ASSERT_TRUE(window.sink.WaitFor(window.sink.Count() + 2));
    client->playbackControl(window.handle, 3);  // paused, it would never end by itself
    ASSERT_EQ(info->pbs.state, 2);
    window.destroy();
    EXPECT_EQ(registry->findWndInfo(window.handle), nullptr);
    EXPECT_EQ(registry->playbackHandleInfo(playId), nullptr);
    EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") == 1; }));
    P_Client_TIME position{};
    EXPECT_LT(P_Client_GetPlayCurTimeByID(playId, &position), 0) << "the SDK plays it no more";
}

// A window closed while it waits for its device stops waiting: when the device is back only
// the other window reopens.
TEST_F(LiveWindowEndsE2eTest, ClosedWindowStopsWaitingForItsDevice) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    livewindow::Window first(271), second(272);
    ASSERT_TRUE(openAndPlay(client, first, QStringLiteral("car-1-1")));
    ASSERT_TRUE(openAndPlay(client, second, QStringLiteral("car-1-1")));
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-1", 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] {
        return record(first)->state == CPlayWndInfo::OfflineWait &&
               record(second)->state == CPlayWndInfo::OfflineWait;
    }));
    QSignalSpy closed(client, &CClient::videoClosed);
    EXPECT_EQ(client->onCloseVideo(first.handle), 0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(record(first)->state, CPlayWndInfo::Idle);
    EXPECT_FALSE(record(first)->offlineTimerRunning());
    ASSERT_EQ(registry->getReconnectQueue().size(), 1);
    EXPECT_EQ(registry->getReconnectQueue().at(0)->window, second.handle);

    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("car-1", 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] {
        return m_display.of(second.handle).count("<opened>") == 2 &&
               registry->getReconnectQueue().isEmpty();
    }));
    EXPECT_EQ(record(first)->playHandle, 0);
    EXPECT_EQ(m_display.of(first.handle).count("<opened>"), 1);
    EXPECT_EQ(registry->getOpenCount(), 1);
}

// The link is lost after the SDK has ended one window's stream (as a dropped connection ends
// it) and before that word reaches the controller: the close-all closes that window as well as
// the playing one, before the operator is told, and the late word reopens nothing.
TEST_F(LiveWindowEndsE2eTest, LostLinkClosesWindowsWhoseStreamHadEnded) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    livewindow::Window ended(281), playing(282);
    ASSERT_TRUE(openAndPlay(client, ended, QStringLiteral("car-1-1")));
    ASSERT_TRUE(openAndPlay(client, playing, QStringLiteral("van-1-1")));
    const int teardowns = rtspCount("TEARDOWN");
    // Ended at the SDK; no event is processed until the close-all has run.
    ASSERT_EQ(P_Client_StopRealPlayByID(record(ended)->playHandle, true), 0);

    QSignalSpy closed(client, &CClient::videoClosed);
    bool closedWhenTold = false;
    QObject::connect(client, &CClient::cmsServerStatus, &m_display, [&](int) {
        closedWhenTold = record(ended)->playHandle == 0 && record(playing)->playHandle == 0 &&
                         registry->liveHandles().isEmpty();
    });
    CClientPrivate* receiver = client->findChild<CClientPrivate*>();
    ASSERT_NE(receiver, nullptr);
    receiver->onCmsServerStatus(0);
    EXPECT_TRUE(closedWhenTold);
    EXPECT_EQ(record(ended)->state, CPlayWndInfo::Idle);
    EXPECT_TRUE(findChannel("car-1-1")->playHandles().isEmpty());
    EXPECT_TRUE(findChannel("van-1-1")->playHandles().isEmpty());
    EXPECT_EQ(registry->getOpenCount(), 0);
    EXPECT_FALSE(registry->hasMainStream());
    ASSERT_FALSE(closed.isEmpty());
    EXPECT_EQ(closed.last().at(1).value<HWND>(), nullptr);

    // The SDK's word that the ended stream closed comes late and finds no window to reopen.
    ASSERT_TRUE(QtWaitUntil([&] {
        for (const QList<QVariant>& args : closed) {
            if (args.at(1).value<HWND>() == ended.handle) {
                return rtspCount("TEARDOWN") >= teardowns + 2;
            }
        }
        return false;
    }));
    EXPECT_EQ(record(ended)->playHandle, 0);
    EXPECT_EQ(record(ended)->state, CPlayWndInfo::Idle);
    EXPECT_EQ(m_display.of(ended.handle).count(QStringLiteral("<opened>")), 1);
    EXPECT_TRUE(registry->liveHandles().isEmpty());
}

}  // namespace
