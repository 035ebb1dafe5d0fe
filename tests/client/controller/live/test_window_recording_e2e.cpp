// A live window's local recording while the SDK takes its time to open the file: the GUI thread
// goes on, the window says recording only once the file is open, and whatever the operator does
// meanwhile (a stop, a close, other video, a second press, the program's end) leaves no
// recording running that the window does not show.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "client/controller/live/LiveVideo.h"
#include "client/controller/settings/LocalSettings.h"
#include "sdk/core/bus/Clock.h"
#include "tests/client/controller/LiveFixture.h"
#include "tests/platform/players/RecordingCheck.h"

namespace {

using livewindow::Window;
using sendral::test::QtWaitUntil;

// Whether a thread of this process waits in the open of a named pipe for its reader. The
// kernel names the wait by its function: the pipe's own wait, or the open when a kernel's
// compiler folded that wait into it.
bool aThreadWaitsForAPipeReader() {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream wchan(task.path() / "wchan");
        std::string where;
        if (wchan >> where && (where == "wait_for_partner" || where == "fifo_open")) {
            return true;
        }
    }
    return false;
}

// Holds the SDK's live processor as a disk that does not answer would: a recording of `window`
// (by the SDK directly) into a named pipe, whose open waits until a reader comes. Every later
// request of the live windows (a recording's start or stop, a stream's stop) waits behind it.
// release() brings the reader; so does `due` once it holds (polled from the holder's thread),
// and the shared wait limit, which means that the test has failed (releasedByItself()).
class HeldOpen {
public:
    HeldOpen(HWND window, std::string pipe, std::function<bool()> due = nullptr)
        : m_window(window), m_pipe(std::move(pipe)) {
        m_made = ::mkfifo(m_pipe.c_str(), 0600) == 0;
        m_opener = std::thread(
            [this] { m_started = P_Client_StartLocalRecord(m_window, m_pipe.c_str()); });
        m_reader = std::thread([this, due = std::move(due)] {
            {
                std::unique_lock<std::mutex> lock(m_lock);
                const auto limit = std::chrono::steady_clock::now() + sendral::test::WaitLimit();
                bool brought = false;
                while (!(brought = m_releaseAsked || (due && due())) &&
                       std::chrono::steady_clock::now() < limit) {
                    m_changed.wait_for(lock, std::chrono::milliseconds(5));
                }
                m_byItself = !brought;
                m_released = true;
            }
            // Drains the pipe until the recording closes it.
            const int fd = ::open(m_pipe.c_str(), O_RDONLY);
            char bytes[65536];
            while (fd >= 0 && ::read(fd, bytes, sizeof bytes) > 0) {
            }
            if (fd >= 0) {
                ::close(fd);
            }
        });
    }
    ~HeldOpen() {
        release();
        P_Client_StopLocalRecord(m_window);  // the pipe's end: its reader stops
        m_reader.join();
        ::unlink(m_pipe.c_str());
    }
    // Waits until the open waits for its reader: the processor is held.
    bool held() const { return m_made && sendral::test::WaitUntil(aThreadWaitsForAPipeReader); }
    bool released() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_released;
    }
    bool releasedByItself() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_byItself;
    }
    // Brings the reader and waits for the held start's answer.
    void release() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_releaseAsked = true;
        }
        m_changed.notify_all();
        if (m_opener.joinable()) {
            m_opener.join();
        }
    }
    int started() const { return m_started; }

private:
    HWND m_window;
    std::string m_pipe;
    bool m_made = false;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_releaseAsked = false;
    bool m_released = false;
    bool m_byItself = false;
    std::atomic<int> m_started{1};
    std::thread m_opener;
    std::thread m_reader;
};

class WindowRecordingE2eTest : public LiveFixture {
protected:
    void SetUp() override {
        LiveFixture::SetUp();
        // The streams' pictures wait behind the held open as long as a loaded machine takes for
        // the steps beside it: their silence is the test's, never a lost server to reopen.
        Timeouts().mediaStallMs = 600000;
    }
    void TearDown() override {
        LiveFixture::TearDown();
        Timeouts() = SdkTimeouts{};
    }
    QString tempPath(const QString& name) const { return m_temp.path() + QLatin1Char('/') + name; }
    QStringList recordings() const {
        return QDir(tempPath(QStringLiteral("rec"))).entryList(QDir::Files);
    }
};

// What the operator does while the window's recording file opens, and what the window shows
// once every answer has come: the SDK records the window exactly when the window says so.
TEST_F(WindowRecordingE2eTest, WhatIsDoneWhileTheFileOpensLeavesTheWindowRight) {
    struct Row {
        const char* name;
        std::function<void(CClient*, HWND)> meanwhile;
        bool records;        // the window records once all has answered
        bool closed;         // the window plays nothing any more
        const char* ending;  // the file the window records ends so (its channel's maker)
        bool oneFile;        // no start but the window's own opened a file
    };
    const Row kRows[] = {
        {"nothing", [](CClient*, HWND) {}, true, false, ".mpg", true},
        {"a second press", [](CClient* c, HWND w) { c->onStartLocalRecord(w); }, true, false,
         ".mpg", true},
        {"a stop", [](CClient* c, HWND w) { c->onStopLocalRecord(w); }, false, false, nullptr,
         false},
        {"a stop and a start",
         [](CClient* c, HWND w) {
             c->onStopLocalRecord(w);
             c->onStartLocalRecord(w);
         },
         true, false, ".mpg", false},
        {"the window closed", [](CClient* c, HWND w) { c->onCloseVideo(w); }, false, true, nullptr,
         false},
        {"other video in the window",
         [](CClient* c, HWND w) { c->onOpenVideo(w, QStringLiteral("dav-1-1"), 1, 1, QString()); },
         false, false, nullptr, false},
    };
    CClient* client = loggedIn();
    int n = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        ++n;
        client->localSettings()->recordPath = tempPath(QStringLiteral("rec"));
        QDir(tempPath(QStringLiteral("rec"))).removeRecursively();
        m_boxes.clear();
        Window window(600 + 2 * n);
        Window holder(601 + 2 * n);
        ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
        ASSERT_TRUE(openAndPlay(client, holder, QStringLiteral("car-1-2")));
        // What a stop of a window that does not record answers.
        const int idle = P_Client_StopLocalRecord(window.handle);
        ASSERT_LT(idle, 0);
        {
            HeldOpen hold(holder.handle, tempPath(QStringLiteral("pipe")).toStdString());
            ASSERT_TRUE(hold.held());
            client->onStartLocalRecord(window.handle);
            row.meanwhile(client, window.handle);
            // Back on the GUI thread while the file is still to open: nothing says recording.
            EXPECT_FALSE(hold.released()) << "the GUI thread waited for the file";
            EXPECT_EQ(record(window)->recording, 0);
            hold.release();
            EXPECT_FALSE(hold.releasedByItself());
            EXPECT_EQ(hold.started(), 0);
            ASSERT_TRUE(recordingCallsDone());
            EXPECT_EQ(record(window)->recording, row.records ? 1 : 0);
            if (row.records) {
                const QString file = record(window)->recordFile;
                EXPECT_TRUE(file.endsWith(QLatin1String(row.ending))) << file.toStdString();
                EXPECT_TRUE(QtWaitUntil([&] {
                    return livewindow::FileBytes(file.toStdString()) >=
                           livewindow::kRecordedGroupBytes;
                })) << "the file the window shows is written";
                client->onStopLocalRecord(window.handle);
                ASSERT_TRUE(recordingCallsDone());
                EXPECT_TRUE(playertest::CheckRecording(file.toStdString()).opened);
                if (row.oneFile) {
                    EXPECT_EQ(recordings().size(), 1) << recordings().join(' ').toStdString();
                }
            }
            // Nothing records the window any more (whatever it plays now).
            if (!row.closed) {
                EXPECT_TRUE(window.More(2));
            }
            EXPECT_EQ(P_Client_StopLocalRecord(window.handle),
                      row.closed ? P_CLIENT_ERR_NOT_LIVE_WINDOW : idle);
            EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.value(0).text.toStdString();
        }
        client->onCloseVideo(window.handle);
        client->onCloseVideo(holder.handle);
        ASSERT_TRUE(recordingCallsDone());
    }
}

// The program ends while a window's recording file opens: the end waits for the open (as the
// SDK's end would) rather than the GUI thread for the file, and what was opened is closed.
TEST_F(WindowRecordingE2eTest, TheEndWhileAFileOpensClosesIt) {
    CClient* client = loggedIn();
    client->localSettings()->recordPath = tempPath(QStringLiteral("rec"));
    Window window(640);
    Window holder(641);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    ASSERT_TRUE(openAndPlay(client, holder, QStringLiteral("car-1-2")));
    HeldOpen hold(holder.handle, tempPath(QStringLiteral("pipe")).toStdString(),
                  [] { return CServerCalls::ending(); });
    ASSERT_TRUE(hold.held());
    client->onStartLocalRecord(window.handle);
    EXPECT_FALSE(hold.released());
    client->clearUp();
    EXPECT_FALSE(hold.releasedByItself()) << "the end waited on the file's open";
    for (const QString& name : recordings()) {
        const playertest::RecordingCheck check =
            playertest::CheckRecording(tempPath(QStringLiteral("rec/") + name).toStdString());
        EXPECT_TRUE(check.opened) << name.toStdString();
        EXPECT_EQ(check.damaged, 0) << name.toStdString();
    }
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.value(0).text.toStdString();
}

}  // namespace
