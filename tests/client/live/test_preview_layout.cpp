// The window layout file against the simulated platform through the real SDK: the live page's
// pages, playing channels, colours and play modes saved as the program quits and restored at the
// next start, and saved when the CMS drops and restored by the re-login.

#include <QButtonGroup>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "client/controller/settings/LocalSettings.h"
#include "client/live/DisplayBox.h"
#include "client/live/PreviewLayout.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtWaitUntil.h"

using sendral::test::QtWaitUntil;

namespace {

class PreviewLayoutE2eTest : public LivePageTest {
protected:
    QString path() const { return m_dir.path() + QStringLiteral("/preview.xml"); }
    // The layout of the page as it is now: restart() makes the page again.
    CPreviewLayout layout() const { return CPreviewLayout({box(), nullptr}, path()); }
    QByteArray fileText() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The program quits (the page and its windows go) and starts again: a new page, shown.
    void restart() {
        m_page.reset();
        m_page = std::make_unique<CMonitorPanel>();
        m_page->resize(1100, 760);
        m_page->show();
        ASSERT_TRUE(sendral::test::WaitExposed(m_page.get()));
    }
    QList<int> pageCounts() const {
        QList<int> counts;
        for (int p = 0; p < wall()->GetPageCount(); ++p) {
            counts << wall()->GetPageWndNum(p);
        }
        return counts;
    }
    QList<int> colours(int index) const {
        const CPlayWndInfo* r = recordAt(index);
        return {r->colorChanged, r->brightness, r->contrast, r->saturation, r->hue};
    }
    // Pages of 4 and 9 windows; car-1-1 on the main stream in window 0 with its colours set
    // from the colour panel, van-1-1 on the sub stream in window 6 (page 2) in play mode 4
    // from the window menu, and colours kept for the idle window 2.
    void playTwoPages() {
        openPage();
        wall()->SetShowWndNum(4, 0, true);
        wall()->SetShowWndNum(9, 1, true);
        ASSERT_EQ(pageCounts(), (QList<int>{4, 9}));
        m_client->onOpenVideo(window(0), QStringLiteral("car-1-1"), 1, 1, QString());
        m_client->onOpenVideo(window(6), QStringLiteral("van-1-1"), 2, 1, QString());
        ASSERT_TRUE(waitVideo(0));
        wall()->SetCurrentPage(1);
        ASSERT_TRUE(waitVideo(6));
        wall()->SetCurrentPage(0);
        wall()->SetActiveWnd(window(0), true);
        box()->onColorDefault(80, 70, 60, 50);
        recordAt(2)->setColor(20, 30, 40, 120);
        wall()->SetActiveWnd(window(6), true);
        box()->onPlayMode(box()->playModeActions().at(4));
        ASSERT_EQ(recordAt(6)->fluency, 4);
    }

    QTemporaryDir m_dir;
};

}  // namespace

// Saved on quit, restored at the next start: with ResumeLastTask the channels reopen with
// their streams and play modes; without it only the counts and colours come back, until a
// forced restore (the re-login's) reopens them.
TEST_F(PreviewLayoutE2eTest, TwoPagesSavedOnQuitAndRestoredAtTheNextStart) {
    playTwoPages();
    ASSERT_TRUE(layout().save());
    const QByteArray text = fileText();
    EXPECT_TRUE(text.contains("<monitor Page=\"2\" WndCount=\"4,9\" bProj=\"0\" ProjName=\"\">"))
        << text.data();
    EXPECT_TRUE(
        text.contains("WndNo=\"0\" RealPlayType=\"1\" ChannelID=\"car-1-1\" "
                      "PlayStatus=\"1\" DefaultColor=\"80:70:60:50\""))
        << text.data();
    EXPECT_TRUE(
        text.contains("WndNo=\"6\" RealPlayType=\"2\" ChannelID=\"van-1-1\" "
                      "PlayStatus=\"1\" Fluency=\"4\""))
        << text.data();
    EXPECT_TRUE(text.contains("<Wnd WndNo=\"2\" DefaultColor=\"20:30:40:120\" />")) << text.data();

    m_client->localSettings()->resumeLastTask = true;
    restart();
    ASSERT_EQ(pageCounts(), (QList<int>{4}));
    ASSERT_TRUE(layout().restore(false));
    EXPECT_EQ(pageCounts(), (QList<int>{4, 9}));
    EXPECT_EQ(CPlayWndManager::instance()->planWindowCount, 4);
    ASSERT_TRUE(waitVideo(0));
    wall()->SetCurrentPage(1);
    ASSERT_TRUE(waitVideo(6));
    EXPECT_EQ(recordAt(0)->channelId, QStringLiteral("car-1-1"));
    EXPECT_EQ(recordAt(0)->stream, 1);
    EXPECT_EQ(recordAt(6)->channelId, QStringLiteral("van-1-1"));
    EXPECT_EQ(recordAt(6)->stream, 2);
    EXPECT_TRUE(QtWaitUntil([&] { return recordAt(6)->fluency == 4; })) << "play mode applied";
    EXPECT_EQ(colours(0), (QList<int>{1, 80, 70, 60, 50}));
    EXPECT_EQ(colours(2), (QList<int>{1, 20, 30, 40, 120}));
    EXPECT_EQ(playing(9), (QStringList{"car-1-1", "", "", "", "", "", "van-1-1", "", ""}));

    // Saved again on this quit; the next start without ResumeLastTask opens nothing.
    ASSERT_TRUE(layout().save());
    m_client->localSettings()->resumeLastTask = false;
    restart();
    const size_t videos = m_platform->Cms().VideoSessions().size();
    ASSERT_TRUE(layout().restore(false));
    EXPECT_EQ(pageCounts(), (QList<int>{4, 9}));
    EXPECT_EQ(colours(0), (QList<int>{1, 80, 70, 60, 50}));
    EXPECT_EQ(colours(2), (QList<int>{1, 20, 30, 40, 120}));
    EXPECT_EQ(recordAt(6)->fluency, 4) << "the pending play mode is kept for the next open";
    EXPECT_EQ(recordAt(0)->openType, 0);
    EXPECT_EQ(recordAt(6)->openType, 0);
    EXPECT_EQ(m_platform->Cms().VideoSessions().size(), videos);

    // The re-login's forced restore reopens them.
    ASSERT_TRUE(layout().restore(true));
    EXPECT_TRUE(waitPlaying({"car-1-1", "", "", "", "", "", "van-1-1"}));
    wall()->SetCurrentPage(1);
    EXPECT_TRUE(waitVideo(6));
}

// Extra pages after the last one holding a video are not saved, so no start brings back their
// empty tabs; an empty page before one that holds a video keeps its place.
TEST_F(PreviewLayoutE2eTest, EmptyExtraPagesAtTheEndAreNotSaved) {
    struct Row {
        int openIn;  // the window opened, of three pages of 4
        QList<int> restored;
    } rows[] = {{0, {4}}, {5, {4, 4}}, {9, {4, 4, 4}}};
    openPage();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.openIn);
        restart();
        wall()->SetShowWndNum(4, 0, true);
        wall()->SetShowWndNum(4, 1, true);
        wall()->SetShowWndNum(4, 2, true);
        ASSERT_EQ(pageCounts(), (QList<int>{4, 4, 4}));
        m_client->onOpenVideo(window(r.openIn), QStringLiteral("car-1-1"), 1, 1, QString());
        ASSERT_EQ(recordAt(r.openIn)->channelId, QStringLiteral("car-1-1"));
        ASSERT_TRUE(layout().save());
        m_client->onCloseVideoAll();
        restart();
        ASSERT_TRUE(layout().restore(false));
        EXPECT_EQ(pageCounts(), r.restored);
    }
}

// A hostile or broken file cannot flood the wall with pages: pages stop at the first whose
// windows do not fit, at most one page per window of the wall, and a file past the size limit
// is not read at all.
TEST_F(PreviewLayoutE2eTest, AFileOfManyPagesRestoresOnlyWhatFits) {
    struct Case {
        const char* name;
        QByteArray counts;  // "WndCount"
        int pages;          // "Page"
        bool read;
        QList<int> restored;
    };
    const auto pagesOf = [](int count, int windows) {
        return QVector<int>(count, windows).toList();
    };
    const auto repeat = [](const QByteArray& part, int times) {
        QByteArray out;
        for (int i = 0; i < times; ++i) {
            out += (i ? "," : "") + part;
        }
        return out;
    };
    const Case cases[] = {
        {"50000 one-window pages", repeat("1", 50000), 50000, true,
         pagesOf(CDisplayBox::kMaxWindows, 1)},
        {"pages of 16 past the wall", repeat("16", 6000), 6000, true, pagesOf(16, 16)},
        {"a page that no longer fits ends them", "64,64,64,64,16,1", 6, true, pagesOf(4, 64)},
        {"a file past the limit", repeat("1", 70000), 70000, false, QList<int>{4}},
    };
    openPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ASSERT_EQ(pageCounts(), (QList<int>{4}));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<preview><monitor Page=\"" +
                   QByteArray::number(c.pages) + "\" WndCount=\"" + c.counts +
                   "\" bProj=\"0\" ProjName=\"\" /></preview>\n");
        file.close();
        EXPECT_EQ(layout().restore(false), c.read);
        EXPECT_EQ(pageCounts(), c.restored);
    }
}

// A save on a disk that fills keeps the layout saved before, whole, and says it failed.
TEST_F(PreviewLayoutE2eTest, ALayoutThatCannotBeWrittenKeepsTheOldFile) {
    openPage();
    ASSERT_TRUE(layout().save());
    const QByteArray before = fileText();
    wall()->SetShowWndNum(9, 0, true);
    m_client->onOpenVideo(window(0), QStringLiteral("car-1-1"), 1, 1, QString());
    ASSERT_TRUE(waitVideo(0));
    {
        sendral::test::FileSizeLimit full(before.size() + 16);
        ASSERT_TRUE(full.Valid());
        EXPECT_FALSE(layout().save());
    }
    EXPECT_EQ(fileText(), before);
    ASSERT_TRUE(layout().save());
    EXPECT_TRUE(fileText().contains("ChannelID=\"car-1-1\"")) << fileText().data();
}

// When the CMS drops, a window counting down to its reopen and a window waiting for its device
// are saved as opened, and the re-login plays both again.
TEST_F(PreviewLayoutE2eTest, WaitingWindowsAtACmsDropPlayAgainAfterTheRelogin) {
    openPage();
    // Neither loop ends by itself while the test runs.
    constexpr int kHourMs = 3600 * 1000;
    CPlayWndManager::instance()->intervals = PlayWindowIntervals{kHourMs, kHourMs};
    QObject::connect(m_client, &CClient::savePreview, m_page.get(), [&](bool) { layout().save(); });
    QObject::connect(m_client, &CClient::restorePreview, m_page.get(),
                     [&](bool force) { layout().restore(force); });
    wall()->SetShowWndNum(9, 0, true);
    m_client->onOpenVideo(window(0), QStringLiteral("car-1-1"), 1, 1, QString());
    m_client->onOpenVideo(window(5), QStringLiteral("car-1-2"), 2, 1, QString());
    ASSERT_TRUE(waitVideo(0));
    ASSERT_TRUE(waitVideo(5));
    recordAt(0)->startReconnect();
    m_client->disconnectChannel(QStringLiteral("car-1-2"));
    ASSERT_TRUE(QtWaitUntil([&] {
        return recordAt(0)->state == CPlayWndInfo::ReconnectCountdown &&
               recordAt(5)->state == CPlayWndInfo::OfflineWait;
    }));

    QSignalSpy status(m_client, &CClient::cmsServerStatus);
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return status.count() >= 1; }));
    const QByteArray text = fileText();
    EXPECT_TRUE(
        text.contains("WndNo=\"0\" RealPlayType=\"1\" ChannelID=\"car-1-1\" PlayStatus=\"1\""))
        << text.data();
    EXPECT_TRUE(
        text.contains("WndNo=\"5\" RealPlayType=\"2\" ChannelID=\"car-1-2\" PlayStatus=\"1\""))
        << text.data();

    ASSERT_TRUE(QtWaitUntil([&] { return status.count() >= 2; }));
    EXPECT_EQ(status.at(1).at(0).toInt(), 1);
    EXPECT_TRUE(waitPlaying({"car-1-1", "", "", "", "", "car-1-2"}));
    EXPECT_EQ(recordAt(5)->stream, 2);
}

// The CMS drops: the controller's savePreview writes the file; the re-login's restorePreview
// reopens the channels (connected as the main window connects them).
TEST_F(PreviewLayoutE2eTest, ACmsDropSavesAndTheReloginRestoresAndReopens) {
    openPage();
    QObject::connect(m_client, &CClient::savePreview, m_page.get(), [&](bool) { layout().save(); });
    QObject::connect(m_client, &CClient::restorePreview, m_page.get(),
                     [&](bool force) { layout().restore(force); });
    wall()->SetShowWndNum(9, 0, true);
    m_client->onOpenVideo(window(0), QStringLiteral("car-1-1"), 1, 1, QString());
    m_client->onOpenVideo(window(5), QStringLiteral("car-1-2"), 1, 1, QString());
    ASSERT_TRUE(waitVideo(0));
    ASSERT_TRUE(waitVideo(5));
    ASSERT_FALSE(QFile::exists(path()));

    QSignalSpy status(m_client, &CClient::cmsServerStatus);
    const size_t videos = m_platform->Cms().VideoSessions().size();
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return status.count() >= 1; }));
    const QByteArray text = fileText();
    EXPECT_TRUE(text.contains("WndCount=\"9\"")) << text.data();
    EXPECT_TRUE(text.contains("WndNo=\"0\" RealPlayType=\"1\" ChannelID=\"car-1-1\""))
        << text.data();
    EXPECT_TRUE(text.contains("WndNo=\"5\" RealPlayType=\"1\" ChannelID=\"car-1-2\""))
        << text.data();

    ASSERT_TRUE(QtWaitUntil([&] { return status.count() >= 2; }));
    EXPECT_EQ(status.at(1).at(0).toInt(), 1);
    EXPECT_TRUE(waitPlaying({"car-1-1", "", "", "", "", "car-1-2"}));
    EXPECT_TRUE(QtWaitUntil([&] { return m_platform->Cms().VideoSessions().size() >= videos + 2; }))
        << "both channels were asked for again";
    EXPECT_EQ(wall()->GetPageWndNum(0), 9);
}
