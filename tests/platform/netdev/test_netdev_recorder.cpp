// The recorder network library against the simulated recorder: login and its errors, file
// search, PTZ, the transparent serial channel and voice.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/netdev/NetDevSocket.h"
#include "tests/platform/netdev/NetDevTestSupport.h"
#include "tests/support/RefusingPort.h"

namespace netdev = sendral::netdev;

namespace {

// Every search range in these tests falls on this one day. The last two members stay zero, and the
// searches still find their files with them so.
NetDevTime Time(int hour, int minute, int second) {
    return NetDevTime{2024, 5, 1, hour, minute, second, 0, 0};
}

// Login answers with a handle above zero and reports its result code through the last argument.
// Logging out uses the handle up, so the second logout of the same login fails with a bad-handle
// error.
TEST_F(NetDevTest, LoginFillsDeviceInfo) {
    NetDevDeviceInfo info{};
    // Starts at a value that is neither success nor a login error, so the zero checked below must
    // have been written by the call.
    int error = -1;
    const long login = NetDev_Login("127.0.0.1", sim->Port(), "admin", "12345", &info, &error);
    ASSERT_GT(login, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(info.channelCount, 4);
    EXPECT_STREQ(info.serialNumber, "SIM-REC-0001");
    EXPECT_STREQ(info.model, "SIM-NVR-4");
    EXPECT_TRUE(NetDev_Logout(login));
    EXPECT_FALSE(NetDev_Logout(login));
    EXPECT_EQ(NetDev_GetLastError(), NETDEV_ERR_BAD_HANDLE);
    // The recorder notices the closed connection in its own time, so its count is polled instead
    // of read once.
    EXPECT_TRUE(sim->WaitUntil([&] { return sim->Connections() == 0; }));
}

// Runs one table of refusals through the same checks: a zero handle, the expected code both in the
// out argument and as the last error, and a closed connection.
TEST_F(NetDevTest, LoginErrorsReachTheCaller) {
    struct Case {
        const char* what;
        // Prepares the recorder before the login; nullptr means it needs no preparation.
        std::function<void(CSimRecorder&)> script;
        const char* user;
        const char* password;
        int expected;
    };
    const Case cases[] = {
        {"wrong password", nullptr, "admin", "54321", NETDEV_LOGIN_BAD_PASSWORD},
        {"unknown user", nullptr, "nobody", "12345", NETDEV_LOGIN_NO_USER},
        {"locked user", [](CSimRecorder& r) { r.LockUser("admin"); }, "admin", "12345",
         NETDEV_LOGIN_LOCKED},
        {"blocked client", [](CSimRecorder& r) { r.BlockClients(true); }, "admin", "12345",
         NETDEV_LOGIN_BLOCKED},
        {"already logged in", [](CSimRecorder& r) { r.RefuseNextLogin(NETDEV_LOGIN_ALREADY); },
         "admin", "12345", NETDEV_LOGIN_ALREADY},
        {"no answer in time",
         [](CSimRecorder& r) {
             // The login request goes unanswered, and the wait is cut to 100 ms so that the case
             // ends quickly with a timeout.
             r.SetSilent(netdev::kLogin, true);
             NetDev_SetConnectTime(100, 1);
         },
         "admin", "12345", NETDEV_LOGIN_TIMEOUT},
    };
    for (const Case& c : cases) {
        // Each case gets its own recorder, so a locked user or blocked client from one row cannot
        // decide the result of the next.
        auto recorder = MakeRecorder(FastOptions());
        ASSERT_TRUE(recorder);
        // Calling an empty std::function would throw, hence the test first.
        if (c.script)
            c.script(*recorder);
        // Zero is the success code, so a login that failed without reporting why would not pass
        // the comparison below.
        int error = 0;
        EXPECT_EQ(NetDev_Login("127.0.0.1", recorder->Port(), c.user, c.password, nullptr, &error),
                  0)
            << c.what;
        EXPECT_EQ(error, c.expected) << c.what;
        EXPECT_EQ(NetDev_GetLastError(), c.expected) << c.what;
        // The refused connection is closed on our side too.
        EXPECT_TRUE(recorder->WaitUntil([&] { return recorder->Connections() == 0; })) << c.what;
        // The connect time is set without a login or recorder, so the 100 ms of the timeout case
        // would otherwise stay in force for later logins.
        NetDev_SetConnectTime(AnswerWaitMs(), 1);
    }
}

// With room for one connection, the first login takes the place and the second is told the
// recorder is busy. Logging out must free the place again.
TEST_F(NetDevTest, LoginRefusedWhenTheRecorderIsFull) {
    CSimRecorder::Options options = FastOptions();
    options.maxConnections = 1;
    auto recorder = MakeRecorder(options);
    ASSERT_TRUE(recorder);
    const long first = LoginAdmin(*recorder);
    int error = 0;
    EXPECT_EQ(NetDev_Login("127.0.0.1", recorder->Port(), "admin", "12345", nullptr, &error), 0);
    EXPECT_EQ(error, NETDEV_LOGIN_BUSY);
    ASSERT_TRUE(NetDev_Logout(first));
    // The next login has to wait for this: while the recorder still counts the old connection, it
    // could answer busy again.
    EXPECT_TRUE(recorder->WaitUntil([&] { return recorder->Connections() == 0; }));
    EXPECT_GT(LoginAdmin(*recorder), 0);
}

TEST_F(NetDevTest, LoginToNoRecorderOrAForeignPeer) {
    // Nothing listens on a port held bound and never listening.
    const sendral::test::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    int error = 0;
    EXPECT_EQ(NetDev_Login("127.0.0.1", refusing.port(), "admin", "12345", nullptr, &error), 0);
    EXPECT_EQ(error, NETDEV_LOGIN_CONNECT);

    // A peer that answers with something else entirely.
    uint16_t port = 0;
    // Port 0 lets the system pick a free one, which comes back in port. The socket listens before
    // the thread starts, so a login that arrives ahead of accept waits in the queue.
    const int listener = netdev::ListenLoopback(0, &port);
    ASSERT_GE(listener, 0);
    std::thread peer([listener] {
        const int fd = accept(listener, nullptr, nullptr);
        const char reply[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        // The size less one leaves out the string's terminating zero.
        netdev::SendAll(fd, reply, sizeof reply - 1);
        char sink[256];
        // Reads until the library closes its end. Closing here with unread input could reset the
        // connection and lose the reply before the library has read it.
        while (recv(fd, sink, sizeof sink, 0) > 0) {
        }
        close(fd);
    });
    EXPECT_EQ(NetDev_Login("127.0.0.1", port, "admin", "12345", nullptr, &error), 0);
    EXPECT_EQ(error, NETDEV_LOGIN_PROTOCOL);
    // The join returns because the failed login closes its connection, which ends the peer's read
    // loop. The listener is closed afterwards, as the thread accepts on it.
    peer.join();
    close(listener);
}

TEST_F(NetDevTest, CallsFailBeforeInitAndAfterCleanup) {
    const long login = LoginAdmin(*sim);
    NetDev_Cleanup();
    // The handle was valid until the cleanup, yet the error is the missing initialisation and not
    // a bad handle.
    EXPECT_FALSE(NetDev_PtzControl(login, 0, 1, false, 4));
    EXPECT_EQ(NetDev_GetLastError(), NETDEV_ERR_NOT_INIT);
    int error = 0;
    EXPECT_EQ(NetDev_Login("127.0.0.1", sim->Port(), "admin", "12345", nullptr, &error), 0);
    EXPECT_EQ(error, NETDEV_ERR_NOT_INIT);
    // There was no logout: the cleanup itself closes the connections of logins still open.
    EXPECT_TRUE(sim->WaitUntil([&] { return sim->Connections() == 0; }));
}

// Type 0 returns normal and alarm recordings but no pictures, while 2 and 10 narrow the search to
// one kind. A file counts when it overlaps the range: rec_0001.mpg ends at second 2, so a range
// from 10:00:01 still finds it.
TEST_F(NetDevTest, FindFileSelectsByChannelTypeTimeAndName) {
    const long login = LoginAdmin(*sim);
    struct Case {
        const char* what;
        int channel, fileType;
        NetDevTime begin, end;
        const char* filter;
        int maxFiles;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"all recordings in time order",
         0,
         0,
         Time(9, 0, 0),
         Time(11, 0, 0),
         "",
         10,
         {"rec_0001.mpg", "alarm_0002.mpg", "rec_0003.mpg"}},
        {"alarm recordings", 0, 2, Time(9, 0, 0), Time(11, 0, 0), "", 10, {"alarm_0002.mpg"}},
        {"pictures", 0, 10, Time(9, 0, 0), Time(11, 0, 0), "", 10, {"pic_0004.jpg"}},
        {"overlapping the range only",
         0,
         0,
         Time(10, 0, 1),
         Time(10, 5, 0),
         "",
         10,
         {"rec_0001.mpg"}},
        {"name filter", 0, 0, Time(9, 0, 0), Time(11, 0, 0), "0003", 10, {"rec_0003.mpg"}},
        {"other channel", 1, 0, Time(9, 0, 0), Time(11, 0, 0), "", 10, {"rec_0101.mpg"}},
        {"nothing in range", 0, 0, Time(8, 0, 0), Time(9, 0, 0), "", 10, {}},
        {"cut to the room given",
         0,
         0,
         Time(9, 0, 0),
         Time(11, 0, 0),
         "",
         2,
         {"rec_0001.mpg", "alarm_0002.mpg"}},
    };
    for (const Case& c : cases) {
        NetDevFindCondition condition{};
        condition.channel = c.channel;
        condition.fileType = c.fileType;
        condition.begin = c.begin;
        condition.end = c.end;
        // The condition was zeroed and the last byte is never written, so the name stays
        // terminated. An empty filter matches every name, and "0003" matches inside rec_0003.mpg.
        std::strncpy(condition.fileName, c.filter, sizeof condition.fileName - 1);
        NetDevFileInfo files[10];
        int count = -1;
        // Finding nothing is a success with an empty list, and so is a list cut to maxFiles. No
        // row may ask for more than the 10 entries of the array.
        ASSERT_TRUE(NetDev_FindFile(login, &condition, files, c.maxFiles, &count, AnswerWaitMs()))
            << c.what;
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back(files[i].fileName);
        // Compares the order as well as the names.
        EXPECT_EQ(names, c.names) << c.what;
    }
    // The first file in full: size in kilobytes rounded up, times with the weekday filled
    // (2024-05-01 was a Wednesday) and no daylight-saving claim.
    NetDevFindCondition condition{0, 0, Time(9, 0, 0), Time(11, 0, 0), ""};
    NetDevFileInfo file{};
    int count = 0;
    ASSERT_TRUE(NetDev_FindFile(login, &condition, &file, 1, &count, AnswerWaitMs()));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(file.channel, 0);
    // Adding 1023 before the division rounds up: 2048 bytes give 2, 2049 bytes give 3.
    EXPECT_EQ(file.sizeKB, static_cast<int>((Clips().bytesA.size() + 1023) / 1024));
    EXPECT_EQ(file.begin.hour, 10);
    EXPECT_EQ(file.end.second, 2);
    EXPECT_EQ(file.begin.weekday, 3);
    // As in tm_isdst, a negative value means that it is not known whether daylight saving applies.
    EXPECT_EQ(file.begin.isDst, -1);
    // A channel the recorder does not have is refused.
    condition.channel = 9;
    // Unlike a search that finds nothing, this one fails.
    EXPECT_FALSE(NetDev_FindFile(login, &condition, &file, 1, &count, AnswerWaitMs()));
    EXPECT_EQ(NetDev_GetLastError(), NETDEV_ERR_REFUSED);
}

// The recorder keeps silent on file searches alone, so the PTZ command at the end shows that the
// timeout cost the search and not the connection.
TEST_F(NetDevTest, FindFileTimesOutAndTheLoginStaysUsable) {
    const long login = LoginAdmin(*sim);
    sim->SetSilent(netdev::kFindFile, true);
    NetDevFindCondition condition{0, 0, Time(9, 0, 0), Time(11, 0, 0), ""};
    NetDevFileInfo files[4];
    int count = 0;
    EXPECT_FALSE(NetDev_FindFile(login, &condition, files, 4, &count, 50));
    EXPECT_EQ(NetDev_GetLastError(), NETDEV_ERR_TIMEOUT);
    EXPECT_TRUE(NetDev_PtzControl(login, 0, 1, false, 4));
}

// The log must hold the accepted commands in the order sent. The bool arrives as 0 or 1 in the
// sixth column and the last argument of NetDev_PtzControl in the seventh: (2, 5, true, 4) becomes
// {2, 5, 0, 0, 0, 1, 4}. The refused command for channel 9 leaves no entry.
TEST_F(NetDevTest, PtzCommandsAreLoggedByTheRecorder) {
    const long login = LoginAdmin(*sim);
    EXPECT_TRUE(NetDev_PtzControl(login, 2, 5, false, 4));
    EXPECT_TRUE(NetDev_PtzControlEx(login, 0, 19, 7, 0, 0, false));
    EXPECT_TRUE(NetDev_PtzControl(login, 2, 5, true, 4));
    EXPECT_FALSE(NetDev_PtzControl(login, 9, 5, false, 4));  // no channel 9
    EXPECT_EQ(NetDev_GetLastError(), NETDEV_ERR_REFUSED);
    const std::vector<SimPtzCommand> expected = {
        {2, 5, 0, 0, 0, 0, 4},
        {0, 19, 7, 0, 0, 0, 0},
        {2, 5, 0, 0, 0, 1, 4},
    };
    EXPECT_EQ(sim->PtzLog(), expected);
}

TEST_F(NetDevTest, SerialChannelEchoesAndCarriesPushedBytes) {
    const long login = LoginAdmin(*sim);
    CCollector serial;
    // The zero byte and 0xFF show that the data is carried by length and not as text.
    const unsigned char bytes[] = {'h', 'e', 'l', 'l', 'o', 0x00, 0xFF};
    EXPECT_FALSE(NetDev_WriteSerial(login, 0, bytes, sizeof bytes));  // not open yet
    const NetDevSerialInfo settings{0, 9600, 8, 0, 1};
    ASSERT_TRUE(NetDev_OpenSerial(login, &settings, &CCollector::OnSerial, &serial));
    ASSERT_TRUE(NetDev_WriteSerial(login, 0, bytes, sizeof bytes));
    // Without the length the string would end at the zero byte, with 5 of the 7 bytes.
    const std::string sent(reinterpret_cast<const char*>(bytes), sizeof bytes);
    // Waiting for the echo before pushing fixes the order in which the two pieces arrive.
    EXPECT_TRUE(serial.WaitFor([&] { return serial.data == sent; }));
    sim->PushSerial(0, "from the device");
    EXPECT_TRUE(serial.WaitFor([&] { return serial.data == sent + "from the device"; }));
    EXPECT_FALSE(NetDev_WriteSerial(login, 1, bytes, sizeof bytes));  // the other port is closed
    ASSERT_TRUE(NetDev_CloseSerial(login, 0));
    EXPECT_FALSE(NetDev_WriteSerial(login, 0, bytes, sizeof bytes));

    const std::vector<SimSerialEvent> log = sim->SerialLog();
    // One open, one write, one close: the three refused writes never reached the recorder, and
    // pushed bytes are not logged.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].op, "open");
    EXPECT_EQ(log[0].baudRate, 9600);
    EXPECT_EQ(log[0].dataBits, 8);
    EXPECT_EQ(log[0].stopBits, 1);
    EXPECT_EQ(log[1].op, "write");
    EXPECT_EQ(log[1].data, sent);
    EXPECT_EQ(log[2].op, "close");
}

// Voice goes out in frames under a handle of its own, separate from the login. Once stopped, that
// handle accepts neither another stop nor more audio.
TEST_F(NetDevTest, VoiceIsEchoedAndLogged) {
    const long login = LoginAdmin(*sim);
    CCollector voice;
    const long handle = NetDev_StartVoice(login, &CCollector::OnVoice, &voice);
    ASSERT_GT(handle, 0);
    std::string sent;
    for (int frame = 0; frame < 3; ++frame) {
        // Each frame has its own content, so a lost or swapped one shows: frame 1 is the byte 0x01
        // followed by 39 bytes of 0x11.
        std::string audio(40, static_cast<char>(0x10 + frame));
        audio[0] = static_cast<char>(frame);
        ASSERT_TRUE(NetDev_SendVoice(handle, reinterpret_cast<const unsigned char*>(audio.data()),
                                     static_cast<long>(audio.size())));
        sent += audio;
    }
    // Waits for at least the sent length, so surplus bytes end the wait and then fail the exact
    // comparison.
    EXPECT_TRUE(voice.WaitFor([&] { return voice.data.size() >= sent.size(); }));
    voice.With([&] { EXPECT_EQ(voice.data, sent); });
    // The full echo is back by now, so the recorder must have received all three frames.
    EXPECT_EQ(sim->VoiceReceived(), sent);
    EXPECT_TRUE(NetDev_StopVoice(handle));
    EXPECT_FALSE(NetDev_StopVoice(handle));
    EXPECT_FALSE(NetDev_SendVoice(handle, reinterpret_cast<const unsigned char*>("x"), 1));
}

}  // namespace
