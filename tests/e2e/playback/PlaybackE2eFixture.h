#pragma once
// What the playback end-to-end tests share: the simulated platform with recordings on its media
// server and in its CMS catalogue, local times of the recordings, and a log of the progress
// callback.

#include <gtest/gtest.h>

#include <time.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/api/PlaybackHandler.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/media/decode/DecodePortPool.h"
#include "sdk/protocol/messages/CYQOperationTable.h"
#include "sdk/protocol/rtsp/RTSPDialect.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/sdk/core/BusTestSupport.h"
#include "tests/sdk/media/LiveWindowTestSupport.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/WaitUntil.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"
#include "tools/platform-sim/media/SimMediaClip.h"
#include "tools/platform-sim/media/SimMediaServer.h"

namespace playbacke2e {

// The recordings: file "a.ps" (red 2 s, blue 2 s) from kT0 and "b.ps" (colour bars, 2 s) right
// after it, both in centre storage of camera a1-1$0 (channel a1-1-1); "d.ps" (red, blue) in the
// device storage of the same camera.
constexpr int64_t kT0 = 1700000000;
constexpr uint32_t kToken = 5151;

inline P_Client_TIME Local(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local;
    localtime_r(&t, &local);
    return P_Client_TIME{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

inline bool SameTime(const P_Client_TIME& a, const P_Client_TIME& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The progress callback's calls, in order (any thread).
class ProgressLog {
public:
    static void Callback(int id, int value, void* user) {
        auto* log = static_cast<ProgressLog*>(user);
        {
            std::lock_guard<std::mutex> lock(log->m_lock);
            log->m_calls.push_back({id, value});
        }
        log->m_changed.notify_all();
    }
    struct Call {
        int id;
        int value;
    };
    // Waits for a call of the id with the value (a play's end comes after its whole media).
    bool WaitFor(int id, int value, int timeoutMs = sendral::test::WaitLimitMs()) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (const Call& c : m_calls) {
                if (c.id == id && c.value == value) {
                    return true;
                }
            }
            return false;
        });
    }
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    std::vector<int> Values(int id) {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<int> values;
        for (const Call& c : m_calls) {
            if (c.id == id) {
                values.push_back(c.value);
            }
        }
        return values;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
};

class PlaybackTest : public sendral::test::SessionTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(mediatest::ClipPath().empty());
        ASSERT_FALSE(mediatest::TwoColourClipPath().empty());
        m_twoColour = mediatest::ReadFile(mediatest::TwoColourClipPath());
        m_bars = mediatest::ReadFile(mediatest::ClipPath());
        AddRecording("/rec/a", mediatest::TwoColourClipPath(), kT0);
        AddRecording("/rec/b", mediatest::ClipPath(), kT0 + 4);
        AddRecording("/rec/d", mediatest::TwoColourClipPath(), kT0);
        ASSERT_TRUE(m_media.Start());
        // A loaded machine may answer a record query or a playback start later than the
        // library's own waits; no test here waits for them to run out.
        m_savedTimeouts = Timeouts();
        const int limitMs = static_cast<int>(sendral::test::WaitLimit().count());
        Timeouts().recordQueryMs = limitMs;
        Timeouts().playbackStartMs = limitMs;
        SessionTest::SetUp();
        ASSERT_EQ(Login(), 0);
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const sendral::test::StatusEvent& e : m_status.Events()) {
                printf("status %d param %d value %d\n", e.type, e.param, e.value);
            }
            for (const ProgressLog::Call& c : m_progress.Calls()) {
                printf("progress %d value %d\n", c.id, c.value);
            }
            for (const SimRtspRequest& r : m_media.Requests()) {
                printf("rtsp %s %s range '%s' speed '%s'\n", r.method.c_str(), r.url.c_str(),
                       r.range.c_str(), r.speed.c_str());
            }
        }
        SessionTest::TearDown();
        // The session's waits keep their time-outs until the library has ended.
        Timeouts() = m_savedTimeouts;
        m_media.Stop();
        EXPECT_EQ(DecodePortsInUse(), 0);
    }
    void Configure(SimCmsConfig& config) override {
        config.playbackToken = kToken;
        const auto sizeKb = [](const std::string& bytes) {
            return static_cast<uint32_t>((bytes.size() + 1023) / 1024);
        };
        config.recordings.push_back(
            {"a1-1$0", 3, kT0, kT0 + 4, "a.ps", sizeKb(m_twoColour), m_media.Url("/rec/a")});
        config.recordings.push_back(
            {"a1-1$0", 3, kT0 + 4, kT0 + 6, "b.ps", sizeKb(m_bars), m_media.Url("/rec/b")});
        config.recordings.push_back(
            {"a1-1$0", 2, kT0, kT0 + 4, "d.ps", sizeKb(m_twoColour), m_media.Url("/rec/d")});
    }
    void AddRecording(const std::string& path, const std::string& clip, int64_t begin) {
        SimMediaStream stream;
        stream.kind = SimMediaStream::kRecording;
        stream.path = path;
        stream.clipPath = clip;
        stream.token = kToken;
        stream.recordBegin = begin;
        ASSERT_TRUE(m_media.AddStream(stream));
    }

    // A centre query of the channel over the range; the files found (the query is closed).
    std::vector<P_Client_RecordFileInfo> Query(int64_t from, int64_t to, int source = 0) {
        P_Client_QueryRecordParam query{};
        std::strcpy(query.channelId, "a1-1-1");
        query.source = source;
        query.start = Local(from);
        query.end = Local(to);
        const int id = P_Client_QueryRecord(&query);
        std::vector<P_Client_RecordFileInfo> files;
        EXPECT_GT(id, P_CLIENT_PLAY_ID_BASE) << "query answered " << id;
        P_Client_RecordFileInfo file;
        while (id > 0 && P_Client_GetNextRecord(id, &file) == 1) {
            files.push_back(file);
        }
        P_Client_CloseQueryRecord(id);
        return files;
    }

    // A download of the channel over the range, its progress logged.
    P_Client_DownloadTimeParam TimeDownload(int source, int64_t from, int64_t to,
                                            int recordType = 0) {
        P_Client_DownloadTimeParam request{};
        std::strcpy(request.channelId, "a1-1-1");
        request.source = source;
        request.recordType = recordType;
        request.start = Local(from);
        request.end = Local(to);
        request.callback = &ProgressLog::Callback;
        request.user = &m_progress;
        return request;
    }

    int PlayFiles(HWND window, const std::vector<P_Client_RecordFileInfo>& files) {
        std::vector<const P_Client_RecordFileInfo*> list;
        for (const P_Client_RecordFileInfo& f : files) {
            list.push_back(&f);
        }
        P_Client_PlaybackFileParam request{};
        std::strcpy(request.channelId, "a1-1-1");
        request.window = window;
        request.files = list.data();
        request.fileCount = static_cast<int>(list.size());
        request.flag = 1;
        return P_Client_PlaybackByFile(&request, &ProgressLog::Callback, &m_progress);
    }

    P_Client_PlaybackTimeParam TimeRequest(HWND window, int source, int64_t from, int64_t to) {
        P_Client_PlaybackTimeParam request{};
        std::strcpy(request.channelId, "a1-1-1");
        request.window = window;
        request.source = source;
        request.start = Local(from);
        request.end = Local(to);
        request.flag = 1;
        return request;
    }

    // The RTSP requests of a method the media server received.
    std::vector<SimRtspRequest> Requests(const std::string& method) {
        std::vector<SimRtspRequest> found;
        for (const SimRtspRequest& r : m_media.Requests()) {
            if (r.method == method) {
                found.push_back(r);
            }
        }
        return found;
    }

    static sendral::test::StatusLog::Match Status(int type, int param, int id) {
        return [=](const sendral::test::StatusEvent& e) {
            return e.type == type && e.param == param && e.value == id;
        };
    }

    SdkTimeouts m_savedTimeouts;
    std::string m_twoColour;
    std::string m_bars;
    CSimMediaServer m_media;
    ProgressLog m_progress;
};

// A stream-data callback that keeps every byte in order and holds its caller until released.
class HeldConsumer {
public:
    static void Callback(int, int, const char* data, int length, void* user) {
        auto* self = static_cast<HeldConsumer*>(user);
        std::unique_lock<std::mutex> lock(self->m_lock);
        self->m_bytes.append(data, static_cast<size_t>(length));
        self->m_calls += 1;
        self->m_changed.wait(lock, [self] { return self->m_released; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_released = true;
        }
        m_changed.notify_all();
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    std::string Bytes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bytes;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_bytes;
    int m_calls = 0;
    bool m_released = false;
};

// Picture colours of the clips.
inline bool IsRed(const playertest::CapturingSink::Picture& p) {
    return playertest::Near(p.At(160, 120), {255, 0, 0}, 40);
}
inline bool IsBlue(const playertest::CapturingSink::Picture& p) {
    return playertest::Near(p.At(160, 120), {0, 0, 255}, 40);
}

}  // namespace playbacke2e
