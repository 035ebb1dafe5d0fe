// The decoder output box against a slow decoder: a camera's assignment and the split commands
// run off the GUI thread, a camera dropped on an output that is being written follows the one
// before, and a box closed before its answers never receives them.

#include <QCheckBox>

#include "client/controller/calls/ServerCalls.h"
#include "tests/client/tour/DecoderPageFixture.h"
#include "tests/support/HeldAnswers.h"

namespace {

using decodertest::singleSourceOf;
using sendral::test::QtWaitUntil;

// The device server's answers to the box held until the test lets them go.
void holdDecoderAnswers(CSimDms& dms) {
    for (int32_t held : {CYQOP_cuDevSet, CYQOP_cuQueryDevSetting}) {
        dms.DelayAnswers(held, CSimServer::kHoldForever, -1);
    }
}

// The device server holding each answer until the box has shown, with it held, that it works:
// three cameras dropped one after another on window 0 while its first assignment runs write
// the first and the last (the one between is passed over), then the output is previewed;
// checking the sync and choosing nine windows lay the windows out when the decoder answered.
// The GUI thread runs its events while each answer waits.
TEST_F(DecoderPageTest, AssignmentsAndSplitsOfASlowDecoderNeverHoldTheGuiThread) {
    openBox();
    const size_t writes = m_platform->Dms().Log().Count(CYQOP_cuDevSet);
    const auto answerEach = [&] {
        const int answered = sendral::test::AnswerEachAfter(
            m_platform->Dms(), [&] { return !m_box->working(); },
            [&](int answer) {
                SCOPED_TRACE(answer);
                EXPECT_TRUE(m_box->working()) << "the answer is held";
                EXPECT_EQ(m_box->cursor().shape(), Qt::BusyCursor);
            });
        m_platform->Dms().ReleaseAnswers();
        return answered;
    };
    holdDecoderAnswers(m_platform->Dms());
    for (const char* camera : {"dev2-1-3", "dev1-1-1", "dev1-1-2"}) {
        const auto data = dragOf(QLatin1String(camera));
        EXPECT_TRUE(dropOnly(0, data.get())) << camera;
    }
    ASSERT_TRUE(m_box->working()) << "the drops returned after the answers";
    EXPECT_EQ(m_box->cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, 0),
              SimDecoderBlock("dec1-1", 0));
    EXPECT_GT(answerEach(), 0);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_platform->Dms().Log().Count(CYQOP_cuDevSet), writes + 2);
    EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, 0),
              singleSourceOf(SimDecoderBlock("dec1-1", 0), "127.0.0.1", kRecorderPort, "admin",
                             kRecorderPassword, 1));
    EXPECT_EQ(m_box->cursor().shape(), Qt::ArrowCursor);
    ASSERT_TRUE(QtWaitUntil([&] { return record(0)->playing == 1; }));
    EXPECT_EQ(record(0)->channelId, QStringLiteral("dec1-1-5"));

    holdDecoderAnswers(m_platform->Dms());
    QTest::mouseClick(m_box->syncBox(), Qt::LeftButton);
    QAbstractButton* nine = m_box->splitBar()->countGroup()->button(9);
    ASSERT_NE(nine, nullptr);
    QTest::mouseClick(nine, Qt::LeftButton);
    ASSERT_TRUE(m_box->working());
    EXPECT_EQ(shownWindows(), 8) << "laid out before the decoder answered";
    EXPECT_GT(answerEach(), 0);
    EXPECT_EQ(shownWindows(), 9);
    EXPECT_EQ(splitHeld(), std::make_pair(50u, 0u));
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

// The box closed while the decoder has not answered an assignment or a split yet: the decoder
// still takes what was sent, and the gone box receives nothing (no box shown, nothing laid out).
TEST_F(DecoderPageTest, ABoxClosedBeforeTheDecoderAnsweredNeverReceivesIt) {
    struct Row {
        const char* what;
        std::function<void()> act;
    } rows[] = {
        {"an assignment",
         [&] {
             const auto data = dragOf(QStringLiteral("dev1-1-1"));
             dropOnly(2, data.get());
         }},
        {"a split", [&] { QTest::mouseClick(m_box->syncBox(), Qt::LeftButton); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        openBox();
        m_boxes.clear();
        const size_t writes = m_platform->Dms().Log().Count(CYQOP_cuDevSet);
        // Held until the box has gone.
        m_platform->Dms().DelayAnswers(CYQOP_cuDevSet, CSimServer::kHoldForever);
        row.act();
        ASSERT_TRUE(m_box->working());
        ASSERT_TRUE(
            QtWaitUntil([&] { return m_platform->Dms().Log().Count(CYQOP_cuDevSet) > writes; }));
        m_box.reset();
        m_shown = nullptr;
        m_platform->Dms().ReleaseAnswers(CYQOP_cuDevSet);
        ASSERT_TRUE(QtWaitUntil([] { return CServerCalls::runningCount() == 0; }));
        EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, 2),
              singleSourceOf(SimDecoderBlock("dec1-1", 2), "127.0.0.1", kRecorderPort, "admin",
                             kRecorderPassword, 0));
    EXPECT_EQ(splitHeld(), std::make_pair(49u, 0u));
}

// Two splits chosen while the refusal of a third is shown: the first is sent at once, the second
// once the first has answered, so the decoder ends with the last one chosen.
TEST_F(DecoderPageTest, SplitsChosenUnderARefusalAreAllSentInTheirOrder) {
    openBox();
    clickSync();
    const size_t before = m_platform->Dms().Log().Count(CYQOP_cuDevSet);
    m_platform->Dms().RefuseConfig(500);
    setModalBoxPresenter([this](const ModalBoxRequest& request) {
        m_boxes.append(request);
        if (m_boxes.size() == 1) {
            for (int count : {4, 9}) {
                QTest::mouseClick(m_box->splitBar()->countGroup()->button(count), Qt::LeftButton);
            }
        }
        return ModalBoxButton::Ok;
    });
    chooseSplit(16);
    ASSERT_TRUE(QtWaitUntil([&] { return CServerCalls::runningCount() == 0; }));
    EXPECT_EQ(
        boxTexts(),
        QStringList{ui("Tip.The configuration failed! May the device not support this split.")});
    EXPECT_EQ(m_platform->Dms().Log().Count(CYQOP_cuDevSet), before + 3);
    EXPECT_EQ(splitHeld(), std::make_pair(50u, 0u));
    EXPECT_EQ(shownWindows(), 9);
}

}  // namespace
