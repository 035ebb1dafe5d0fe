// The playback side's pure rules: the record-type mapping and the download size estimate.

#include <gtest/gtest.h>

#include <cstdio>

#include "sdk/api/PlaybackHandler.h"

TEST(PlaybackTables, RecordTypeMapping) {
    struct Row {
        int apiType;
        int device;  // server type for device storage (internal source 2)
        int centre;  // for centre storage (3); -1 refused
    };
    // Types 0 and 10 give the same pair of numbers. Types 5 to 9 exist for device storage only, so
    // the centre refuses them. 11, -1 and 30 are refused for both sources; 30 is itself a centre
    // result, but not a valid input.
    const Row rows[] = {{0, 10, 30}, {10, 10, 30}, {1, 11, 31},  {2, 12, 32}, {3, 13, 35},
                        {4, 14, 36}, {5, 20, -1},  {6, 21, -1},  {7, 22, -1}, {8, 23, -1},
                        {9, 24, -1}, {11, -1, -1}, {-1, -1, -1}, {30, -1, -1}};
    for (const Row& row : rows) {
        EXPECT_EQ(ServerRecordType(row.apiType, 2), row.device) << "type " << row.apiType;
        EXPECT_EQ(ServerRecordType(row.apiType, 3), row.centre) << "type " << row.apiType;
    }
}

TEST(PlaybackTables, DownloadEstimate) {
    constexpr int64_t k10 = 36000;  // 10:00 in seconds of a day; only differences matter
    constexpr int64_t kMin = 60;
    struct Row {
        const char* name;
        std::vector<EstimateFile> files;
        int64_t start, end;
        uint32_t kb;
    };
    // A file cut by the range counts in proportion to the time inside it. In the first row 10 of
    // 20 minutes give 300 of 600, the middle file gives all 900, and 20 of 40 minutes give 600 of
    // 1200. A file of no length has no such share, so its full size counts, here even though it
    // lies before the start. In the fourth row the last file begins one second before the end and
    // still adds nothing. The last row halves 4000000000: size times seconds needs more than 32
    // bits, though the result fits.
    const Row rows[] = {
        {"partial first and last, whole middle",
         {{k10 - 10 * kMin, k10 + 10 * kMin, 600},
          {k10 + 10 * kMin, k10 + 40 * kMin, 900},
          {k10 + 40 * kMin, k10 + 80 * kMin, 1200}},
         k10,
         k10 + 60 * kMin,
         300 + 900 + 600},
        {"files inside the range count whole",
         {{k10 + kMin, k10 + 2 * kMin, 50}, {k10 + 3 * kMin, k10 + 4 * kMin, 70}},
         k10,
         k10 + 60 * kMin,
         120},
        {"a file of no length counts whole", {{k10 - kMin, k10 - kMin, 40}}, k10, k10 + kMin, 40},
        {"files from the end on are not counted",
         {{k10, k10 + kMin, 10},
          {k10 + kMin, k10 + 2 * kMin, 20},
          {k10 + 2 * kMin - 1, k10 + 3 * kMin, 999}},
         k10,
         k10 + 2 * kMin,
         30},
        {"one file cut at its start only", {{k10 - 30, k10 + 30, 100}}, k10, k10 + 3600, 50},
        {"no files", {}, k10, k10 + 60, 0},
        {"sizes above 2^31 / 100 do not overflow",
         {{k10 - 100, k10 + 100, 4000000000u}},
         k10,
         k10 + 3600,
         2000000000u},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(EstimateDownloadKb(row.files, row.start, row.end), row.kb) << row.name;
    }
}

// Which listed record a play by time starts from, by the names of the files (times from 10:00).
TEST(PlaybackTables, StartRecordHoldsTheStartWhateverTheListOrder) {
    struct File {
        const char* name;
        int from, to;  // seconds after 10:00:00
    };
    struct Row {
        const char* what;
        std::vector<File> listed;
        int start;             // seconds after 10:00:00
        const char* expected;  // nullptr: none
    };
    // A record holds its first second but not its last: at 8, "a" (0 to 8) is over and "b" (8 to
    // 16) is chosen. At 6 both records hold the start and the one beginning at 0 wins over the one
    // beginning at 4.
    const Row rows[] = {
        {"a later file listed first", {{"b", 8, 16}, {"a", 0, 8}}, 0, "a"},
        {"the earliest of two holding the start", {{"c", 4, 20}, {"a", 0, 8}}, 6, "a"},
        {"a file ending at the start does not hold it", {{"a", 0, 8}, {"b", 8, 16}}, 8, "b"},
        {"none holds it: the earliest", {{"c", 20, 24}, {"b", 12, 16}}, 2, "b"},
        {"no files", {}, 0, nullptr},
    };
    // Only minute and second vary, so offsets must stay from 0 to 3599; 125 would become 10:02:05.
    const auto at = [](int seconds) {
        P_Client_TIME t{};
        t.year = 2026;
        t.month = 3;
        t.day = 2;
        t.hour = 10;
        t.minute = seconds / 60;
        t.second = seconds % 60;
        return t;
    };
    for (const Row& row : rows) {
        std::vector<P_Client_RecordFileInfo> files;
        for (const File& f : row.listed) {
            P_Client_RecordFileInfo info{};
            std::snprintf(info.fileName, sizeof info.fileName, "%s", f.name);
            info.start = at(f.from);
            info.end = at(f.to);
            files.push_back(info);
        }
        const P_Client_RecordFileInfo* found = StartRecord(files, LocalSeconds(at(row.start)));
        if (!row.expected) {
            EXPECT_EQ(found, nullptr) << row.what;
            continue;
        }
        // A null must end the test here, because the next check reads through the pointer.
        ASSERT_NE(found, nullptr) << row.what;
        EXPECT_STREQ(found->fileName, row.expected) << row.what;
    }
}
