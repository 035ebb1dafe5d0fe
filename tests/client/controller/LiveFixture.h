#pragma once
// The controller logged in to the simulated platform with a media server that streams the test
// clip for every camera and takes talk audio, windows that capture their pictures, a display
// that records every text shown over a window, and the notices recorded.

#include <QSignalSpy>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "client/controller/Client.h"
#include "client/controller/ClientPrivate.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/Notice.h"
#include "client/foundation/ObjectRegistry.h"
#include "client/foundation/WallWindows.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"
#include "tests/sdk/media/LiveWindowTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"
#include "tools/platform-sim/media/SimMediaServer.h"

// Receives what the live area would draw over each window, in order, with the opens between.
class DisplayLog : public QObject, public IWindowNotices {
    Q_OBJECT

public:
    struct Event {
        HWND window;
        QString text;  // "<opened>" for a videoOpened
    };
    QVector<Event> events;

    // Window records' messages reach the display registered for them, as the display box.
    ~DisplayLog() override { unregisterWindowNotices(this); }
    void showWindowNotice(void* window, const QString& text) override {
        onVideoException(static_cast<HWND>(window), text);
    }

    // The texts (and opens) of one window, in order.
    QStringList of(HWND window) const {
        QStringList texts;
        for (const Event& e : events) {
            if (e.window == window) {
                texts << e.text;
            }
        }
        return texts;
    }

public slots:
    void onVideoException(HWND window, QString text) { events.append({window, text}); }
    void onVideoOpened(QString, HWND window) {
        events.append({window, QStringLiteral("<opened>")});
    }
};

// A wall page as the controller reaches it: its windows by index and the texts drawn over them.
class WallStub : public QObject, public IWallWindows {
    Q_OBJECT

public:
    QList<void*> windows;
    QList<QPair<void*, QString>> messages;

    ~WallStub() override { unregisterWallWindows(this); }

    void* windowAt(int index) const override { return windows.value(index); }
    void showMessageIn(void* window, const QString& text) override {
        messages.append({window, text});
    }
    void showWindowCount(int) override {}
};

// Catches the file URLs the controller asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

class LiveFixture : public cliente2e::ClientE2eTest {
protected:
    static constexpr uint32_t kVideoToken = 4242;
    static constexpr uint32_t kTalkToken = 7171;
    static constexpr int kTickMs = 20;

    void SetUp() override {
        m_previousNotice = setNoticePresenter([this](const QString& text) { m_notices << text; });
        clearObjects();
        registerWindowNotices(&m_display);
        ASSERT_FALSE(mediatest::ClipPath().empty());
        SimMediaStream live;
        live.path = "/live/cam";
        live.clipPath = mediatest::ClipPath();
        live.token = kVideoToken;
        ASSERT_TRUE(m_media.AddStream(live));
        SimMediaStream talk;
        talk.kind = SimMediaStream::kTalk;
        talk.path = "/talk/dev";
        talk.token = kTalkToken;
        ASSERT_TRUE(m_media.AddStream(talk));
        ASSERT_TRUE(m_media.Start());
        ClientE2eTest::SetUp();
    }

    void TearDown() override {
        ClientE2eTest::TearDown();
        m_media.Stop();
        clearObjects();
        setNoticePresenter(m_previousNotice);
    }

    void configureCms(SimCmsConfig& config) override {
        for (const char* camera :
             {"car-1$0", "car-1$1", "van-1$0", "van-1$1", "ipc-1$0", "dav-1$0", "mp4-1$0"}) {
            config.videoUrls[camera] = m_media.Url("/live/cam");
        }
        config.videoToken = kVideoToken;
        for (const char* device : {"car-1", "van-1"}) {
            config.talkUrls[device] = m_media.Url("/talk/dev");
        }
        config.talkToken = kTalkToken;
    }

    // North: car (bus:7, two cameras), a single-node camera, and two recorders whose makers
    // choose other recording endings; South: van.
    std::string organisationText() const override {
        const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
        return orgtext::organization(
            orgtext::department(
                1, "North",
                orgtext::device("car-1", "bus:7", 2, rights, {{1, "front/left"}, {2, "rear"}}) +
                    orgtext::device("ipc-1", "ipc", 1, "9001:1$9002:1", {{1, "lens"}}) +
                    orgtext::device("dav-1", "dav", 1, rights, {{1, "d"}}, 0, 1, 1) +
                    orgtext::device("mp4-1", "mp4", 1, rights, {{1, "m"}}, 0, 1, 2)) +
            orgtext::department(2, "South",
                                orgtext::device("van-1", "van", 2, rights, {{1, "x"}, {2, "y"}})));
    }

    // Logged in as the end-to-end fixture does, the windows' recovery loops shortened and the
    // controller's window texts and opens going to the display log.
    CClient* loggedIn() {
        CClient* client = ClientE2eTest::loggedIn();
        CPlayWndManager::instance()->intervals = PlayWindowIntervals{kTickMs, kTickMs};
        QObject::connect(client, &CClient::videoException, &m_display,
                         &DisplayLog::onVideoException);
        QObject::connect(client, &CClient::videoOpened, &m_display, &DisplayLog::onVideoOpened);
        return client;
    }

    // Opens the channel's main stream on the live page and waits for its pictures.
    bool openAndPlay(CClient* client, livewindow::Window& window, const QString& channel) {
        const int opened = m_display.of(window.handle).count(QStringLiteral("<opened>"));
        client->onOpenVideo(window.handle, channel, 1, 1, QString());
        return sendral::test::QtWaitUntil([&] {
                   return m_display.of(window.handle).count(QStringLiteral("<opened>")) > opened;
               }) &&
               window.More(2);
    }

    CPlayWndInfo* record(const livewindow::Window& window) {
        return CPlayWndManager::instance()->getWndInfo(window.handle);
    }

    // Waits until the recordings' starts and stops (on workers) have all answered: their files
    // are open or closed.
    static bool recordingCallsDone() {
        return sendral::test::QtWaitUntil([] { return CServerCalls::runningCount() == 0; });
    }

    static QString ui(const char* key) {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    }

    int rtspCount(const std::string& method) const { return mediatest::RtspCount(m_media, method); }

    CSimMediaServer m_media;
    DisplayLog m_display;
    QStringList m_notices;
    NoticePresenter m_previousNotice;
};
