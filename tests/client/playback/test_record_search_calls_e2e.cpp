// The playback page's record search against a slow server, as an operator meets it with the
// real SDK against the simulated platform: the search, its page turns, the check before a
// download by time and the time axis' ranges wait off the GUI thread, the page shows that it
// works and starts no second search, and a page or window gone before its answer gets nothing.
#include <QSignalSpy>
#include <QTimer>

#include <functional>

#include "client/controller/calls/ServerCalls.h"
#include "client/controller/playback/Playback.h"
#include "client/controller/playback/RecordSearch.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/playback/PlaybackPageFixture.h"

namespace {

using sendral::test::QtWaitUntil;

class RecordSearchCallsTest : public PlaybackPageFixture {
protected:
    static constexpr int kIpcRecords = 70;  // a page of 64 and one of 6

    void configureCms(SimCmsConfig& config) override {
        PlaybackPageFixture::configureCms(config);
        for (uint32_t i = 0; i < kIpcRecords; ++i) {
            config.recordings.push_back({"ipc-1$0", 2, kT0 + i * 30, kT0 + (i + 1) * 30, "ipc.ps",
                                         64, m_media.Url("/rec/a")});
        }
    }
    CRecordSearch* search() const { return m_client->playback()->search(); }
    CSearchResultPanel* results() const { return m_page->resultPanel(); }
    size_t queries() const { return m_platform->Cms().Log().Count(CYQOP_cuQueryRecord); }
    int rows() const { return m_client->resultModel()->rowCount(); }
    // Every way to ask for a search, pressed while one works: none may reach the server.
    void pressAllAgain() {
        form()->onSearched();
        form()->onDownloadByTime();
        results()->onPageNext();
        results()->onPagePre();
    }
    // The form and the result list show that the search works, or that it does not.
    void expectWorking(bool working) {
        EXPECT_EQ(search()->searchRunning(), working);
        EXPECT_EQ(form()->searchButton->isEnabled(), !working);
        EXPECT_EQ(form()->downloadByTimeButton->isEnabled(), !working);
        EXPECT_EQ(results()->nextPageButton()->isEnabled(), !working);
        EXPECT_EQ(results()->previousPageButton()->isEnabled(), !working);
        const Qt::CursorShape shape = working ? Qt::BusyCursor : Qt::ArrowCursor;
        EXPECT_EQ(form()->cursor().shape(), shape);
        EXPECT_EQ(results()->cursor().shape(), shape);
    }
};

// Each search call with its query's answer held: the click returns at once with the page showing
// that it works, a second press of any search meanwhile asks nothing more, the GUI thread serves
// its events while the answer is held, and the answer shows once it is let go.
TEST_F(RecordSearchCallsTest, SearchCallsAgainstASlowServerNeverHoldTheGuiThreadAndRunOnce) {
    openPage();
    tickChannel(QStringLiteral("ipc-1"));
    chooseDeviceSource();
    setSpan(kT0, kT0 + kIpcRecords * 30);
    // The download queue stands still: a download by time asks only its check here.
    m_client->playback()->stopWorker();
    QAbstractItemModel* downloads = m_client->downloadModel();
    QSignalSpy searched(form(), &CPlaybackOption::searched);
    QSignalSpy turned(results(), &CSearchResultPanel::pageChanged);
    struct Case {
        const char* name;
        int tab;  // of the left panel, where the button is
        QAbstractButton* press;
        std::function<bool()> shown;  // the answer is on the page
    };
    const Case cases[] = {
        {"search", 0, form()->searchButton,
         [&] { return searched.count() == 1 && searched[0][4].toBool() && rows() == 64; }},
        {"next page", 1, results()->nextPageButton(),
         [&] { return turned.count() == 1 && rows() == kIpcRecords - 64; }},
        {"previous page", 1, results()->previousPageButton(),
         [&] { return turned.count() == 2 && rows() == 64; }},
        {"download by time", 0, form()->downloadByTimeButton,
         [&] { return downloads->rowCount() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showLeftPage(c.tab);
        const size_t asked = queries();
        m_platform->Cms().DelayAnswers(CYQOP_cuQueryRecord, CSimServer::kHoldForever, -1);
        // Armed before the click, it runs at the GUI thread's first turn after the click: a
        // call made on the GUI thread would still hold it there, its answer never coming.
        bool guiTurn = false;
        QTimer::singleShot(0, [&] { guiTurn = true; });
        QTest::mouseClick(c.press, Qt::LeftButton);
        expectWorking(true);
        pressAllAgain();
        EXPECT_FALSE(c.shown()) << "the click returned before the answer";
        ASSERT_TRUE(QtWaitUntil([&] { return guiTurn && queries() > asked; }));
        EXPECT_TRUE(search()->searchRunning()) << "the GUI thread ran while the answer was held";
        EXPECT_FALSE(c.shown());
        m_platform->Cms().ReleaseAnswers(CYQOP_cuQueryRecord);
        ASSERT_TRUE(QtWaitUntil([&] { return !search()->searchRunning() && c.shown(); }));
        EXPECT_EQ(queries(), asked + 1);
        expectWorking(false);
    }
    EXPECT_TRUE(m_boxes.isEmpty());
}

// A play by time whose record ranges' answer is held: the window shows that it requests while
// the GUI thread serves its events, then, the answer let go, the ranges are drawn on its row and
// it plays.
TEST_F(RecordSearchCallsTest, PlayByTimeReadsItsRangesOffTheGuiThread) {
    CPlayBackPanel* page = openPage();
    clickWindow(1);
    tickChannel(longChannel());
    chooseDeviceSource();
    setSpan(kT0 + 60, kT0 + 1200);
    CTimePanelItem* strip = page->timePanel()->rowStrip(1);
    const size_t asked = queries();
    m_platform->Cms().DelayAnswers(CYQOP_cuQueryRecord, CSimServer::kHoldForever, -1);
    // Runs at the GUI thread's first turn after the click, which a read of the ranges on the GUI
    // thread would hold until the held answer came.
    bool guiTurn = false;
    QTimer::singleShot(0, [&] { guiTurn = true; });
    QTest::mouseClick(form()->playByTimeButton, Qt::LeftButton);
    EXPECT_TRUE(m_client->playback()->isStarting(window(1)));
    EXPECT_EQ(surfaceAt(1)->message(), ui("Request channel"));
    EXPECT_TRUE(strip->recordRanges().isEmpty()) << "the click returned before the answer";
    ASSERT_TRUE(QtWaitUntil([&] { return guiTurn && queries() > asked; }));
    EXPECT_TRUE(m_client->playback()->isStarting(window(1)));
    EXPECT_TRUE(strip->recordRanges().isEmpty());
    m_platform->Cms().ReleaseAnswers(CYQOP_cuQueryRecord);
    ASSERT_TRUE(waitPlaying(1));
    EXPECT_EQ(strip->recordRanges(), (QList<TimeRange>{longSpan()}));
    // The record's part inside the asked span, as played.
    const TimeRange played{qMax(longSpan().first, at(kT0 + 60)),
                           qMin(longSpan().second, at(kT0 + 1200))};
    EXPECT_TRUE(strip->highlightRanges().contains(played)) << "the range read, as played";
    EXPECT_EQ(m_platform->Cms().Playbacks().size(), 1u);
}

// A window closed while its ranges are read starts no playback and draws nothing; a page closed
// while its search is read gets no answer (the controller still lists it for the next page).
TEST_F(RecordSearchCallsTest, AWindowOrPageGoneBeforeItsAnswerGetsNothing) {
    CPlayBackPanel* page = openPage();
    clickWindow(1);
    tickChannel(longChannel());
    chooseDeviceSource();
    setSpan(kT0 + 60, kT0 + 1200);
    CTimePanelItem* strip = page->timePanel()->rowStrip(1);
    QSignalSpy times(m_client, QOverload<QDateTime, QDateTime, int>::of(&CClient::recordTimes));
    size_t asked = queries();
    m_platform->Cms().DelayAnswers(CYQOP_cuQueryRecord, CSimServer::kHoldForever, -1);
    QTest::mouseClick(form()->playByTimeButton, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return queries() > asked; }));
    m_client->closePlayback(window(1), false);  // as the window's close does
    EXPECT_FALSE(m_client->playback()->isStarting(window(1)));
    m_platform->Cms().ReleaseAnswers(CYQOP_cuQueryRecord);
    ASSERT_TRUE(QtWaitUntil([&] { return CServerCalls::runningCount() == 0; }));
    EXPECT_EQ(times.count(), 0);
    EXPECT_TRUE(strip->recordRanges().isEmpty());
    EXPECT_EQ(recordAt(1)->playHandle, 0);
    EXPECT_TRUE(m_platform->Cms().Playbacks().empty());

    tickChannel(QStringLiteral("ipc-1"));
    setSpan(kT0, kT0 + kIpcRecords * 30);
    asked = queries();
    m_platform->Cms().DelayAnswers(CYQOP_cuQueryRecord, CSimServer::kHoldForever, -1);
    QTest::mouseClick(form()->searchButton, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return queries() > asked; }));
    m_page.reset();
    m_platform->Cms().ReleaseAnswers(CYQOP_cuQueryRecord);
    ASSERT_TRUE(QtWaitUntil([&] { return !search()->searchRunning(); }));
    EXPECT_EQ(rows(), 64);
    EXPECT_EQ(search()->queryNextPage(), kIpcRecords - 64);
    EXPECT_TRUE(m_boxes.isEmpty());
}

}  // namespace
