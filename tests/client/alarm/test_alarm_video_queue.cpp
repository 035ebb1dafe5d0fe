// The alarm video pop-up's rules without a screen: the waiting list, the stay clock and the
// gate of the link to the CMS.
#include <gtest/gtest.h>

#include <QStringList>

#include "client/alarm/AlarmVideoQueue.h"

namespace {

using Alarm = AlarmVideoQueue::WaitingAlarm;
using LinkChange = AlarmVideoQueue::LinkChange;

// A whole showing of an alarm, or the rest of an interrupted one with its stays left.
Alarm whole(const char* key, int type = 1) {
    return {QString::fromLatin1(key), type, {}};
}
Alarm rest(const char* key, QMap<int, int> stays, int type = 1) {
    return {QString::fromLatin1(key), type, std::move(stays)};
}

// "key/type" or "key/type{window:stay,...}" for each alarm, in order.
QStringList textOf(const QList<Alarm>& alarms) {
    QStringList texts;
    for (const Alarm& a : alarms) {
        QString text = QStringLiteral("%1/%2").arg(a.key).arg(a.type);
        if (!a.stays.isEmpty()) {
            QStringList stays;
            for (auto it = a.stays.cbegin(); it != a.stays.cend(); ++it) {
                stays << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
            }
            text += QLatin1Char('{') + stays.join(QLatin1Char(',')) + QLatin1Char('}');
        }
        texts << text;
    }
    return texts;
}

// A queue whose waiting list is `alarms`, built as the pop-up builds one: each alarm put first
// in line from the last on, a whole one as a replace while the link is down, the rest of a
// showing by the loss of the link while it showed (its stays all left: the clock stands still).
AlarmVideoQueue queueOf(const QList<Alarm>& alarms) {
    AlarmVideoQueue q;
    q.setClock([] { return qint64(10); });
    for (auto it = alarms.crbegin(); it != alarms.crend(); ++it) {
        if (it->stays.isEmpty()) {
            q.push(it->key, it->type, true, false);
            continue;
        }
        for (auto s = it->stays.cbegin(); s != it->stays.cend(); ++s) {
            q.startStay(s.key(), *it, s.value());
        }
        q.reportLink(false);
        q.reportLink(true);
    }
    return q;
}

// A queue on a clock the test sets.
struct AlarmVideoQueueTest : ::testing::Test {
    qint64 clock = 100;
    AlarmVideoQueue queue;
    void SetUp() override {
        queue.setClock([this] { return clock; });
    }
};

struct PushCase {
    const char* name;
    QList<Alarm> before;  // the waiting list the push meets
    bool replace;
    bool linkUp;
    bool showsNow;
    QStringList after;
};

TEST_F(AlarmVideoQueueTest, PushShowsAtOnceOnlyAReplaceWithTheLinkUpElseItWaitsInItsPlace) {
    const PushCase cases[] = {
        {"replace, link up", {whole("a")}, true, true, true, {"a/1"}},
        {"replace, link down", {whole("a")}, true, false, false, {"new/2", "a/1"}},
        {"queued, link up", {whole("a")}, false, true, false, {"a/1", "new/2"}},
        {"queued, link down", {}, false, false, false, {"new/2"}},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        AlarmVideoQueue q;
        for (const Alarm& a : c.before) {
            q.push(a.key, a.type, false, true);
        }
        EXPECT_EQ(q.push(QStringLiteral("new"), 2, c.replace, c.linkUp), c.showsNow);
        EXPECT_EQ(textOf(q.waiting()), c.after);
    }
}

struct TakeCase {
    const char* name;
    QList<Alarm> waiting;
    bool linkUp;
    QString taken;  // empty: none
    QStringList left;
};

TEST_F(AlarmVideoQueueTest, TakeNextTakesTheFirstWithTheWholeRepeatsRightBehindItWhileTheLinkIsUp) {
    const TakeCase cases[] = {
        {"nothing waits", {}, true, {}, {}},
        {"link down", {whole("a"), whole("b")}, false, {}, {"a/1", "b/1"}},
        {"repeats collapse",
         {whole("a"), whole("a"), whole("a"), whole("b"), whole("a")},
         true,
         "a/1",
         {"b/1", "a/1"}},
        {"another type is no repeat", {whole("a"), whole("a", 2)}, true, "a/1", {"a/2"}},
        {"the rest of a showing takes none",
         {rest("a", {{0, 5}}), whole("a")},
         true,
         "a/1{0:5}",
         {"a/1"}},
        {"a whole one takes no rest", {whole("a"), rest("a", {{1, 3}})}, true, "a/1", {"a/1{1:3}"}},
    };
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        AlarmVideoQueue q = queueOf(c.waiting);
        const std::optional<Alarm> taken = q.takeNext(c.linkUp);
        EXPECT_EQ(taken ? textOf({*taken}).first() : QString(), c.taken);
        EXPECT_EQ(textOf(q.waiting()), c.left);
    }
}

struct StayCase {
    qint64 now;
    qint64 start;
    int stay;
    bool over;
};

TEST(AlarmVideoQueue, AStayIsOverOnlyOnceMoreThanItsSecondsHavePassed) {
    const StayCase cases[] = {
        {110, 100, 10, false}, {111, 100, 10, true}, {100, 100, 0, false},
        {101, 100, 0, true},   {99, 100, 5, false},
    };
    for (const StayCase& c : cases) {
        EXPECT_EQ(AlarmVideoQueue::stayOver(c.now, c.start, c.stay), c.over)
            << c.now << " " << c.start << " " << c.stay;
    }
}

TEST(AlarmVideoQueue, AShowingOpensTheWindowsWithStayLeftForWhatIsLeft) {
    const Alarm all = whole("a");
    EXPECT_TRUE(all.showsWindow(3));
    EXPECT_EQ(all.stayOf(3, 30), 30);
    const Alarm part = rest("a", {{1, 7}, {2, 0}});
    EXPECT_TRUE(part.showsWindow(1));
    EXPECT_FALSE(part.showsWindow(2));
    EXPECT_FALSE(part.showsWindow(3));
    EXPECT_EQ(part.stayOf(1, 30), 7);
}

TEST_F(AlarmVideoQueueTest, ALossPutsTheShownAlarmsBackFirstWithTheStaysTheirWindowsHadLeft) {
    queue.push(QStringLiteral("waiting"), 1, false, false);
    queue.startStay(0, whole("a"), 20);  // at 100
    queue.startStay(2, whole("b"), 30);
    queue.startStay(4, whole("d"), 10);  // its last second passes with the loss
    clock = 105;
    queue.startStay(1, whole("a"), 10);
    queue.startStay(3, whole("c"), 4);  // over by the loss
    clock = 110;
    int putBack = -1;
    EXPECT_EQ(queue.reportLink(false, &putBack), LinkChange::Lost);
    EXPECT_EQ(putBack, 2);
    EXPECT_EQ(textOf(queue.waiting()), QStringList({"a/1{0:10,1:5}", "b/1{2:20}", "waiting/1"}));
    EXPECT_TRUE(queue.shown().isEmpty());
    EXPECT_FALSE(queue.linkUp());
    // No camera opens while the link is down: nothing is taken, a replace waits first.
    EXPECT_FALSE(queue.takeNext(queue.linkUp()));
    EXPECT_FALSE(queue.push(QStringLiteral("now"), 1, true, queue.linkUp()));
    EXPECT_EQ(queue.waiting().first().key, QStringLiteral("now"));
}

struct LinkCase {
    const char* name;
    bool startUp;
    QList<bool> reports;
    QList<LinkChange> changes;
};

TEST_F(AlarmVideoQueueTest, TheGateChangesOnlyWhenTheLinkDoesARepeatedLossPutsNothingBackTwice) {
    const LinkCase cases[] = {
        {"a loss reported twice", true, {false, false}, {LinkChange::Lost, LinkChange::None}},
        {"lost and back", true, {false, true}, {LinkChange::Lost, LinkChange::Up}},
        {"up while up", true, {true}, {LinkChange::None}},
        {"down from the start", false, {false, true}, {LinkChange::None, LinkChange::Up}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        AlarmVideoQueue q;
        q.setClock([] { return qint64(1); });
        q.setLinkUp(c.startUp);
        q.startStay(0, whole("a"), 50);
        QList<LinkChange> changes;
        for (bool up : c.reports) {
            changes << q.reportLink(up);
        }
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(q.linkUp(), c.reports.last());
        EXPECT_LE(q.waiting().size(), 1);
    }
}

TEST_F(AlarmVideoQueueTest, ForgetEndedKeepsOnlyTheWindowsStillShowingTheirStart) {
    queue.startStay(0, whole("a"), 20);
    clock = 101;
    queue.startStay(1, whole("b"), 20);
    queue.startStay(2, whole("c"), 20);
    queue.forgetEnded([](int window, qint64 start) { return window != 1 && start >= 100; });
    EXPECT_EQ(queue.shown().keys(), QList<int>({0, 2}));
    queue.clearShown();
    EXPECT_TRUE(queue.shown().isEmpty());
    EXPECT_EQ(queue.reportLink(false), LinkChange::Lost);
    EXPECT_TRUE(queue.waiting().isEmpty());  // closed by the operator: nothing comes back
}

}  // namespace
