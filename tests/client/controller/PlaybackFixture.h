#pragma once
// The live fixture with recordings: "a" (red 2 s, blue 2 s) from kT0, "b" (colour bars, 2 s)
// right after it and "c" (red, blue) after that, in the device storage of car-1's first camera
// (channel car-1-1), served by the media server; and an hour-long recording "long" of the second
// camera (car-1-2) that the media server streams at the pace of live video without end, so that
// its playback or download runs until it is stopped (its size keeps a download's own progress
// at 0 %). The controller's worker ticks every few ms.

#include <QSignalSpy>

#include "client/controller/playback/Playback.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "tests/client/controller/LiveFixture.h"
#include "tools/platform-sim/media/SimMediaClip.h"

class PlaybackFixture : public LiveFixture {
protected:
    static constexpr uint32_t kT0 = 1700000000;
    static constexpr uint32_t kRecordingToken = 5151;
    static constexpr int kDeviceSource = 1;
    static constexpr uint32_t kLongKb = 4000000;

    void SetUp() override {
        m_twoColour = mediatest::ReadFile(mediatest::TwoColourClipPath());
        m_bars = mediatest::ReadFile(mediatest::ClipPath());
        addStream("/rec/a", mediatest::TwoColourClipPath(), kT0);
        addStream("/rec/b", mediatest::ClipPath(), kT0 + 4);
        addStream("/rec/c", mediatest::TwoColourClipPath(), kT0 + 6);
        addStream("/rec/long", mediatest::TwoColourClipPath(), 0, true);
        // The case's own TMPDIR (picture records are fetched there); the program's is given back.
        m_hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
        m_tmpDir = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toUtf8());
        LiveFixture::SetUp();
    }
    void TearDown() override {
        LiveFixture::TearDown();
        if (m_hadTmpDir) {
            qputenv("TMPDIR", m_tmpDir);
        } else {
            qunsetenv("TMPDIR");
        }
    }

    // Waits until the start of a playback in the window (it runs off the GUI thread) has its
    // answer.
    static bool startAnswered(CClient* client, HWND window) {
        return sendral::test::QtWaitUntil([&] { return !client->playback()->isStarting(window); });
    }

    void configureCms(SimCmsConfig& config) override {
        LiveFixture::configureCms(config);
        config.playbackToken = kRecordingToken;
        const auto kb = [](const std::string& bytes) {
            return static_cast<uint32_t>((bytes.size() + 1023) / 1024);
        };
        config.recordings.push_back(
            {"car-1$0", 2, kT0, kT0 + 4, "a.ps", kb(m_twoColour), m_media.Url("/rec/a")});
        config.recordings.push_back(
            {"car-1$0", 2, kT0 + 4, kT0 + 6, "b.ps", kb(m_bars), m_media.Url("/rec/b")});
        config.recordings.push_back(
            {"car-1$0", 2, kT0 + 6, kT0 + 10, "c.ps", kb(m_twoColour), m_media.Url("/rec/c")});
        config.recordings.push_back(
            {"car-1$1", 2, kT0, kT0 + 3600, "long.ps", kLongKb, m_media.Url("/rec/long")});
    }

    // Logged in with the worker ticking every kTickMs and the files going to the temporary
    // folder.
    CClient* loggedIn() {
        CClient* client = CClient::instance();
        client->playback()->setWorkerInterval(kTickMs);
        client->localSettings()->recordPath = m_temp.path() + QStringLiteral("/Records");
        client->localSettings()->picPath = m_temp.path() + QStringLiteral("/Pictures");
        return LiveFixture::loggedIn();
    }

    CPlayWndInfo* playbackRecord(const livewindow::Window& window, int index) {
        CPlayWndInfo* info = CPlayWndManager::instance()->getPlaybackWndInfo(window.handle);
        info->index = index;
        return info;
    }
    // The window's record at the index, the whole "long" recording playing in it (its start has
    // its answer).
    CPlayWndInfo* playingLong(CClient* client, const livewindow::Window& window, int index) {
        CPlayWndInfo* info = playbackRecord(window, index);
        client->playbackByFile(window.handle, longChannel(), {longSpan()}, 0, kDeviceSource, 0);
        if (!startAnswered(client, window.handle) || info->playHandle == 0) {
            ADD_FAILURE() << "the long recording does not play";
        }
        return info;
    }

    static QDateTime at(uint32_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds); }
    // The whole "long" recording.
    static QPair<QDateTime, QDateTime> longSpan() { return {at(kT0), at(kT0 + 3600)}; }
    static QString longChannel() { return QStringLiteral("car-1-2"); }
    // The play id running on the channel (a playback or a download), 0 when none.
    static int runningOn(const QString& channelId) {
        CChannel* channel = findChannel(channelId);
        return channel ? channel->playbackHandle() : 0;
    }
    // Downloads the CMS has handed out.
    size_t downloadsStarted() const {
        size_t n = 0;
        for (const SimCmsPlayback& p : m_platform->Cms().Playbacks()) {
            n += p.download ? 1 : 0;
        }
        return n;
    }

    // A recording from begin; an endless one is a live stream that answers for any time window.
    void addStream(const std::string& path, const std::string& clip, int64_t begin,
                   bool endless = false) {
        SimMediaStream stream;
        stream.kind = endless ? SimMediaStream::kLive : SimMediaStream::kRecording;
        stream.path = path;
        stream.clipPath = clip;
        stream.token = kRecordingToken;
        stream.recordBegin = begin;
        stream.acceptTimeWindow = endless;
        ASSERT_TRUE(m_media.AddStream(stream));
    }

    std::string m_twoColour;
    std::string m_bars;
    bool m_hadTmpDir = false;
    QByteArray m_tmpDir;
};

// A playback fixture whose second camera also holds a short recording right before the long
// one: a play by file of the two moves from the one into the other, the second without end.
template <class Base>
class ShortBeforeLong : public Base {
protected:
    static constexpr uint32_t kShortBegin = PlaybackFixture::kT0 - 10;

    void SetUp() override {
        this->addStream("/rec/short", mediatest::TwoColourClipPath(), kShortBegin);
        Base::SetUp();
    }
    void configureCms(SimCmsConfig& config) override {
        Base::configureCms(config);
        config.recordings.insert(config.recordings.begin(),
                                 {"car-1$1", 2, kShortBegin, kShortBegin + 4, "short.ps",
                                  static_cast<uint32_t>(this->m_twoColour.size() / 1024 + 1),
                                  this->m_media.Url("/rec/short")});
    }
};
