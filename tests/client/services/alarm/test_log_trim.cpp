// The trimming rule of the log lists on lists of read and unread entries.
#include <gtest/gtest.h>

#include <string>

#include "client/services/alarm/LogTrim.h"

namespace {

using logtrim::Entry;
using logtrim::ListKind;

// A list built from runs of entries, oldest first, with ids counting from 1.
struct Run {
    int count;
    bool read;
};

QVector<Entry> listOf(std::initializer_list<Run> runs) {
    QVector<Entry> list;
    for (const Run& run : runs) {
        for (int i = 0; i < run.count; ++i) {
            list.append({list.size() + 1, run.read});
        }
    }
    return list;
}

// The ids of a list's entries of one read state, oldest first, at most `limit` of them.
QList<int> idsOf(const QVector<Entry>& list, bool read, int limit) {
    QList<int> ids;
    for (const Entry& e : list) {
        if (e.read == read && ids.size() < limit) {
            ids << e.id;
        }
    }
    return ids;
}

struct TrimCase {
    std::string name;
    QVector<Entry> list;
    ListKind kind;
    int releasedRead;    // the oldest read entries released
    int releasedUnread;  // then the oldest unread ones
    bool unreadHidden;   // the released unread ones are hidden too
};

class LogTrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(LogTrimTest, ReleasesReadFirstAndHidesReleasedUnreadAlarms) {
    const TrimCase& c = GetParam();
    const logtrim::Result result = logtrim::trim(c.list, c.kind);
    const QList<int> unread = idsOf(c.list, false, c.releasedUnread);
    EXPECT_EQ(result.release, idsOf(c.list, true, c.releasedRead) + unread);
    EXPECT_EQ(result.hide, c.unreadHidden ? unread : QList<int>());
}

INSTANTIATE_TEST_SUITE_P(
    LogTrim, LogTrimTest,
    ::testing::Values(
        TrimCase{"ReadThenUnread", listOf({{300, true}, {200, false}}), ListKind::Alarms, 250, 0,
                 true},
        TrimCase{"AllUnread", listOf({{500, false}}), ListKind::Alarms, 0, 250, true},
        TrimCase{"FewReadAmongUnread",
                 listOf({{150, false}, {50, true}, {100, false}, {50, true}, {150, false}}),
                 ListKind::Alarms, 100, 150, true},
        TrimCase{"SystemReadThenUnread", listOf({{300, true}, {200, false}}), ListKind::System, 250,
                 0, false},
        TrimCase{"SystemAllUnread", listOf({{500, false}}), ListKind::System, 0, 250, false},
        TrimCase{"SystemFewReadAmongUnread",
                 listOf({{150, false}, {50, true}, {100, false}, {50, true}, {150, false}}),
                 ListKind::System, 100, 150, false},
        TrimCase{"MoreThanTheLimit", listOf({{10, false}, {600, true}}), ListKind::Alarms, 250, 0,
                 true},
        TrimCase{"BelowTheLimit", listOf({{499, true}}), ListKind::Alarms, 0, 0, true},
        TrimCase{"Empty", listOf({}), ListKind::System, 0, 0, false}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return info.param.name; });

}  // namespace
