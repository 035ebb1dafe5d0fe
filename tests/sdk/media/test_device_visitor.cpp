// Direct device access against an in-process fake of the recorder network library.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "common/xml/OrganizationTree.h"
#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/device/DHDeviceVisitor.h"
#include "sdk/media/device/DeviceSerialPost.h"
#include "sdk/media/device/DeviceVisitorLookup.h"
#include "sdk/media/device/DeviceVisitorMgr.h"
#include "tests/sdk/media/FakeDeviceNetTestSupport.h"
#include "tests/support/TimeZoneScope.h"

namespace {

using sendral::test::TimeZoneScope;

// Keeps whatever a stream delivers so that a test can compare it afterwards. OnDevProgress
// overrides nothing here: it is reached through PlayListener, which forwards playback progress to
// it.
struct Listener : IDevMonitorListener {
    std::vector<std::string> pieces;
    std::vector<int> events;
    std::vector<std::pair<int, int>> progress;
    int OnDevData(int, const char* data, int length) override {
        // Built from pointer and length, because stream bytes may contain zeros, and copied,
        // because the buffer belongs to the caller of the callback.
        pieces.emplace_back(data, static_cast<size_t>(length));
        return 0;
    }
    void OnDevProgress(int, int total, int done) { progress.emplace_back(total, done); }
    int OnDevEvent(int code) override {
        events.push_back(code);
        return 0;
    }
};
// The playback face of a Listener.
struct PlayListener : IDevPlaybackListener {
    // Borrowed, so the Listener has to outlive this object. The two interfaces declare
    // OnDevEvent(int) with different return types, int and void, so one class could not override
    // both.
    Listener* to;
    explicit PlayListener(Listener* l) : to(l) {}
    int OnDevData(int h, const char* d, int n) override { return to->OnDevData(h, d, n); }
    void OnDevProgress(int h, int t, int d) override { to->OnDevProgress(h, t, d); }
    void OnDevEvent(int code) override { to->events.push_back(code); }
};

// Byte i is (i * 131 + seed) mod 256. With seed 7 the text starts 7, 138, 13. As 131 is odd, the
// pattern repeats only after 256 bytes, so a piece cut or joined at the wrong place shows up in a
// comparison.
std::string Bytes(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed)) & 0xff);
    }
    return s;
}

class DeviceVisitorTest : public ::testing::Test {
protected:
    void SetUp() override { mgr.StartLibrary(); }
    // Logs in and hands the caller a reference that it must release. The table of the manager
    // keeps a reference of its own.
    CDHDeviceVisitor* LoginDevice(const char* id) {
        // Starts at a value other than success, so the check below fails if Login leaves the
        // result unwritten.
        int code = -7;
        CDeviceVisitor* v = mgr.Login(0, id, "10.0.0.5", 34567, "admin", "pw", &code);
        EXPECT_EQ(code, 0);
        return static_cast<CDHDeviceVisitor*>(v);
    }
    // Declared before the manager, so the fake library exists before the manager is built and
    // until after it is destroyed.
    FakeDeviceNet net;
    CDeviceVisitorMgr mgr;
};

TEST_F(DeviceVisitorTest, StartsTheLibraryWithThreeSecondsAndOneAttempt) {
    EXPECT_EQ(net.Count("SetConnectTime 3000 1"), 1);
    mgr.Cleanup();
    EXPECT_EQ(net.Count("Cleanup"), 1);
}

TEST_F(DeviceVisitorTest, OneLoginPerDeviceSharedWithReferenceCounts) {
    // A first argument of 1 asks for a lookup without a login. The table is still empty, so the
    // answer is null although full credentials are given.
    EXPECT_EQ(mgr.Login(1, "dev-A", "10.0.0.5", 34567, "admin", "pw", nullptr), nullptr);
    EXPECT_EQ(net.logins, 0) << "onlyFind must not contact the recorder";

    CDeviceVisitor* first = LoginDevice("dev-A");
    ASSERT_NE(first, nullptr);
    // The device id alone decides: the different address, port and credentials are ignored because
    // a visitor for dev-A exists already.
    CDeviceVisitor* second = mgr.Login(0, "dev-A", "other", 1, "x", "y", nullptr);
    CDeviceVisitor* found = mgr.Find("dev-A");
    // A pure lookup needs no address or credentials, so nulls are accepted here.
    CDeviceVisitor* onlyFind = mgr.Login(1, "dev-A", nullptr, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(found, first);
    EXPECT_EQ(onlyFind, first);
    EXPECT_EQ(net.logins, 1);
    EXPECT_EQ(net.Count("Login admin@10.0.0.5:34567"), 1);
    EXPECT_EQ(first->GetRefCount(), 5);  // the table's and four callers'
    EXPECT_STREQ(first->DeviceId(), "dev-A");

    // Release returns the references that are left: 5 becomes 4 here, then 3 and 2, and the last
    // caller leaves 1, the one of the table.
    EXPECT_EQ(first->Release(), 4);
    second->Release();
    found->Release();
    EXPECT_EQ(onlyFind->Release(), 1);
    EXPECT_EQ(net.Count("Logout"), 0);
    // Takes the count from 1 to 0, which logs out and ends the visitor, so the four pointers above
    // must not be used after this line.
    EXPECT_EQ(mgr.Remove("dev-A"), 0);
    EXPECT_EQ(net.Count("Logout"), 1) << "the table's reference was the last one";
    EXPECT_EQ(mgr.Remove("dev-A"), -1);
    EXPECT_EQ(mgr.Find("dev-A"), nullptr);
}

TEST_F(DeviceVisitorTest, LoginErrorsMapToResults) {
    // Each row holds the library's error and the result expected for it. The errors 8, 10 and
    // -10004 share the result 1.
    const int table[][2] = {{1, 5}, {2, 4}, {3, 3}, {4, 6},  {5, 7},     {6, 8},
                            {7, 9}, {8, 1}, {9, 2}, {10, 1}, {-10004, 1}};
    for (const auto& row : table) {
        net.loginError = row[0];
        // Reset in each pass, because a result left over from the row before could hide a login
        // that writes nothing.
        int code = 0;
        EXPECT_EQ(mgr.Login(0, "dev-E", "10.0.0.5", 34567, "admin", "pw", &code), nullptr);
        EXPECT_EQ(code, row[1]) << "vendor error " << row[0];
    }
    // A failed login leaves no entry behind. That is also why one device id can serve all the
    // rows: each attempt starts afresh.
    EXPECT_EQ(mgr.Size(), 0u);
}

TEST_F(DeviceVisitorTest, ASlowLoginDoesNotHoldBackOtherDevicesAndIsShared) {
    // The first promise tells the test that the slow login is inside the library, and the second
    // lets that login go on.
    std::promise<void> entered, release;
    std::shared_future<void> gate = release.get_future().share();
    // The hook runs for each login on whichever thread makes it. The exchange gives 1 to the first
    // caller and 0 to later ones, so just one login blocks.
    std::atomic<int> slow{1};
    net.duringLogin = [&] {
        if (slow.exchange(0)) {
            entered.set_value();
            gate.wait();
        }
    };
    auto slowLogin = std::async(std::launch::async, [&] {
        return mgr.Login(0, "dev-slow", "10.0.0.5", 34567, "admin", "pw", nullptr);
    });
    // Needed before the next login: if dev-fast reached the hook first, it would block this very
    // thread, and the gate below would never be opened.
    entered.get_future().wait();
    // While the first login runs: another device logs in, and a lookup answers.
    CDeviceVisitor* other = LoginDevice("dev-fast");
    ASSERT_NE(other, nullptr);
    // A lookup does not wait for a login in progress. It answers null because the visitor enters
    // the table once its login has succeeded.
    EXPECT_EQ(mgr.Find("dev-slow"), nullptr);
    // This call may run before or after the gate opens. It then either joins the pending login or
    // finds the finished visitor, and the result must be the same.
    auto joiner = std::async(std::launch::async, [&] {
        return mgr.Login(0, "dev-slow", "10.0.0.5", 34567, "admin", "pw", nullptr);
    });
    release.set_value();
    CDeviceVisitor* a = slowLogin.get();
    CDeviceVisitor* b = joiner.get();
    EXPECT_EQ(a, b);
    // One for dev-slow and one for dev-fast; a second login by the joiner would make it three.
    EXPECT_EQ(net.logins, 2) << "one login per device";
    // Both names point to one visitor, but each call took its own reference, so both have to be
    // released.
    a->Release();
    b->Release();
    other->Release();
}

// The connection drops while the login is still on its way into the table: the login fails
// and logs out instead of leaving a dead visitor in the table; the next login succeeds.
TEST_F(DeviceVisitorTest, LoginThatDropsBeforeEnteringTheTableFails) {
    // The disconnect arrives while the login call is still running, so no visitor in the table
    // carries this handle yet. The manager has to remember it and check it before the new visitor
    // is entered.
    net.duringLogin = [this] {
        net.Disconnect(net.nextHandle + 1);  // the handle this login is about to get
    };
    int code = 0;
    EXPECT_EQ(mgr.Login(0, "dev-drop", "10.0.0.5", 34567, "admin", "pw", &code), nullptr);
    // Taken away before the second login, which would otherwise be dropped in the same way.
    net.duringLogin = nullptr;
    EXPECT_EQ(code, kDevFailed);
    EXPECT_EQ(mgr.Size(), 0u);
    // The library had granted the login, so its handle must be given back although the visitor
    // never reached the table.
    EXPECT_EQ(net.Count("Logout"), 1);
    // A disconnect that matches nothing while no login runs is forgotten.
    net.Disconnect(net.nextHandle + 1);
    // This login receives the very handle named in the disconnect just above. It would fail if
    // that disconnect had been remembered.
    CDeviceVisitor* v = LoginDevice("dev-drop");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(mgr.Size(), 1u);
    v->Release();
}

// Every stream kind: a second open of the same channel is refused until the first is stopped;
// channels outside 0..31 fail.
TEST_F(DeviceVisitorTest, ChannelFlagsPerStreamKind) {
    CDHDeviceVisitor* v = LoginDevice("dev-C");
    Listener live;
    PlayListener play(&live);
    // Shared by the opens of the "name" row, which write a new key into it before each call.
    RecordFileEntry entry{};
    // One way of opening a stream, given as functions so that the same steps run for each kind.
    // The three playback kinds share one busy code and one flag, while live streams have their
    // own.
    struct Kind {
        const char* name;
        int busy;
        std::function<int(int channel, int* handle)> open;
        std::function<int(int handle)> stop;
        std::function<int(int channel)> flag;
    };
    const Kind kinds[] = {
        {"live", kDevLiveBusy, [&](int ch, int* h) { return v->RealPlay(ch, 0, &live, h); },
         [&](int h) { return v->StopRealPlay(h); }, [&](int ch) { return v->LiveFlag(ch); }},
        {"time", kDevPlayBusy,
         [&](int ch, int* h) { return v->PlayBackByTime(ch, 1000, 2000, &play, h); },
         [&](int h) { return v->StopPlayBack(h); }, [&](int ch) { return v->PlaybackFlag(ch); }},
        {"name", kDevPlayBusy,
         [&](int ch, int* h) {
             // PlayBackByName has no channel parameter, so the channel travels inside the key, and
             // the range check has to act on the number read from there.
             FormatDeviceFileKey(entry.fileName, ch, 10, "f.h264", 1000, 2000);
             return v->PlayBackByName(entry, &play, h);
         },
         [&](int h) { return v->StopPlayBack(h); }, [&](int ch) { return v->PlaybackFlag(ch); }},
        {"download", kDevPlayBusy,
         [&](int ch, int* h) {
             return v->DownloadByName(ch, 1000, 2000, 10, "f.h264", "/tmp/x", &play, h);
         },
         [&](int h) { return v->StopDownload(h); }, [&](int ch) { return v->PlaybackFlag(ch); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        int h1 = 0, h2 = 0;
        ASSERT_EQ(k.open(3, &h1), 0);
        EXPECT_GT(h1, 0);
        EXPECT_EQ(k.flag(3), 1);
        // Channel 3 is taken, so this open is refused with the busy code of its kind. The handle
        // kept in h2 comes from the next open, on channel 4.
        EXPECT_EQ(k.open(3, &h2), k.busy);
        EXPECT_EQ(k.open(4, &h2), 0) << "other channels are free";
        EXPECT_EQ(k.stop(h1), 0);
        EXPECT_EQ(k.flag(3), 0);
        // The first stop removed the handle from the visitor's table, so stopping it again is
        // answered as unknown.
        EXPECT_EQ(k.stop(h1), kDevNotInTable);
        // Opening the channel once more shows that the stop has really freed it and not just
        // changed what the flag reports.
        EXPECT_EQ(k.open(3, &h1), 0);
        EXPECT_EQ(k.stop(h1), 0);
        EXPECT_EQ(k.stop(h2), 0);
        // 32 is the first number past the valid range, 40 lies further out, and -1 is below it.
        for (int bad : {32, 40, -1}) {
            EXPECT_EQ(k.open(bad, &h1), kDevFailed) << bad;
        }
    }
    // A refused open frees its record and leaves the channel free.
    net.openOk = false;
    int h = 0;
    EXPECT_EQ(v->RealPlay(5, 0, &live, &h), kDevFailed);
    EXPECT_EQ(v->PlayBackByTime(5, 0, 1, &play, &h), kDevFailed);
    // Adds both flags so that one comparison covers them: the sum is 0 when neither the live nor
    // the playback open left its mark.
    EXPECT_EQ(v->LiveFlag(5) + v->PlaybackFlag(5), 0);
    // Stopping an unknown handle still asks the library to stop it.
    EXPECT_EQ(v->StopPlayBack(9999), kDevNotInTable);
    EXPECT_EQ(net.Count("StopPlay 9999"), 1);
    v->Release();
}

TEST_F(DeviceVisitorTest, FoundFilesBecomeEntriesWhoseKeysPlayTheSameFile) {
    // In a POSIX zone string the number counts hours west of UTC, so the minus sign means east.
    TimeZoneScope zone("UTC-3");  // three hours east of UTC, no daylight time
    CDHDeviceVisitor* v = LoginDevice("dev-F");
    // 2024-05-01 10:00:00 .. 10:00:02 recorder time = 07:00:00 UTC = 1714546800.
    NetDevFileInfo file{};
    file.channel = 2;
    file.sizeKB = 345;
    strcpy(file.fileName, "/mnt/sd/rec_0001.h264");
    file.begin = NetDevTime{2024, 5, 1, 10, 0, 0, 3, 0};
    file.end = NetDevTime{2024, 5, 1, 10, 0, 2, 3, 0};
    net.files = {file, file, file};  // reports three; the caller has room for two

    // Room for exactly two entries, one fewer than the recorder reports, so a search that ignored
    // the capacity would write past the array.
    RecordFileEntry entries[2] = {};
    int count = -1;
    ASSERT_EQ(v->FindFile(2, 11, 1714546000, 1714550000, "rec", entries, 2, &count), 0);
    EXPECT_EQ(count, 2);
    // The search type is passed to the recorder reduced by ten: 11 becomes 1.
    EXPECT_EQ(net.lastCondition.fileType, 1);
    // 1714546000 is 800 seconds before 07:00:00 UTC, thus 06:46:40, and three hours further east
    // the recorder's clock shows 09:46:40.
    EXPECT_EQ(net.lastCondition.begin.hour, 9);  // 06:46:40 UTC in UTC+3
    EXPECT_EQ(net.lastCondition.begin.minute, 46);
    EXPECT_STREQ(net.lastCondition.fileName, "rec");
    const RecordFileEntry& e = entries[0];
    // The entry takes its channel from the file found, while the kind below is the type that the
    // caller searched for, not the reduced one.
    EXPECT_EQ(e.source, 2);
    EXPECT_EQ(e.kind2, 11);
    // The recorder reports local time, so 10:00:00 has to be taken back by three hours before it
    // is stored as UTC seconds.
    EXPECT_EQ(e.start, 1714546800u);
    EXPECT_EQ(e.end, 1714546802u);
    EXPECT_EQ(e.sizeKb, 345u);
    // The key is channel, size, name, begin and end joined by '#'. It holds all that
    // PlayBackByName needs to describe the file to the recorder again.
    EXPECT_STREQ(e.fileName, "2#345#/mnt/sd/rec_0001.h264#1714546800#1714546802");
    EXPECT_EQ(e.word2, 0);
    EXPECT_EQ(e.pass1, 0);

    int handle = 0;
    Listener l;
    PlayListener play(&l);
    ASSERT_EQ(v->PlayBackByName(e, &play, &handle), 0);
    const FakeStream s = net.streams.at(handle);
    EXPECT_EQ(s.file.channel, 2);
    EXPECT_EQ(s.file.sizeKB, 345);
    EXPECT_STREQ(s.file.fileName, "/mnt/sd/rec_0001.h264");
    // The way back: 1714546800 in the key is 07:00:00 UTC and must become hour 10 again, as the
    // recorder knows its files by local time.
    EXPECT_EQ(s.file.begin.hour, 10);
    EXPECT_EQ(s.file.end.second, 2);
    EXPECT_EQ(v->PlaybackFlag(2), 1);
    EXPECT_EQ(v->StopPlayBack(handle), 0);
    v->Release();
}

// A recorder file name that fills its whole 108-byte field without a terminator is read within
// that field: the key carries its first 107 bytes and plays that name.
TEST_F(DeviceVisitorTest, FullLengthRecorderFileNameStaysWithinItsField) {
    TimeZoneScope zone("UTC0");
    CDHDeviceVisitor* v = LoginDevice("dev-N");
    NetDevFileInfo file{};
    file.channel = 1;
    file.sizeKB = 7;
    // Writes the whole field, so there is no terminator, and a read without a limit would run on
    // into the members behind it.
    memset(file.fileName, 'n', sizeof file.fileName);
    file.begin = NetDevTime{2024, 1, 2, 3, 4, 5, 2, 0};
    file.end = NetDevTime{2024, 1, 2, 3, 4, 6, 2, 0};
    net.files = {file};
    RecordFileEntry entries[1] = {};
    int count = 0;
    ASSERT_EQ(v->FindFile(1, 10, 1704164000, 1704165000, "", entries, 1, &count), 0);
    ASSERT_EQ(count, 1);
    // One byte less than the field of 108, because the name needs a terminator when it is handed
    // back to the library.
    const std::string name(107, 'n');
    // The key has 4 + 107 + 22 = 133 characters, so the entry's field must hold at least 134 bytes
    // with the terminator.
    EXPECT_STREQ(entries[0].fileName, ("1#7#" + name + "#1704164645#1704164646").c_str());
    Listener l;
    PlayListener play(&l);
    int handle = 0;
    ASSERT_EQ(v->PlayBackByName(entries[0], &play, &handle), 0);
    // Constructing the string stops at the first zero byte, so equality also shows that the field
    // handed to the library is terminated after 107 characters.
    EXPECT_EQ(std::string(net.streams.at(handle).file.fileName), name);
    EXPECT_EQ(v->StopPlayBack(handle), 0);
    v->Release();
}

TEST_F(DeviceVisitorTest, SearchAndKeyFailures) {
    CDHDeviceVisitor* v = LoginDevice("dev-S");
    RecordFileEntry entries[4] = {};
    int count = 0;
    // Valid types are 10 to 14 and 20 to 24. The list has the neighbours 9, 15, 19 and 25, a value
    // inside the gap, and some further out.
    for (int type : {9, 15, 17, 19, 25, 30, 0, -1}) {
        EXPECT_EQ(v->FindFile(0, type, 0, 100, "", entries, 4, &count), kDevFailed) << type;
    }
    // The type is checked before the library is called, so none of these searches reaches the
    // recorder.
    EXPECT_EQ(net.findCalls, 0);
    // The ends of both valid ranges with the type the recorder should see, in each case ten less.
    const int types[][2] = {{10, 0}, {14, 4}, {20, 10}, {24, 14}};
    for (const auto& row : types) {
        ASSERT_EQ(v->FindFile(0, row[0], 0, 100, "", entries, 4, &count), 0);
        EXPECT_EQ(net.lastCondition.fileType, row[1]);
    }
    net.findOk = false;
    // A timeout keeps its own result, whereas the refusal below is reported as the general
    // failure.
    net.lastError = NETDEV_ERR_TIMEOUT;
    EXPECT_EQ(v->FindFile(0, 10, 0, 100, "", entries, 4, &count), kDevTimeout);
    net.lastError = NETDEV_ERR_REFUSED;
    EXPECT_EQ(v->FindFile(0, 10, 0, 100, "", entries, 4, &count), kDevFailed);

    // One character too many: the recorder's field has 108 bytes and needs one of them for the
    // terminator.
    const std::string longName(108, 'n');
    // Each key breaks a single rule. The numbers that are too long have 11 digits.
    const std::string keys[] = {
        "1#2#name#3",                // no fourth separator
        "12345678901#2#name#3#4",    // channel longer than 10
        "1#2#" + longName + "#3#4",  // file name longer than the recorder's field
        "1#2#name#12345678901#4",    // begin longer than 10
    };
    Listener l;
    PlayListener play(&l);
    for (const std::string& key : keys) {
        RecordFileEntry e{};
        // Copies at most one byte less than the field, and the entry was zeroed, so the key stays
        // terminated.
        strncpy(e.fileName, key.c_str(), sizeof(e.fileName) - 1);
        int handle = 0;
        EXPECT_EQ(v->PlayBackByName(e, &play, &handle), kDevFailed) << key;
    }
    // All the bad keys were refused while they were being parsed, before a stream was asked of the
    // library.
    EXPECT_EQ(net.Count("Open"), 0);
    v->Release();
}

// A kept header goes before every piece; pieces never exceed the header buffer.
TEST_F(DeviceVisitorTest, HeaderRuleSplitsPacketsBehindTheKeptHeader) {
    CDHDeviceVisitor* v = LoginDevice("dev-H");
    const std::string header = Bytes(100, 7);
    const std::string packet = Bytes(20000, 11);
    // Live and playback streams must follow the same header rule, so the same packets are sent to
    // both.
    for (const char* kind : {"live", "playback"}) {
        SCOPED_TRACE(kind);
        Listener l;
        PlayListener play(&l);
        int handle = 0;
        const bool live = std::string(kind) == "live";
        ASSERT_EQ(
            live ? v->RealPlay(1, 0, &l, &handle) : v->PlayBackByTime(1, 0, 10, &play, &handle), 0);
        // The second argument tells a header (1) from stream data (0). Without a kept header the
        // data reaches the listener unchanged.
        EXPECT_EQ(net.EmitData(handle, 0, "plain"), 1);
        // A header is stored and not delivered, which the callback reports with -1.
        EXPECT_EQ(net.EmitData(handle, 1, Bytes(50, 1)), -1);
        EXPECT_EQ(net.EmitData(handle, 1, header), -1) << "a later header replaces the kept one";
        EXPECT_EQ(net.EmitData(handle, 0, packet), 1);
        // A header with no room behind it is refused; the kept one stays.
        EXPECT_EQ(net.EmitData(handle, 1, Bytes(10240, 3)), -1);
        EXPECT_EQ(net.EmitData(handle, 1, Bytes(20000, 3)), -1);
        EXPECT_EQ(net.EmitData(handle, 0, "tail"), 1);
        // "plain", two pieces of the packet, and "tail". None of the four header packets reached
        // the listener.
        ASSERT_EQ(l.pieces.size(), 4u);
        EXPECT_EQ(l.pieces[0], "plain");
        // A piece holds at most 10240 bytes. Behind a header of 100 there is room for 10140, so
        // 20000 bytes leave 9860 for the second piece, which is 9960 bytes long with its header.
        EXPECT_EQ(l.pieces[1].size(), 10240u);
        EXPECT_EQ(l.pieces[2].size(), 9960u);
        EXPECT_EQ(l.pieces[1], header + packet.substr(0, 10140));
        EXPECT_EQ(l.pieces[2], header + packet.substr(10140));
        // Still the header of 100 bytes, which shows that the two refused ones did not damage or
        // replace it.
        EXPECT_EQ(l.pieces[3], header + "tail");
        EXPECT_EQ(live ? v->StopRealPlay(handle) : v->StopPlayBack(handle), 0);
    }
    v->Release();
}

// The largest header that is kept leaves one stream byte per piece.
TEST_F(DeviceVisitorTest, HeaderOf10239BytesIsKeptWithOneByteBehindIt) {
    CDHDeviceVisitor* v = LoginDevice("dev-H2");
    Listener l;
    int handle = 0;
    ASSERT_EQ(v->RealPlay(0, 0, &l, &handle), 0);
    // One less than the buffer of 10240 bytes. A header of the full size would leave no room, and
    // splitting a packet behind it could not advance.
    const std::string header = Bytes(10239, 5);
    EXPECT_EQ(net.EmitData(handle, 1, header), -1);
    EXPECT_EQ(net.EmitData(handle, 0, "xyz"), 1);
    // Three stream bytes at one per piece give three deliveries, each of them 10240 bytes long.
    ASSERT_EQ(l.pieces.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l.pieces[i], header + "xyz"[i]) << "piece " << i;
    }
    EXPECT_EQ(v->StopRealPlay(handle), 0);
    v->Release();
}

// A stop on another thread waits for the delivery that is running: the record is freed only
// after the listener has returned.
TEST_F(DeviceVisitorTest, StopPlayBackWaitsForARunningDelivery) {
    CDHDeviceVisitor* v = LoginDevice("dev-W");
    struct Blocking : IDevPlaybackListener {
        // A promise can be set once, so just one delivery may reach this listener. The header sent
        // first is kept by the visitor and does not count as one.
        std::promise<void> entered;
        std::shared_future<void> gate;
        // Set as the last step before the callback returns. The stopping thread reads it after its
        // stop has finished, which shows which of the two ended first.
        std::atomic<bool> returned{false};
        int OnDevData(int, const char*, int) override {
            entered.set_value();
            gate.wait();
            returned = true;
            return 0;
        }
        void OnDevProgress(int, int, int) override {}
        void OnDevEvent(int) override {}
    } listener;
    std::promise<void> release;
    listener.gate = release.get_future().share();
    int handle = 0;
    ASSERT_EQ(v->PlayBackByTime(0, 0, 10, &listener, &handle), 0);
    net.EmitData(handle, 1, "head");  // a kept header: the delivery uses the record's buffer
    auto delivery = std::async(std::launch::async, [&] { return net.EmitData(handle, 0, "x"); });
    // The stop must begin while the delivery is inside the listener, or there would be nothing to
    // wait for.
    listener.entered.get_future().wait();
    auto stop = std::async(std::launch::async, [&] {
        const int result = v->StopPlayBack(handle);
        // Read after StopPlayBack has returned, so the value tells whether the listener was done
        // by then.
        return std::make_pair(result, listener.returned.load());
    });
    // Waits until the stop has reached the library. If the gate opened earlier, the delivery could
    // end before the stop began, and the test would pass without any waiting.
    while (net.Count("StopPlay " + std::to_string(handle)) == 0) {
        std::this_thread::yield();
    }
    release.set_value();
    EXPECT_EQ(delivery.get(), 1);
    const std::pair<int, bool> stopped = stop.get();
    EXPECT_EQ(stopped.first, 0);
    EXPECT_TRUE(stopped.second) << "the stop returned while the delivery still ran";
    EXPECT_EQ(v->PlaybackFlag(0), 0);
    v->Release();
}

// Cleanup lets go of the table's references only: a visitor that a session still holds stays
// usable until that session releases it, and its last release logs it out.
TEST_F(DeviceVisitorTest, CleanupKeepsVisitorsThatSessionsStillHold) {
    CDHDeviceVisitor* held = LoginDevice("dev-held");
    CDHDeviceVisitor* idle = LoginDevice("dev-idle");
    // From here on only the table holds this visitor, so Cleanup drops its last reference.
    idle->Release();
    Listener l;
    int handle = 0;
    ASSERT_EQ(held->RealPlay(2, 0, &l, &handle), 0);
    EXPECT_EQ(mgr.Cleanup(), 0);
    EXPECT_EQ(mgr.Size(), 0u);
    EXPECT_EQ(net.Count("Logout"), 1) << "only the visitor nobody held";
    // The reference taken by the login above; the one of the table went with Cleanup.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->IsLoggedIn(), 1);
    // The stream was opened before Cleanup and must still deliver through the visitor that has
    // left the table.
    EXPECT_EQ(net.EmitData(handle, 0, "late"), 1);
    EXPECT_EQ(l.pieces.back(), "late");
    EXPECT_EQ(held->StopRealPlay(handle), 0);
    // The count reaches 0, which logs the visitor out and ends it, so the pointer must not be used
    // any more.
    EXPECT_EQ(held->Release(), 0);
    EXPECT_EQ(net.Count("Logout"), 2);
}

TEST_F(DeviceVisitorTest, ProgressReachesTheListenerAndKeepsTheTotal) {
    CDHDeviceVisitor* v = LoginDevice("dev-P");
    Listener l;
    PlayListener play(&l);
    int handle = 0;
    ASSERT_EQ(v->DownloadByName(0, 0, 10, 99, "a.h264", "/tmp/a", &play, &handle), 0);
    EXPECT_EQ(net.streams.at(handle).file.sizeKB, 99);
    net.EmitPosition(handle, 120, 60);
    // A position of -1 is passed on as it is, next to the unchanged total, and is not clipped to
    // 0.
    net.EmitPosition(handle, 120, -1);
    ASSERT_EQ(l.progress.size(), 2u);
    EXPECT_EQ(l.progress[0], std::make_pair(120, 60));
    EXPECT_EQ(l.progress[1], std::make_pair(120, -1));
    EXPECT_EQ(v->StopDownload(handle), 0);
    v->Release();
}

// A playback stopped by its own listener during a delivery is freed after that delivery.
TEST_F(DeviceVisitorTest, StopFromInsideTheDataCallback) {
    CDHDeviceVisitor* v = LoginDevice("dev-D");
    struct Stopper : IDevPlaybackListener {
        CDHDeviceVisitor* v = nullptr;
        int handle = 0;
        // Holds a value that no check below accepts, so a callback that did not run is noticed.
        int stopResult = 99;
        int OnDevData(int, const char*, int) override {
            // Runs on the thread that delivers the data. Waiting here for the delivery to end, as
            // a stop from another thread does, would block for good, so the stop returns first and
            // the record is freed later.
            stopResult = v->StopPlayBack(handle);
            return 0;
        }
        void OnDevProgress(int, int, int) override {}
        void OnDevEvent(int) override {}
    } stopper;
    stopper.v = v;
    ASSERT_EQ(v->PlayBackByTime(0, 0, 10, &stopper, &stopper.handle), 0);
    const long handle = stopper.handle;
    // A copy, so the callback and its user pointer remain readable here whatever the stop does to
    // the entry in the fake.
    FakeStream s = net.streams.at(handle);
    // The delivery still ends normally with 1, which requires that its record was not freed
    // underneath it.
    EXPECT_EQ(s.onData(handle, 0, reinterpret_cast<const unsigned char*>("x"), 1, s.dataUser), 1);
    EXPECT_EQ(stopper.stopResult, 0);
    EXPECT_EQ(v->PlaybackFlag(0), 0);
    v->Release();
}

TEST_F(DeviceVisitorTest, DisconnectEndsOnlyThatRecordersVisitor) {
    CDHDeviceVisitor* a = LoginDevice("dev-1");
    CDHDeviceVisitor* b = LoginDevice("dev-2");
    Listener la, lb;
    PlayListener pa(&la);
    int liveA = 0, playA = 0, liveB = 0;
    ASSERT_EQ(a->RealPlay(0, 0, &la, &liveA), 0);
    ASSERT_EQ(a->PlayBackByTime(1, 0, 10, &pa, &playA), 0);
    ASSERT_EQ(b->RealPlay(0, 0, &lb, &liveB), 0);
    // Read before the disconnect, because the visitor gives up its login then.
    const long loginA = a->LoginHandle();

    net.Disconnect(loginA);
    EXPECT_EQ(la.events, (std::vector<int>{1, 1}));  // playback first, then live
    EXPECT_TRUE(lb.events.empty());
    EXPECT_EQ(a->IsLoggedIn(), 0);
    EXPECT_EQ(b->IsLoggedIn(), 1);
    EXPECT_EQ(net.Count("Logout " + std::to_string(loginA)), 1);
    // Counts any logout, whatever its handle, so together with the check above it shows that dev-2
    // was left alone.
    EXPECT_EQ(net.Count("Logout"), 1);
    EXPECT_EQ(mgr.Find("dev-1"), nullptr);
    EXPECT_EQ(mgr.Size(), 1u);
    // The sessions still stop their streams on the kept object, then let it go.
    EXPECT_EQ(a->StopRealPlay(liveA), 0);
    // Stopping still succeeds after the disconnect: the stream records stay until the sessions
    // stop them.
    EXPECT_EQ(a->StopPlayBack(playA), 0);
    // The table dropped its reference at the disconnect, so the session's is the last one.
    EXPECT_EQ(a->Release(), 0);
    // The next login of that device makes a new visitor.
    CDeviceVisitor* again = LoginDevice("dev-1");
    EXPECT_EQ(net.logins, 3);
    EXPECT_EQ(b->StopRealPlay(liveB), 0);
    again->Release();
    b->Release();
    mgr.Cleanup();
    EXPECT_EQ(mgr.Size(), 0u);
    // One logout came with the disconnect. The other two follow when Cleanup drops the table's
    // references to the new dev-1 and to dev-2.
    EXPECT_EQ(net.Count("Logout"), 3);
}

// The lookup by device id: a found visitor is shared; otherwise only a recorder of maker code 0
// is logged in to (with its node's address and credentials), unless every maker is asked for.
TEST_F(DeviceVisitorTest, LookupLogsInToMakerZeroDevicesWithTheirNodesCredentials) {
    // Builds one Device element. The login part is inserted as ready-made attributes, so each
    // device can have an address and credentials of its own.
    auto device = [](const char* id, const char* login, const char* maker) {
        return std::string("<Device id=\"") + id +
               "\" type=\"device.type.NVS\" model=\"m\" desc=\"\" title=\"t\" channel=\"1\" " +
               login + " manufacturer=\"" + maker + "\" rights=\"9001:1\"/>";
    };
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Organization grade=\"1\" id=\"1\">" +
        device("xm-1", "ip=\"10.1.1.1\" port=\"3777\" user=\"u1\" password=\"p1\"", "xiongmai") +
        device("hk-1", "ip=\"10.1.1.2\" port=\"8000\" user=\"u2\" password=\"p2\"", "hik") +
        "</Organization>";
    auto org = std::make_unique<CYQOrganization>(OrgDialect::kSdk);
    ASSERT_EQ(org->Parse(xml.c_str()), 0);
    CDataStore store;
    ASSERT_EQ(store.AddServerOrganization(1, std::move(org), static_cast<int>(xml.size())), 0);
    store.BuildIndex();

    CDeviceVisitor* v = nullptr;
    EXPECT_EQ(GetDeviceVisitor(&v, "nope", store), kVisitorUnknownDevice);
    EXPECT_EQ(GetDeviceVisitor(&v, "hk-1", store), kVisitorLoginFailed);
    // A failed lookup leaves no visitor in the caller's pointer.
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(net.logins, 0) << "a device of another maker is not logged in to";
    ASSERT_EQ(GetDeviceVisitor(&v, "xm-1", store), 0);
    EXPECT_EQ(net.Count("Login u1@10.1.1.1:3777"), 1);
    CDeviceVisitor* again = nullptr;
    ASSERT_EQ(GetDeviceVisitor(&again, "xm-1", store), 0);
    // The second lookup found the first visitor and took a further reference to it, which is why
    // both pointers are released below.
    EXPECT_EQ(again, v);
    CDeviceVisitor* any = nullptr;
    ASSERT_EQ(GetDeviceVisitor(&any, "hk-1", store, VisitorLogin::kAnyMaker), 0);
    EXPECT_EQ(net.Count("Login u2@10.1.1.2:8000"), 1);
    EXPECT_EQ(net.logins, 2);
    // The lookup uses the process's manager: once the device has left it, a refused login
    // gives no visitor.
    CDeviceVisitorMgr* shared = CDeviceVisitorMgr::Instance();
    net.loginError = 1;
    // Drops the table's reference only; v and again still keep the object alive until they are
    // released.
    EXPECT_EQ(shared->Remove("xm-1"), 0);
    v->Release();
    again->Release();
    EXPECT_EQ(GetDeviceVisitor(&v, "xm-1", store), kVisitorLoginFailed);
    any->Release();
    shared->Cleanup();
    // Done inside the test, while the fixture's fake library still exists; the process-wide
    // manager would otherwise outlive it.
    CDeviceVisitorMgr::DestroyInstance();
}

// A sink that keeps what its child processors send.
class CaptureBus : public CProcessorBase {
public:
    // Has no parent, so messages posted by its children end here.
    CaptureBus() : CProcessorBase(nullptr, kRouter) {}
    int Post(const LogicMsg& msg) override {
        got.push_back(msg);
        return 0;
    }
    std::vector<LogicMsg> got;
};

TEST_F(DeviceVisitorTest, SerialBytesArePostedInPiecesOf256) {
    CDHDeviceVisitor* v = LoginDevice("dev-serial");
    CaptureBus bus;
    // Hands its posts to its parent, the capturing bus, so the test sees what the visitor sends.
    CProcessorBase sink(&bus, CProcessorBase::kParticipant);
    ASSERT_EQ(v->OpenSerial(9600, 8, 1, 0, 1, &sink), 0);
    const std::string bytes = Bytes(600, 5);
    net.EmitSerial(v->LoginHandle(), 1, bytes);
    ASSERT_EQ(bus.got.size(), 3u);
    std::string joined;
    // 600 bytes are cut into 256 + 256 + 88.
    const size_t sizes[] = {256, 256, 88};
    for (size_t i = 0; i < 3; ++i) {
        const LogicMsgBody& b = bus.got[i].body;
        EXPECT_EQ(b.code, kNoticeSerialData);
        EXPECT_EQ(b.kind, kLogicNotify);
        EXPECT_EQ(bus.got[i].dst.module, kModuleApi);
        // The length travels as a number because the serial bytes are binary: this pattern
        // contains zeros, so the text field cannot be measured by its terminator.
        EXPECT_EQ(b.W64(4), static_cast<int64_t>(sizes[i]));
        EXPECT_EQ(b.W64(6), 1);
        EXPECT_STREQ(b.textA, "dev-serial");
        joined.append(b.textB, sizes[i]);
    }
    EXPECT_EQ(joined, bytes);
    v->Release();
}

}  // namespace
