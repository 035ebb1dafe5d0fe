// The decoder output box's queues without a screen: split commands one at a time in the order
// asked with the show modes they carry, and one assignment at a time an output.
#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

#include "client/tour/DecoderBoxQueues.h"

namespace {

using Use = DecoderSplitQueue::Use;
using Command = DecoderSplitQueue::Command;

HWND windowAt(quintptr n) {
    return reinterpret_cast<HWND>(n);
}

Command split(int count, Use use = Use::Layout) {
    return {QStringLiteral("dec"), count, 0, use, nullptr, 0};
}
Command showMode(quintptr window, int mode) {
    return {QStringLiteral("dec"), mode == 2 ? 1 : 9, int(window),
            Use::ShowMode,         windowAt(window),  mode};
}

TEST(DecoderSplitQueue, SendsOneCommandAtATimeInTheOrderAsked) {
    DecoderSplitQueue queue;
    EXPECT_FALSE(queue.busy());
    EXPECT_EQ(queue.next(), nullptr);
    EXPECT_TRUE(queue.push(split(4)));  // none runs: send it now
    ASSERT_NE(queue.next(), nullptr);
    queue.started();
    EXPECT_TRUE(queue.busy());
    EXPECT_FALSE(queue.push(split(9)));  // waits for the running one
    EXPECT_FALSE(queue.push(split(16, Use::Check)));
    queue.finished(split(4), 0);
    EXPECT_TRUE(queue.busy());
    QList<int> sent;
    while (const Command* next = queue.next()) {
        const Command command = *next;
        queue.started();
        sent << command.count;
        queue.finished(command, -1);  // a refusal sends the next one all the same
    }
    EXPECT_EQ(sent, QList<int>({9, 16}));
    EXPECT_FALSE(queue.busy());
}

TEST(DecoderSplitQueue, ACommandNotSentStaysFirstInLine) {
    DecoderSplitQueue queue;
    queue.push(split(4));
    // The call did not start (one of the kind still ran): nothing is taken off the queue.
    EXPECT_TRUE(queue.busy());
    queue.push(split(9));
    ASSERT_NE(queue.next(), nullptr);
    EXPECT_EQ(queue.next()->count, 4);
}

// One change of a window's show mode on the wall.
struct ModeCase {
    const char* name;
    int taken;                 // the mode the decoder took before (recorded unsynced)
    std::optional<int> asked;  // a mode asked and still waiting, if any
    bool sync;
    bool decoderHasWindow;
    int mode;
    bool sent;
    int takenAfter;
};

TEST(DecoderSplitQueue, AShowModeGoesToTheDecoderOnlyWhenSyncedNewAndTheDecoderHasTheWindow) {
    const ModeCase cases[] = {
        {"sync off records at once", 0, {}, false, true, 2, false, 2},
        {"the mode taken already", 2, {}, true, true, 2, false, 2},
        {"a new mode is sent", 0, {}, true, true, 2, true, 0},
        {"no such window on the decoder", 0, {}, true, false, 2, false, 0},
        {"the mode asked while one waits", 0, 2, true, true, 2, false, 0},
        {"back to the taken one while one waits", 0, 2, true, true, 0, true, 0},
        {"sync off while one waits keeps the taken", 0, 2, false, true, 0, false, 0},
    };
    const HWND window = windowAt(5);
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecoderSplitQueue queue;
        queue.showModeChanged(window, c.taken, false, true);
        if (c.asked) {
            ASSERT_TRUE(queue.showModeChanged(window, *c.asked, true, true));
            queue.push(showMode(5, *c.asked));
            queue.started();
        }
        EXPECT_EQ(queue.showModeChanged(window, c.mode, c.sync, c.decoderHasWindow), c.sent);
        EXPECT_EQ(queue.takenMode(window), c.takenAfter);
    }
}

struct AnswerCase {
    const char* name;
    int result;
    bool anotherWaits;  // another show mode of the window was queued behind it
    int takenAfter;
    bool sameModeSentAgain;  // asking the mode again goes to the decoder
};

TEST(DecoderSplitQueue, AShowModeIsRecordedOnceTakenAndForgottenAsAskedWhenNoneWaits) {
    const AnswerCase cases[] = {
        {"taken", 0, false, 2, false},
        {"refused", -1, false, 0, true},
        {"taken, another waits", 0, true, 2, false},
        {"refused, another waits", -1, true, 0, true},
    };
    const HWND window = windowAt(3);
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecoderSplitQueue queue;
        ASSERT_TRUE(queue.showModeChanged(window, 2, true, true));
        queue.push(showMode(3, 2));
        queue.started();
        if (c.anotherWaits) {
            ASSERT_TRUE(queue.showModeChanged(window, 0, true, true));
            queue.push(showMode(3, 0));
        }
        queue.finished(showMode(3, 2), c.result);
        EXPECT_EQ(queue.takenMode(window), c.takenAfter);
        if (!c.anotherWaits) {
            // Nothing asked waits: the mode is compared with the one the decoder took.
            EXPECT_EQ(queue.showModeChanged(window, 2, true, true), c.sameModeSentAgain);
        } else {
            // The mode asked last (grid) still waits: asking it again sends nothing.
            EXPECT_FALSE(queue.showModeChanged(window, 0, true, true));
        }
    }
}

DecoderAssignment assignment(const char* decoder, int index, quintptr window) {
    return {QString::fromLatin1(decoder), index, windowAt(window), std::nullopt};
}

TEST(DecoderAssignments, OneRunsAnOutputAndTheLastDroppedMeanwhileFollows) {
    DecoderAssignments assignments;
    EXPECT_FALSE(assignments.busy());
    const DecoderAssignment first = assignment("dec", 1, 10);
    EXPECT_FALSE(assignments.waits(first));
    assignments.started(first);
    EXPECT_TRUE(assignments.busy());
    // Other outputs, and the same output of another decoder, run beside it.
    EXPECT_FALSE(assignments.waits(assignment("dec", 2, 11)));
    EXPECT_FALSE(assignments.waits(assignment("other", 1, 10)));
    EXPECT_TRUE(assignments.waits(assignment("dec", 1, 20)));
    EXPECT_TRUE(assignments.waits(assignment("dec", 1, 30)));  // replaces the one that waited
    const std::optional<DecoderAssignment> next = assignments.finished(first);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->window, windowAt(30));
    EXPECT_FALSE(assignments.busy());
    assignments.started(*next);
    EXPECT_FALSE(assignments.finished(*next));  // nothing waited for it
    EXPECT_FALSE(assignments.busy());
}

TEST(DecoderAssignments, TheCallKindNamesTheDecoderAndTheOutput) {
    EXPECT_EQ(DecoderAssignments::kindOf(QStringLiteral("dec1-1"), 3),
              QStringLiteral("decoder output dec1-1/3"));
    EXPECT_NE(DecoderAssignments::kindOf(QStringLiteral("dec1"), 13),
              DecoderAssignments::kindOf(QStringLiteral("dec11"), 3));
}

}  // namespace
