// The data store's tables: server list, states, device servers, blocks, upload data, record
// queries and per-request device-server answers.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>
#include <utility>

#include "sdk/core/store/DataStore.h"

namespace {

// Whether the store offers a lookup by play number that hands out a pointer into a play table.
template <class T, class = void>
struct HandsOutFilePlay : std::false_type {};
// Chosen only when a call to GetFilePlayback(0) compiles for the type; otherwise void_t drops this
// specialisation and the primary's false stands. That lets the test assert that a member is absent
// without naming it in code that would fail to compile.
template <class T>
struct HandsOutFilePlay<T, std::void_t<decltype(std::declval<T&>().GetFilePlayback(0))>>
    : std::true_type {};
template <class T, class = void>
struct HandsOutTimePlay : std::false_type {};
template <class T>
struct HandsOutTimePlay<T, std::void_t<decltype(std::declval<T&>().GetTimePlayback(0))>>
    : std::true_type {};

// Play records are read and changed only under the store lock: callers get a copy or run a
// step on the record under the lock, never a pointer that the bus thread's removal of the
// record (as a play ends) would leave dangling. A step sees the record; a removed record is
// neither copied nor stepped on; a copy outlives the record.
TEST(DataStoreTables, PlayRecordsAreReachedOnlyUnderTheLock) {
    static_assert(!HandsOutFilePlay<CDataStore>::value, "no pointer into the file plays");
    static_assert(!HandsOutTimePlay<CDataStore>::value, "no pointer into the time plays");
    CDataStore store;
    FilePlaybackRecord file;
    file.files.resize(2);
    file.files[1].start = 1234;
    store.FilePlays().Put(7, file);
    TimePlaybackRecord time;
    time.start = 99;
    store.TimePlays().Put(8, time);
    // Both copies are taken before the step and the removals, so the checks at the end compare
    // them with the state as it was put in: currentFile is still 0 although the step sets it to 1.
    FilePlaybackRecord fileCopy;
    TimePlaybackRecord timeCopy;
    ASSERT_TRUE(store.FilePlays().Get(7, &fileCopy));
    ASSERT_TRUE(store.TimePlays().Get(8, &timeCopy));
    EXPECT_TRUE(store.FilePlays().With(7, [](FilePlaybackRecord& r) { r.currentFile = 1; }));
    EXPECT_TRUE(store.FilePlays().Remove(7));
    EXPECT_TRUE(store.TimePlays().Remove(8));
    // Both steps share this flag, so a step run on either removed record sets it.
    bool stepped = false;
    EXPECT_FALSE(store.FilePlays().With(7, [&](FilePlaybackRecord&) { stepped = true; }));
    EXPECT_FALSE(store.TimePlays().With(8, [&](TimePlaybackRecord&) { stepped = true; }));
    EXPECT_FALSE(stepped);
    EXPECT_FALSE(store.FilePlays().Get(7, &fileCopy));
    // The failed Get above was given the same fileCopy, so finding 1234 here also shows that a
    // failed lookup leaves the caller's record as it was.
    const uint32_t kept = fileCopy.files.at(1).start;
    EXPECT_EQ(kept, 1234u) << "the copy outlives the record";
    EXPECT_EQ(fileCopy.currentFile, 0) << "taken before the step";
    EXPECT_EQ(timeCopy.start, 99);
}

TEST(DataStoreTables, ServerListIsClampedToWhatItHolds) {
    CDataStore store;
    // More ids than the 32 the store keeps, so the counts 33 and 40 still have real elements
    // behind them. The values run from 100 to 139.
    uint32_t ids[40];
    for (uint32_t i = 0; i < 40; ++i) {
        ids[i] = 100 + i;
    }
    struct Case {
        int32_t count;
        int32_t kept;
    };
    // Exactly full, one over, far over and negative. The store is reused, so the last case also
    // shows that a count of -5 empties a list that held 32 ids.
    for (Case c : {Case{2, 2}, Case{32, 32}, Case{33, 32}, Case{40, 32}, Case{-5, 0}}) {
        store.SetServerList(c.count, ids);
        EXPECT_EQ(store.ServerCount(), c.kept) << c.count;
        // For 32 kept ids this reads index 31 and expects 100 + 32 - 1 = 131. For none kept it
        // reads index -1, which must give 0 like an index past the end.
        EXPECT_EQ(store.ServerId(c.kept - 1), c.kept ? 100u + c.kept - 1 : 0u);
        EXPECT_EQ(store.ServerId(c.kept), 0u) << "nothing beyond the list";
    }
}

TEST(DataStoreTables, StatesAndDeviceServers) {
    CDataStore store;
    EXPECT_EQ(store.GetDeviceStatus("d1"), 2) << "no entry reads as 2";
    store.SetDeviceStatus("d1", 1);
    store.SetDecoderStatus("dec", 0);
    store.SetChannelState("c1", 3);
    store.ClearStates();
    EXPECT_EQ(store.GetDeviceStatus("d1"), 2);
    // A channel without an entry reads as 0, unlike a device, which reads as 2.
    EXPECT_EQ(store.GetChannelState("c1"), 0);
    EXPECT_EQ(store.GetDecoderStatus("dec"), 0) << "decoder states survive ClearStates";

    // Both records carry the same address and differ in moduleKey alone, so the split made below
    // can come from nothing but the key.
    DeviceServerRecord a;
    strcpy(a.address, "10.0.0.1");
    a.moduleKey = 1;
    DeviceServerRecord b = a;
    b.moduleKey = 2;
    store.PutDeviceServer("d1", a);
    store.PutDeviceServer("d2", b);
    store.PutDeviceServer("d3", a);
    std::map<std::string, DeviceServerRecord> taken;
    // Taking moves the matching entries out of the store: d1 is gone afterwards, while d2, which
    // has key 2, can still be read and removed once.
    store.TakeDeviceServersByKey(1, &taken);
    EXPECT_EQ(taken.size(), 2u);
    // A map counts each key as 0 or 1, so a sum of 2 means that both d1 and d3 are there.
    EXPECT_EQ(taken.count("d1") + taken.count("d3"), 2u);
    DeviceServerRecord out;
    EXPECT_EQ(store.GetDeviceServer("d1", &out), -1);
    EXPECT_EQ(store.GetDeviceServer("d2", &out), 0);
    EXPECT_EQ(out.moduleKey, 2);
    EXPECT_EQ(store.RemoveDeviceServer("d2"), 0);
    EXPECT_EQ(store.RemoveDeviceServer("d2"), -1);
}

TEST(DataStoreTables, DataBlobsAnswerSizeQueriesAndNeverCopyShort) {
    CDataStore store;
    const char text[] = "<global a=\"1\"/>";
    const int length = static_cast<int>(strlen(text));
    EXPECT_EQ(store.GetDataBlob(0, 3, nullptr), 0) << "nothing held";
    store.SetDataBlob(3, text, length);
    store.SetDataBlob(4, nullptr, 5);    // ignored
    store.SetDataBlob(7, text, length);  // no such type
    char buffer[64];
    // The fill makes stray writes visible, both into a buffer that is too short and just past the
    // copied bytes.
    memset(buffer, '#', sizeof buffer);
    // Either a size of 0 or a null buffer turns the call into a length query, whatever the other
    // argument says; the next line has the opposite pair.
    EXPECT_EQ(store.GetDataBlob(0, 3, buffer), length) << "size 0 asks for the length";
    EXPECT_EQ(store.GetDataBlob(64, 3, nullptr), length);
    // One byte short gives 0 and not a cut text. An exact fit is enough two checks later, because
    // no terminator is written.
    EXPECT_EQ(store.GetDataBlob(length - 1, 3, buffer), 0);
    EXPECT_EQ(buffer[0], '#') << "nothing copied into a short buffer";
    EXPECT_EQ(store.GetDataBlob(length, 3, buffer), length);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), text);
    EXPECT_EQ(buffer[length], '#') << "no terminator added";
    EXPECT_EQ(store.GetDataBlob(64, 4, buffer), 0);
    EXPECT_EQ(store.GetDataBlob(64, 7, buffer), 0);
    EXPECT_EQ(store.GetDataBlob(64, 0, nullptr), 0);
    EXPECT_EQ(store.PeekDataBlob(3), text);
}

TEST(DataStoreTables, UploadDataKeepsTheLatestBytes) {
    CDataStore store;
    // The lengths go 100, 10, 50, so a stale tail or a length remembered from the largest write
    // would show after either change.
    std::string hundred(100, 'a');
    char buffer[128];
    EXPECT_EQ(store.GetPlaybackUploadData(300664, buffer, sizeof buffer), -1);
    store.SetPlaybackUploadData(300664, hundred.data(), 100);
    store.SetPlaybackUploadData(300664, "0123456789", 10);
    // Unlike a data blob, which answers 0 to a short buffer, upload data reports the length it
    // needs, here 10 for a buffer of 9.
    EXPECT_EQ(store.GetPlaybackUploadData(300664, buffer, 9), 10) << "too small: length only";
    // The zeros supply the terminator that the string comparison below needs after the ten bytes.
    memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(store.GetPlaybackUploadData(300664, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "0123456789");
    std::string fifty(50, 'z');
    store.SetPlaybackUploadData(300664, fifty.data(), 50);
    EXPECT_EQ(store.GetPlaybackUploadData(300664, buffer, sizeof buffer), 50);
    EXPECT_EQ(std::string(buffer, 50), fifty);

    // An empty entry copies nothing, even into a null buffer.
    store.SetLiveUploadData("ch", nullptr, 0);
    // 0 means an entry that holds no bytes; -1, as for the unknown channel below, means no entry.
    EXPECT_EQ(store.GetLiveUploadData("ch", nullptr, 100), 0);
    EXPECT_EQ(store.GetLiveUploadData("ch", buffer, 0), 0);
    EXPECT_EQ(store.GetLiveUploadData("other", buffer, 10), -1);
}

// Zeroing first gives the fields not set here a known value. The fixed source 3 and pass3 77 are
// looked for again in the answer handed out.
RecordFileEntry Entry(uint32_t start, uint32_t end, const char* name, uint32_t sizeKb) {
    RecordFileEntry e;
    memset(&e, 0, sizeof e);
    e.source = 3;
    e.start = start;
    e.end = end;
    strcpy(e.fileName, name);
    e.sizeKb = sizeKb;
    e.pass3 = 77;
    return e;
}

// Builds the time in the machine's local zone, because the store hands out local calendar fields:
// an entry made for 10:00 must read back as hour 10 wherever the test runs.
uint32_t LocalSeconds(int y, int mo, int d, int h, int mi, int s) {
    struct tm tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // -1 lets mktime decide whether daylight saving applies; a fixed 0 could shift the result by
    // an hour on some dates.
    tm.tm_isdst = -1;
    return static_cast<uint32_t>(mktime(&tm));
}

TEST(DataStoreTables, RecordQueryHandsOutFilesInOrderThenNothing) {
    CDataStore store;
    RecordQueryResult result;
    result.entries = {
        Entry(LocalSeconds(2024, 3, 1, 10, 0, 0), LocalSeconds(2024, 3, 1, 10, 10, 0), "a#1", 600),
        Entry(LocalSeconds(2024, 3, 1, 10, 10, 0), LocalSeconds(2024, 3, 1, 10, 40, 30), "b#2",
              900)};
    result.total = 5;  // more than it carries: only what is there is handed out
    store.SetRecordQueryResult(7, result);
    P_Client_RecordFileInfo info;
    ASSERT_EQ(store.NextRecordFile(7, &info), 1);
    EXPECT_STREQ(info.fileName, "a#1");
    EXPECT_EQ(info.sizeKb, 600);
    EXPECT_EQ(info.source, 3);
    EXPECT_EQ(info.pass3, 77);
    EXPECT_EQ(info.start.year, 2024);
    EXPECT_EQ(info.start.month, 3);
    EXPECT_EQ(info.start.hour, 10);
    EXPECT_EQ(info.end.minute, 10);
    ASSERT_EQ(store.NextRecordFile(7, &info), 1);
    EXPECT_STREQ(info.fileName, "b#2");
    EXPECT_EQ(info.end.minute, 40);
    EXPECT_EQ(info.end.second, 30);
    // Both entries have been handed out, so the answer is 0 although total still says 5.
    EXPECT_EQ(store.NextRecordFile(7, &info), 0);
    RecordQueryResult header;
    EXPECT_EQ(store.GetRecordQueryResult(7, &header), 0) << "results stay until removed";
    // Two files were handed out, and the third call, which found nothing, did not move the cursor
    // on.
    EXPECT_EQ(header.cursor, 2);
    // An unknown query number gives the same 0 as a query that has run out.
    EXPECT_EQ(store.NextRecordFile(8, &info), 0);
    EXPECT_EQ(store.RemoveRecordQueryResult(7), 0);
    EXPECT_EQ(store.RemoveRecordQueryResult(7), -1);
}

TEST(DataStoreTables, DeviceServerAnswersAreKeptPerRequest) {
    CDataStore store;
    ConfigAnswer first;
    first.words[0] = 1;
    first.bytes = {'a'};
    ConfigAnswer second;
    second.words[0] = 2;
    second.bytes = {'b', 'c'};
    store.SetConfigAnswer(10, first);
    store.SetConfigAnswer(11, second);
    ConfigAnswer out;
    // Taken in the reverse order of storing, so the answer must be found by its request number and
    // not by its place in a queue.
    ASSERT_EQ(store.TakeConfigAnswer(11, &out), 0);
    EXPECT_EQ(out.words[0], 2);
    EXPECT_EQ(out.bytes.size(), 2u);
    ASSERT_EQ(store.TakeConfigAnswer(10, &out), 0);
    EXPECT_EQ(out.bytes, std::vector<char>{'a'});
    EXPECT_EQ(store.TakeConfigAnswer(10, &out), -1);
    // Two hundred answers nobody takes must push out the oldest. The test fixes no exact limit,
    // just that 100 is gone and 299, the newest, is kept.
    for (int32_t seq = 100; seq < 300; ++seq) {  // answers whose calls gave up
        store.SetConfigAnswer(seq, first);
    }
    EXPECT_EQ(store.TakeConfigAnswer(100, &out), -1) << "the oldest unclaimed answers go";
    EXPECT_EQ(store.TakeConfigAnswer(299, &out), 0);
}

}  // namespace
