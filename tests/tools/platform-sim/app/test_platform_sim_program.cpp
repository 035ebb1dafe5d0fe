// The platform-sim program as the demo starts it: on free ports with its sample organisation
// and live video, logged in to through the exported functions, and stopped by SIGTERM.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/core/bus/Clock.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/include/Sendral.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/sdk/media/LiveWindowTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

extern char** environ;

namespace {

const int kWaitMs = sendral::test::WaitLimitMs();

// The program, started with its output on a pipe; killed and reaped when the test ends.
class SimProgram {
public:
    ~SimProgram() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) {
            close(m_out);
        }
    }

    bool Start(std::vector<std::string> args, const std::string& tempDir = "") {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        args.insert(args.begin(), PLATFORM_SIM_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (tempDir.empty() || std::string(*e).rfind("TMPDIR=", 0) != 0) {
                env.emplace_back(*e);
            }
        }
        if (!tempDir.empty()) {
            env.push_back("TMPDIR=" + tempDir);
        }
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        const int r =
            posix_spawn(&m_pid, PLATFORM_SIM_PROGRAM, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_out = fds[0];
        if (r != 0) {
            m_pid = -1;
        }
        return r == 0;
    }

    // The first line the program prints; empty when none came in time.
    std::string ReadLine(int timeoutMs) {
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos) {
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0 || read(m_out, &c, 1) != 1) {
                return "";
            }
            line += c;
        }
        return line;
    }

    // Sends SIGTERM and returns the exit status (-1 when it did not exit normally).
    int Terminate() {
        kill(m_pid, SIGTERM);
        return Wait();
    }
    // Waits for the program to end by itself; its exit status as above.
    int Wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// The user the program's start line names, with its CMS port; empty when the line is missing.
std::string ReadStartLine(SimProgram& sim, int* cmsPort) {
    const std::string line = sim.ReadLine(kWaitMs);
    int dmsPort = 0;
    char user[64] = {};
    if (sscanf(line.c_str(), "platform-sim: CMS on 127.0.0.1:%d, DMS on 127.0.0.1:%d, user %63s",
               cmsPort, &dmsPort, user) != 3 ||
        dmsPort <= 0) {
        return "";
    }
    return user;
}

// The texts (device ids) of the status messages of one type and parameter (any thread):
// grants (P_CLIENT_STATUS_GRANT, 0) or devices online (P_CLIENT_STATUS_DEVICE, 1).
struct StatusTexts {
    StatusTexts(int type, int param) : type(type), param(param) {}
    static void Callback(int type, int param, const char* text, int, int, const void*, void* user) {
        auto* self = static_cast<StatusTexts*>(user);
        if (type != self->type || param != self->param || !text) {
            return;
        }
        std::lock_guard<std::mutex> lock(self->lock);
        self->texts.insert(text);
        self->changed.notify_all();
    }
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> l(lock);
        return sendral::test::WaitOn(changed, l, [&] { return texts.size() >= count; });
    }
    bool WaitFor(const std::string& text) {
        std::unique_lock<std::mutex> l(lock);
        return sendral::test::WaitOn(changed, l, [&] { return texts.count(text) > 0; });
    }
    const int type;
    const int param;
    std::mutex lock;
    std::condition_variable changed;
    std::set<std::string> texts;
};

TEST(PlatformSimProgram, ServesALoginToTheSampleOrganisationAndStopsOnSigterm) {
    // The login writes its file-server list into the working folder.
    const sendral::test::TempFolder dir("platform-sim");
    ASSERT_TRUE(dir.Made());
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    Timings().grantIntervalMs = 50;

    SimProgram sim;
    ASSERT_TRUE(sim.Start({"--cms-port", "0", "--dms-port", "0", "--no-video"}));
    int cmsPort = 0;
    ASSERT_EQ(ReadStartLine(sim, &cmsPort), "admin");

    StatusTexts grants(P_CLIENT_STATUS_GRANT, 0);
    ASSERT_EQ(P_Client_Init(&StatusTexts::Callback, &grants), 0);
    ASSERT_EQ(P_Client_LoginServer("127.0.0.1", cmsPort, "admin", "admin", 0), 0);

    // Three departments of three recorders each, with 4 to 16 channels, alarm inputs and a
    // siren output, and a decoder each with 4 inputs and 6 outputs.
    int count = 0;
    ASSERT_EQ(P_Client_GetDeviceCount(&count), 0);
    ASSERT_EQ(count, 12);
    std::vector<OrvDevice_Info> list(static_cast<size_t>(count));
    ASSERT_EQ(P_Client_GetDeviceList(list.data(), &count), 0);
    std::vector<int> channels;
    int decoders = 0;
    for (const OrvDevice_Info& d : list) {
        if (std::strncmp(d.deviceId, "dec", 3) == 0) {
            ++decoders;
            EXPECT_EQ(d.channelCount, 10) << d.deviceId;
            EXPECT_EQ(d.alarmInCount, 0) << d.deviceId;
            continue;
        }
        channels.push_back(d.channelCount);
        EXPECT_EQ(d.alarmInCount, 2) << d.deviceId;
        EXPECT_EQ(d.alarmOutCount, 1) << d.deviceId;
    }
    EXPECT_EQ(*std::min_element(channels.begin(), channels.end()), 4);
    EXPECT_EQ(*std::max_element(channels.begin(), channels.end()), 16);
    EXPECT_EQ(decoders, 3);
    OrvChannel_Info channel{};
    const auto widest = std::find_if(list.begin(), list.end(),
                                     [](const OrvDevice_Info& d) { return d.channelCount == 16; });
    ASSERT_NE(widest, list.end());
    ASSERT_EQ(P_Client_GetChannelInfo(widest->channelIds[15], &channel), 0);
    EXPECT_EQ(channel.index, 15);

    // The organisation text holds the three departments and their decoders (TV walls).
    std::vector<char> org(static_cast<size_t>(P_Client_GetDevicesLen()) * 2 + 4096);
    ASSERT_GT(P_Client_GetDevices(org.data(), static_cast<int>(org.size())), 0);
    const std::string text(org.data());
    size_t departments = 0;
    for (size_t at = text.find("<Department"); at != std::string::npos;
         at = text.find("<Department", at + 1)) {
        ++departments;
    }
    EXPECT_EQ(departments, 3u);
    for (const char* id : {"\"dec1-1\"", "\"dec2-1\"", "\"dec3-1\""}) {
        EXPECT_NE(text.find(id), std::string::npos) << id;
    }

    // Every recorder is granted on the program's DMS.
    EXPECT_TRUE(grants.WaitFor(9));

    P_Client_ClearUp();
    EXPECT_EQ(sim.Terminate(), 0);
}

// An organisation of the operator's own, read from a file, with a user of their choosing; its
// recorders are the ones that drive.
TEST(PlatformSimProgram, ServesAnOrganisationFileToTheUserGiven) {
    const sendral::test::TempFolder dir("platform-sim");
    ASSERT_TRUE(dir.Made());
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    const std::string path = dir.File("depot.xml");
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<Organization grade=\"1\" id=\"1\" modifiedTime=\"1700000000\">"
        "<Department id=\"7\" name=\"Depot\" type=\"1\">"
        "<Device id=\"bus7\" title=\"Bus 7\" ip=\"127.0.0.1\" type=\"dvr\" model=\"m\""
        " desc=\"\" manufacturer=\"0\""
        " channel=\"2\" rights=\"9001:1,2\" port=\"34567\" user=\"admin\" password=\"\""
        " typeid=\"1\">"
        "<Channel id=\"bus7-1\" num=\"1\" title=\"front\" camera=\"1\" type=\"1\"/>"
        "<Channel id=\"bus7-2\" num=\"2\" title=\"rear\" camera=\"1\" type=\"1\"/>"
        "</Device></Department></Organization>",
        file);
    fclose(file);

    SimProgram missing;
    ASSERT_TRUE(missing.Start(
        {"--cms-port", "0", "--dms-port", "0", "--no-video", "--org", path + ".none"}));
    EXPECT_EQ(missing.Wait(), 1);

    SimProgram sim;
    ASSERT_TRUE(sim.Start({"--cms-port", "0", "--dms-port", "0", "--no-video", "--org", path,
                           "--user", "op", "--password", "pw", "--vehicles", "5"}));
    int cmsPort = 0;
    ASSERT_EQ(ReadStartLine(sim, &cmsPort), "op");
    // Five vehicles asked for, one recorder in the file: it drives.
    EXPECT_EQ(sim.ReadLine(kWaitMs), "platform-sim: moving vehicles: 1, the first bus7\n");
    ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
    EXPECT_EQ(P_Client_LoginServer("127.0.0.1", cmsPort, "admin", "admin", 0),
              P_CLIENT_ERR_NO_SUCH_USER);
    ASSERT_EQ(P_Client_LoginServer("127.0.0.1", cmsPort, "op", "pw", 0), 0);
    int count = 0;
    ASSERT_EQ(P_Client_GetDeviceCount(&count), 0);
    EXPECT_EQ(count, 1);
    OrvChannel_Info channel{};
    ASSERT_EQ(P_Client_GetChannelInfo("bus7-2", &channel), 0);
    EXPECT_EQ(channel.index, 1);
    EXPECT_STREQ(channel.deviceId, "bus7");
    P_Client_ClearUp();
    EXPECT_EQ(sim.Terminate(), 0);
}

namespace {

// The colour bars of the test pattern across a picture, a third of the way down.
bool ShowsBars(const playertest::CapturingSink::Picture& p) {
    for (int bar = 0; bar < 7; ++bar) {
        if (!playertest::Near(p.At((2 * bar + 1) * p.width / 14, p.height / 3 + p.height / 12),
                              playertest::kBars[bar])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The demo stops the program by its process id as soon as it has read the start line: a TERM
// sent at once still ends it normally, and the folder of the clip it generated goes with it.
TEST(PlatformSimProgram, SigtermRightAfterTheStartLineEndsItAndRemovesItsClipFolder) {
    const sendral::test::TempFolder dir{"platform_sim"};
    ASSERT_TRUE(dir.Made());
    SimProgram sim;
    ASSERT_TRUE(sim.Start({"--cms-port", "0", "--dms-port", "0", "--media-port", "0"}, dir.Path()));
    int cmsPort = 0;
    ASSERT_EQ(ReadStartLine(sim, &cmsPort), "admin");
    EXPECT_EQ(sim.Terminate(), 0);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_TRUE(left.empty()) << left.front();
}

// The demo's video: every camera of the sample organisation is handed a live address on the
// program's media server, which streams the test pattern it generated; two cameras of two
// recorders play through the exported functions at once.
TEST(PlatformSimProgram, StreamsTheTestPatternAsTheLiveVideoOfEveryCamera) {
    const sendral::test::TempFolder dir("platform-sim");
    ASSERT_TRUE(dir.Made());
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    Timings().grantIntervalMs = 50;

    SimProgram sim;
    ASSERT_TRUE(sim.Start({"--cms-port", "0", "--dms-port", "0", "--media-port", "0"}));
    int cmsPort = 0;
    ASSERT_EQ(ReadStartLine(sim, &cmsPort), "admin");
    int mediaPort = 0;
    ASSERT_EQ(sscanf(sim.ReadLine(kWaitMs).c_str(),
                     "platform-sim: media on 127.0.0.1:%d, live video on every camera", &mediaPort),
              1);
    EXPECT_GT(mediaPort, 0);

    StatusTexts online(P_CLIENT_STATUS_DEVICE, 1);
    ASSERT_EQ(P_Client_Init(&StatusTexts::Callback, &online), 0);
    ASSERT_EQ(P_Client_LoginServer("127.0.0.1", cmsPort, "admin", "admin", 0), 0);
    // The first camera of the first recorder and the sixteenth of the fourth.
    ASSERT_TRUE(online.WaitFor("dev1-1"));
    ASSERT_TRUE(online.WaitFor("dev2-1"));
    {
        livewindow::Window first(1), second(2);
        ASSERT_GT(livewindow::OpenLive("dev1-1-1", first.handle), P_CLIENT_LIVE_ID_BASE);
        ASSERT_GT(livewindow::OpenLive("dev2-1-16", second.handle), P_CLIENT_LIVE_ID_BASE);
        for (livewindow::Window* w : {&first, &second}) {
            ASSERT_TRUE(w->Until(ShowsBars)) << "window " << w->handle;
            EXPECT_EQ(w->sink.Last().width, 640);
            EXPECT_EQ(w->sink.Last().height, 480);
        }
        EXPECT_EQ(P_Client_StopRealPlay(first.handle, true), 0);
        EXPECT_EQ(P_Client_StopRealPlay(second.handle, true), 0);
    }
    P_Client_ClearUp();
    EXPECT_EQ(sim.Terminate(), 0);
}

}  // namespace
