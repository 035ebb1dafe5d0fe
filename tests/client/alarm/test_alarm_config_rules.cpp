// The alarm configuration page's rules on their own, by tables: schedule choices against the
// stored armed flag and period, reading and writing them in a device record, and the linkage
// editor's window rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/alarm/config/AlarmConfigRules.h"
#include "common/xml/AlarmCommon.h"
#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmLink.h"

namespace {

using alarmconfig::choiceOf;
using alarmconfig::DayTime;
using alarmconfig::firstFreeWindow;
using alarmconfig::Night;
using alarmconfig::NotDefined;
using alarmconfig::readChoice;
using alarmconfig::ScheduleValue;
using alarmconfig::valueOf;
using alarmconfig::windowUsed;
using alarmconfig::writeChoice;

// Any nonzero armed byte counts as armed, but only periods 0 and 1 name a schedule. So 7 with
// period 1 still reads as Night, while 1 with period 2 or 255 reads as NotDefined, the same as a
// pair that is not armed.
TEST(AlarmConfigRules, AStoredPairShowsTheChoiceTheAlarmManagerReads) {
    struct Row {
        const char* name;
        uint8_t armed;
        uint8_t period;
        int choice;
    };
    const Row rows[] = {
        {"armed by day", 1, 0, DayTime},
        {"armed at night", 1, 1, Night},
        {"not armed by day", 0, 0, NotDefined},
        {"not armed at night", 0, 1, NotDefined},
        {"armed, period none", 1, 255, NotDefined},
        {"armed, period 2", 1, 2, NotDefined},
        {"any armed value counts", 7, 1, Night},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(choiceOf(row.armed, row.period), row.choice) << row.name;
    }
}

TEST(AlarmConfigRules, AChoiceStoresItsArmedFlagAndPeriod) {
    struct Row {
        int choice;
        uint8_t armed;
        uint8_t period;
    };
    // The last two choices, 3 and -1, lie outside the known range and must store the same pair as
    // NotDefined: not armed, period 255.
    const Row rows[] = {
        {NotDefined, 0, 255}, {DayTime, 1, 0}, {Night, 1, 1}, {3, 0, 255}, {-1, 0, 255},
    };
    for (const Row& row : rows) {
        const ScheduleValue value = valueOf(row.choice);
        EXPECT_EQ(value.armed, row.armed) << row.choice;
        EXPECT_EQ(value.period, row.period) << row.choice;
        // Only known choices survive the round trip. Choice 3 is stored as 0 and 255, which reads
        // back as NotDefined and not as 3.
        if (row.choice >= NotDefined && row.choice <= Night) {
            EXPECT_EQ(choiceOf(value.armed, value.period), row.choice) << "round trip";
        }
    }
}

// Each kind lands in its own fields of the channel (or the input), and nowhere else.
TEST(AlarmConfigRules, WritingAChoiceTouchesOnlyItsKindsFields) {
    struct Row {
        const char* name;
        int kind;
        int number;
        bool stored;
        // The channel fields the write sets (null: the input's, when stored).
        uint8_t AlarmEnableChannel::*armed;
        uint8_t AlarmEnableChannel::*period;
    };
    // Number 31 is the last one accepted and 32 the first refused, for channels and inputs alike.
    // The refused rows leave both member pointers null, as the external alarm does, so the stored
    // flag is what tells them apart.
    const Row rows[] = {
        {"motion", kAlarmMotion, 2, true, &AlarmEnableChannel::motion,
         &AlarmEnableChannel::motionTime},
        {"video lost", kAlarmVideoLost, 0, true, &AlarmEnableChannel::lost,
         &AlarmEnableChannel::lostTime},
        {"video cover", kAlarmVideoCover, 31, true, &AlarmEnableChannel::cover,
         &AlarmEnableChannel::coverTime},
        {"video analysis", kAlarmVideoAnalysis, 5, true, &AlarmEnableChannel::anylize,
         &AlarmEnableChannel::alizeTime},
        {"external alarm", kAlarmExternal, 31, true, nullptr, nullptr},
        {"channel past the record", kAlarmMotion, 32, false, nullptr, nullptr},
        {"input past the record", kAlarmExternal, 32, false, nullptr, nullptr},
        {"negative number", kAlarmMotion, -1, false, nullptr, nullptr},
        {"unknown kind", 9, 0, false, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AlarmEnableDevice record("bus-1");
        // Never written to, this second record supplies the expected value of each field that the
        // write must leave alone.
        const AlarmEnableDevice before("bus-1");
        // The three calls must agree on a position: where keepsChoice says no, writeChoice reports
        // failure and readChoice falls back to NotDefined.
        EXPECT_EQ(alarmconfig::keepsChoice(row.kind, row.number), row.stored);
        EXPECT_EQ(writeChoice(&record, row.kind, row.number, Night), row.stored);
        EXPECT_EQ(readChoice(&record, row.kind, row.number), row.stored ? Night : NotDefined);
        for (int n = 0; n < AlarmEnableDevice::kChannels; ++n) {
            const AlarmEnableChannel& got = *record.GetChannel(n);
            const AlarmEnableChannel& was = *before.GetChannel(n);
            // Here row.armed is a pointer to a member, not the flag's value. It is null for the
            // external alarm, so that row expects no channel to change.
            const bool target = row.stored && row.armed && n == row.number;
            for (auto field : {&AlarmEnableChannel::motion, &AlarmEnableChannel::motionTime,
                               &AlarmEnableChannel::lost, &AlarmEnableChannel::lostTime,
                               &AlarmEnableChannel::cover, &AlarmEnableChannel::coverTime,
                               &AlarmEnableChannel::anylize, &AlarmEnableChannel::alizeTime}) {
                // Night is stored as armed 1 and period 1, so both target fields expect 1; with
                // DayTime the period would be 0. In the motion row, channel 2 expects 1 in motion
                // and motionTime, and its other six fields as they were.
                const int expected = target && field == row.armed    ? 1
                                     : target && field == row.period ? 1
                                                                     : was.*field;
                EXPECT_EQ(got.*field, expected) << "channel " << n;
            }
        }
        for (int n = 0; n < AlarmEnableDevice::kInputs; ++n) {
            // Stored without a channel field means the choice went to an input: the external alarm
            // row expects 1 in both values of input 31 and no change in inputs 0 to 30.
            const bool target = row.stored && !row.armed && n == row.number;
            EXPECT_EQ(record.GetOutside(n), target ? 1 : before.GetOutside(n)) << "input " << n;
            EXPECT_EQ(record.GetExTime(n), target ? 1 : before.GetExTime(n)) << "input " << n;
        }
    }
}

TEST(AlarmConfigRules, ANullRecordReadsAsNotDefinedAndTakesNoWrite) {
    // One kind kept per channel and one kept per input, so both ways of storing meet the null
    // record.
    for (int kind : {kAlarmMotion, kAlarmExternal}) {
        EXPECT_EQ(readChoice(nullptr, kind, 0), NotDefined);
        EXPECT_FALSE(writeChoice(nullptr, kind, 0, DayTime));
    }
}

// The window is zero-based and is cut to one byte, so pass 0 to 255. The copy leaves the last byte
// of cameraId as the constructor set it; a shorter id is padded with zeros.
AlarmLinkPolicy policyAt(const char* camera, int window) {
    AlarmLinkPolicy policy;
    std::strncpy(policy.cameraId, camera, sizeof(policy.cameraId) - 1);
    policy.window = static_cast<uint8_t>(window);
    return policy;
}

TEST(AlarmConfigRules, AWindowIsUsedByAnotherPolicyOnly) {
    AlarmLinkType policies(kAlarmMotion);
    policies.AddPolicy(policyAt("van-1-1", 0));
    policies.AddPolicy(policyAt("van-1-2", 3));
    struct Row {
        const char* name;
        const AlarmLinkType* list;
        int window;
        const char* except;
        bool used;
    };
    // The exception skips one camera's policy, not a window: with van-1-2 excepted, window 3
    // becomes free because only that policy holds it, while window 0 stays taken by van-1-1.
    const Row rows[] = {
        {"taken", &policies, 3, nullptr, true},
        {"free", &policies, 1, nullptr, false},
        {"taken by the policy itself", &policies, 3, "van-1-2", false},
        {"taken by another than the one excepted", &policies, 0, "van-1-2", true},
        {"no list", nullptr, 0, nullptr, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(windowUsed(row.list, row.window, row.except), row.used) << row.name;
    }
}

TEST(AlarmConfigRules, TheFirstFreeWindowIsTheLowestUnusedOneUntilNineAreUsed) {
    struct Row {
        const char* name;
        std::vector<int> used;
        int first;
    };
    // Windows run from 0 to 8, and -1 means none is left. The order of the policies does not
    // matter. The last row holds nine policies, yet 8 is free because window 9 is outside the
    // range, so counting policies would give the wrong answer.
    const Row rows[] = {
        {"empty", {}, 0},
        {"gap at the start", {1, 2}, 0},
        {"gap in the middle", {0, 1, 3}, 2},
        {"only the last free", {0, 1, 2, 3, 4, 5, 6, 7}, 8},
        {"all nine used", {8, 7, 6, 5, 4, 3, 2, 1, 0}, -1},
        {"a window past nine frees nothing", {0, 1, 2, 3, 4, 5, 6, 7, 9}, 8},
    };
    for (const Row& row : rows) {
        AlarmLinkType policies(kAlarmMotion);
        int n = 0;
        for (int window : row.used) {
            // Policies are looked up by camera id, so each one gets its own.
            const std::string camera = "cam-" + std::to_string(n++);
            policies.AddPolicy(policyAt(camera.c_str(), window));
        }
        EXPECT_EQ(firstFreeWindow(&policies), row.first) << row.name;
    }
    // No list counts as an empty one, so the first window is offered rather than -1.
    EXPECT_EQ(firstFreeWindow(nullptr), 0);
}

}  // namespace
