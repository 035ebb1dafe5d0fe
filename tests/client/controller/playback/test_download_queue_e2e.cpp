// The controller's download queue against the real SDK and the simulated platform: downloads
// one after the other with their progress, a failed one, and a picture record fetched for a
// playback window; the journal of part files that the next start cleans; and the queue's names
// and cell values by table.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cstring>
#include <thread>
#include <vector>

#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/PartFileJournal.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/FileHelpers.h"
#include "client/foundation/PictureFile.h"
#include "client/foundation/PlainToolTip.h"
#include "sdk/core/bus/SessionTimings.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "tests/client/controller/PlaybackFixture.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/support/ToolTipProbe.h"

namespace {

using livewindow::Window;
using sendral::test::QtWaitUntil;

class DownloadQueueE2eTest : public PlaybackFixture {
protected:
    // The bytes the media server sends for the span of recording "a" (ms from its begin).
    std::string served(int fromMs, int toMs) const {
        const CSimMediaClip clip(m_twoColour);
        return m_twoColour.substr(clip.OffsetAt(fromMs),
                                  clip.OffsetAt(toMs) - clip.OffsetAt(fromMs));
    }
    int cell(CClient* client, int row) const {
        return client->downloadModel()->index(row, 2).data().toInt();
    }
    QString fileOf(CClient* client, uint32_t from, uint32_t to) const {
        const auto stamp = [](uint32_t t) {
            return at(t).toString(QStringLiteral("yyyyMMddhhmmss"));
        };
        return client->localSettings()->recordPath + QStringLiteral("/bus%587_front%47left_") +
               stamp(from) + QLatin1Char('_') + stamp(to) + QStringLiteral(".mpg");
    }
};

TEST_F(DownloadQueueE2eTest, DownloadsRunOneAfterTheOther) {
    CClient* client = loggedIn();
    QStandardItemModel* model = client->downloadModel();
    QPair<QDateTime, QDateTime> first{at(kT0 + 1), at(kT0 + 3)};
    QPair<QDateTime, QDateTime> second{at(kT0), at(kT0 + 2)};
    client->downloadRecord(QStringLiteral("car-1-1"), &first, kDeviceSource, 0, nullptr, QString());
    client->downloadRecord(QStringLiteral("car-1-1"), &second, kDeviceSource, 0, nullptr,
                           QString());
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(model->index(1, 0).data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(model->index(0, 1).data().toString(),
              QFileInfo(fileOf(client, kT0 + 1, kT0 + 3)).fileName());
    bool overlapped = false;
    ASSERT_TRUE(QtWaitUntil([&] {
        const int a = cell(client, 0);
        const int b = cell(client, 1);
        overlapped = overlapped || (b != 0 && a != 100);
        return a == 100 && b == 100;
    }));
    EXPECT_FALSE(overlapped) << "the second started before the first ended";
    EXPECT_TRUE(mediatest::ReadFile(fileOf(client, kT0 + 1, kT0 + 3).toStdString()) ==
                served(1000, 3000));
    EXPECT_TRUE(mediatest::ReadFile(fileOf(client, kT0, kT0 + 2).toStdString()) == served(0, 2000));
    EXPECT_EQ(m_platform->Cms().Playbacks().size(), 2u);

    // Removing an ended row takes it out of the table.
    EXPECT_TRUE(client->removeDownloadItem(model->index(1, 0), 0));
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_FALSE(client->removeDownloadItem(QModelIndex(), 0));
}

// The row names the file the download wrote: with the file's own times, and with the free name
// the file got because another file had its name already (that file keeps its bytes).
TEST_F(DownloadQueueE2eTest, TheRowNamesTheFileWritten) {
    CClient* client = loggedIn();
    QPair<QDateTime, QDateTime> span{at(kT0 + 1), at(kT0 + 3)};
    const QString taken = fileOf(client, kT0 + 1, kT0 + 3);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(taken).path()));
    {
        QFile other(taken);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        ASSERT_EQ(other.write("other"), 5);
    }
    client->downloadRecord(QStringLiteral("car-1-1"), &span, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 0) == 100; }));
    const QString written = QFileInfo(taken).path() + QLatin1Char('/') +
                            QFileInfo(taken).completeBaseName() + QStringLiteral("(1).mpg");
    EXPECT_TRUE(mediatest::ReadFile(written.toStdString()) == served(1000, 3000));
    EXPECT_EQ(mediatest::ReadFile(taken.toStdString()), "other");
    EXPECT_EQ(client->downloadModel()->index(0, 1).data().toString(),
              QFileInfo(written).fileName());
}

// The media server stalls a running download with its connection kept: once the queue's clock
// has passed its bound without progress, the item fails saying so, its part file goes, and the
// next item downloads.
TEST_F(DownloadQueueE2eTest, StalledDownloadFailsAndTheNextRuns) {
    CClient* client = loggedIn();
    qint64 now = 0;
    client->playback()->downloads()->setClock([&now] { return now; });
    QPair<QDateTime, QDateTime> endless = longSpan();
    QPair<QDateTime, QDateTime> next{at(kT0), at(kT0 + 2)};
    client->downloadRecord(longChannel(), &endless, kDeviceSource, 0, nullptr, QString());
    client->downloadRecord(QStringLiteral("car-1-1"), &next, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 0) != 0 && runningOn(longChannel()) > 0; }));
    const DownloadItem* running = client->playback()->downloads()->currentItem();
    ASSERT_NE(running, nullptr);
    const QString partial = running->partialFile;
    ASSERT_TRUE(QtWaitUntil([&] { return QFileInfo(partial).size() > 0; }));
    m_media.StallConnections();
    EXPECT_EQ(cell(client, 1), 0) << "the next waits while the first runs";
    // The queue's clock passes the bound after each look (progress on its way before the stall
    // may still come in between) until the first item fails. The look comes first: the queue
    // starts the next item in the same turn that fails the first, and a step after that would
    // put the fresh download past the bound as well.
    ASSERT_TRUE(QtWaitUntil([&] {
        if (cell(client, 0) == downloadqueue::kFailedCell) {
            return true;
        }
        now += CDownloadQueue::kStalledDownloadMs;
        return false;
    }));
    // Then the clock stands while the next item downloads.
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 1) == 100; }));
    EXPECT_EQ(cell(client, 0), downloadqueue::kFailedCell);
    EXPECT_EQ(client->downloadModel()->index(0, 2).data(Qt::ToolTipRole).toString(),
              plainToolTip(ui("download stalled")));
    EXPECT_FALSE(QFileInfo::exists(partial)) << "the part file is removed";
    EXPECT_EQ(runningOn(longChannel()), 0);
    EXPECT_TRUE(mediatest::ReadFile(fileOf(client, kT0, kT0 + 2).toStdString()) == served(0, 2000));
}

// The CMS's catalogue carries no size for any recording.
class DownloadQueueWithoutSizeTest : public DownloadQueueE2eTest {
protected:
    void configureCms(SimCmsConfig& config) override {
        DownloadQueueE2eTest::configureCms(config);
        for (SimCmsRecording& recording : config.recordings) {
            recording.sizeKb = 0;
        }
    }
};

// A download of records without size whose media server sends a frame every 20 s of the
// queue's clock: the SDK tells progress every tenth frame only, less often than the queue's
// bound, but the queue goes by the data its file takes, and the download completes.
TEST_F(DownloadQueueWithoutSizeTest, SlowDownloadCompletesWhileItsDataArrives) {
    CClient* client = loggedIn();
    // The queue's clock runs 30 times as fast as the real one: its bound is 4 s of real time.
    constexpr qint64 kScale = 30;
    constexpr int kFrames = 8;
    QElapsedTimer real;
    real.start();
    client->playback()->downloads()->setClock([real] { return real.elapsed() * kScale; });
    const std::string expected = served(0, 1000);
    m_media.PaceRecordings(static_cast<int>(20000 / kScale), expected.size() / kFrames + 1);
    QPair<QDateTime, QDateTime> span{at(kT0), at(kT0 + 1)};
    client->downloadRecord(QStringLiteral("car-1-1"), &span, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] {
        const int shown = cell(client, 0);
        return shown == 100 || shown == downloadqueue::kFailedCell;
    }));
    EXPECT_EQ(cell(client, 0), 100);
    EXPECT_GT(real.elapsed() * kScale, CDownloadQueue::kStalledDownloadMs)
        << "the download ran past the bound";
    EXPECT_TRUE(mediatest::ReadFile(fileOf(client, kT0, kT0 + 1).toStdString()) == expected);
}

TEST_F(DownloadQueueE2eTest, PictureRecordIsFetchedForTheWindow) {
    CClient* client = loggedIn();
    Window window(411);
    QSignalSpy pictures(client, &CClient::playPicture);
    const QString file = pictureRecordFile();
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(file.startsWith(m_temp.path()));
    QPair<QDateTime, QDateTime> range{at(kT0 + 1), at(kT0 + 3)};
    client->downloadRecord(QStringLiteral("car-1-1"), &range, kDeviceSource, 6, window.handle,
                           QStringLiteral("[a@gate]"));
    EXPECT_EQ(range.first, at(kT0 - 1)) << "widened by 2 s in place";
    EXPECT_EQ(range.second, at(kT0 + 5));
    EXPECT_EQ(client->downloadModel()->rowCount(), 0) << "no table row";
    ASSERT_TRUE(QtWaitUntil([&] { return pictures.count() == 1; }));
    EXPECT_EQ(pictures.at(0).at(0).value<HWND>(), window.handle);
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_EQ(QFileInfo(QFileInfo(file).path()).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

// The SDK's own 0 % reports, then 35 and 100 through the same callback entry (from a thread
// of its own, as the SDK calls it) for the running download: each shows in its progress cell
// as it arrives, and the 100 ends the item and frees the queue.
TEST_F(DownloadQueueE2eTest, ProgressCellsFollowTheCallbacks) {
    CClient* client = loggedIn();
    CClientPrivate* d = client->findChild<CClientPrivate*>();
    ASSERT_NE(d, nullptr);
    QList<QPair<int, int>> shown;  // (percent, its cell right after)
    QObject::connect(d, &CClientPrivate::process, client, [&](int, int percent) {
        shown.append({percent, cell(client, 0)});
    });
    QPair<QDateTime, QDateTime> span = longSpan();
    client->downloadRecord(longChannel(), &span, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.first(), qMakePair(0, downloadqueue::kStartedCell));
    const int playId = runningOn(longChannel());
    ASSERT_GT(playId, 0);
    const auto report = [&](int percent) {
        std::thread([=] { CClientPrivate::playbackCallBack(playId, percent, d); }).join();
    };
    report(35);
    ASSERT_TRUE(QtWaitUntil([&] { return shown.contains(qMakePair(35, 35)); }));
    report(100);
    ASSERT_TRUE(QtWaitUntil([&] { return shown.last() == qMakePair(100, 100); }));
    for (const auto& pair : shown) {
        EXPECT_EQ(pair.second, downloadqueue::progressCell(pair.first)) << pair.first;
    }
    EXPECT_EQ(runningOn(longChannel()), 0) << "the download is no longer registered";
    // The queue is free: the next download runs to its end.
    QPair<QDateTime, QDateTime> next{at(kT0), at(kT0 + 2)};
    client->downloadRecord(QStringLiteral("car-1-1"), &next, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 1) == 100; }));
    EXPECT_EQ(cell(client, 0), 100) << "an ended row keeps its last value";
}

// Removing a waiting row only takes it out; removing the running one stops it in the SDK and
// the next waiting one starts.
TEST_F(DownloadQueueE2eTest, RemovingTheRunningDownloadStopsItAndTheNextStarts) {
    CClient* client = loggedIn();
    QStandardItemModel* model = client->downloadModel();
    QPair<QDateTime, QDateTime> span = longSpan();
    QPair<QDateTime, QDateTime> waiting{at(kT0 + 1), at(kT0 + 3)};
    QPair<QDateTime, QDateTime> last{at(kT0), at(kT0 + 2)};
    client->downloadRecord(longChannel(), &span, kDeviceSource, 0, nullptr, QString());
    client->downloadRecord(QStringLiteral("car-1-1"), &waiting, kDeviceSource, 0, nullptr,
                           QString());
    client->downloadRecord(QStringLiteral("car-1-1"), &last, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 0) == downloadqueue::kStartedCell; }));
    const int playId = runningOn(longChannel());
    ASSERT_GT(playId, 0);

    EXPECT_TRUE(client->removeDownloadItem(model->index(1, 0), 0));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 0).data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(runningOn(longChannel()), playId) << "the running one runs on";
    EXPECT_EQ(downloadsStarted(), 1u);

    // The row after a removed one: the page passes how many rows went before it.
    EXPECT_TRUE(client->removeDownloadItem(model->index(1, 0), 1));
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(runningOn(longChannel()), 0);
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 0) == 100; }));
    EXPECT_EQ(downloadsStarted(), 2u);
    EXPECT_TRUE(mediatest::ReadFile(fileOf(client, kT0, kT0 + 2).toStdString()) == served(0, 2000));
    EXPECT_TRUE(QtWaitUntil([&] {
        for (const SimRtspRequest& r : m_media.Requests()) {
            if (r.method == "TEARDOWN" && r.path.rfind("/rec/long", 0) == 0) {
                return true;
            }
        }
        return false;
    })) << "the stop reaches the media server";
}

// A download whose stream breaks off mid-way ends as failed from its progress report alone,
// and the queue moves on.
TEST_F(DownloadQueueE2eTest, ABrokenDownloadEndsAsFailedAndTheNextStarts) {
    CClient* client = loggedIn();
    QPair<QDateTime, QDateTime> span = longSpan();
    QPair<QDateTime, QDateTime> next{at(kT0), at(kT0 + 2)};
    client->downloadRecord(longChannel(), &span, kDeviceSource, 0, nullptr, QString());
    client->downloadRecord(QStringLiteral("car-1-1"), &next, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 0) == downloadqueue::kStartedCell; }));
    m_media.DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 1) == 100; }));
    EXPECT_EQ(cell(client, 0), downloadqueue::kFailedCell);
    EXPECT_FALSE(client->downloadModel()->index(0, 2).data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_EQ(runningOn(longChannel()), 0);
}

// What refuses the first download's start.
enum class StartRefusal {
    Setup,        // the media server refuses its SETUP
    RecordQuery,  // the CMS refuses the record query before it
};
struct RefusedStartCase {
    const char* name;
    StartRefusal refusal;
    size_t started;  // downloads the CMS started for the three items
};

class RefusedStartTest : public DownloadQueueE2eTest,
                         public testing::WithParamInterface<RefusedStartCase> {};

// A start refused ends the item as failed, with the reason, and is never tried again: the next
// item starts, and so does one queued after it, with one record query each.
TEST_P(RefusedStartTest, EndsAsFailedAndIsNotTriedAgain) {
    const RefusedStartCase c = GetParam();
    CClient* client = loggedIn();
    const size_t queries = m_platform->Cms().Log().Count(CYQOP_cuQueryRecord);
    if (c.refusal == StartRefusal::Setup) {
        m_media.RefuseSetups(1);
    } else {
        m_platform->Cms().RefuseNext(CYQOP_cuQueryRecord, 500);
    }
    QPair<QDateTime, QDateTime> first{at(kT0 + 1), at(kT0 + 3)};
    QPair<QDateTime, QDateTime> second{at(kT0), at(kT0 + 2)};
    client->downloadRecord(QStringLiteral("car-1-1"), &first, kDeviceSource, 0, nullptr, QString());
    client->downloadRecord(QStringLiteral("car-1-1"), &second, kDeviceSource, 0, nullptr,
                           QString());
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 1) == 100; }));
    EXPECT_EQ(cell(client, 0), downloadqueue::kFailedCell);
    EXPECT_FALSE(client->downloadModel()->index(0, 2).data(Qt::ToolTipRole).toString().isEmpty());
    // Items start in number order: a retry of the refused one would come before this one.
    QPair<QDateTime, QDateTime> third{at(kT0 + 6), at(kT0 + 8)};
    client->downloadRecord(QStringLiteral("car-1-1"), &third, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 2) == 100; }));
    EXPECT_EQ(cell(client, 0), downloadqueue::kFailedCell);
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuQueryRecord) - queries, 3u);
    EXPECT_EQ(downloadsStarted(), c.started);
    EXPECT_FALSE(QFileInfo::exists(fileOf(client, kT0 + 1, kT0 + 3)));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedStartTest,
    testing::Values(RefusedStartCase{"Setup", StartRefusal::Setup, 3},
                    RefusedStartCase{"RecordQuery", StartRefusal::RecordQuery, 2}),
    [](const testing::TestParamInfo<RefusedStartCase>& info) { return info.param.name; });

// A record folder so long that no file name fits under the path's bound: the item ends as failed
// with the reason at once, nothing asked of the SDK, and once the folder is short again only the
// next item runs.
TEST_F(DownloadQueueE2eTest, APathTheSdkRefusesEndsAsFailed) {
    CClient* client = loggedIn();
    const QString folder = client->localSettings()->recordPath;
    client->localSettings()->recordPath =
        folder + QLatin1Char('/') + QString(200, QLatin1Char('x'));
    const size_t queries = m_platform->Cms().Log().Count(CYQOP_cuQueryRecord);
    QPair<QDateTime, QDateTime> first{at(kT0 + 1), at(kT0 + 3)};
    client->downloadRecord(QStringLiteral("car-1-1"), &first, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 0) == downloadqueue::kFailedCell; }));
    EXPECT_EQ(client->downloadModel()->index(0, 2).data(Qt::ToolTipRole).toString(),
              CErrorMessager::instance()->errorText(P_CLIENT_ERR_LOCAL_FILE));
    EXPECT_EQ(client->downloadModel()->index(0, 1).data().toString(),
              QFileInfo(fileOf(client, kT0 + 1, kT0 + 3)).fileName())
        << "the name a shorter folder would hold";
    client->localSettings()->recordPath = folder;
    QPair<QDateTime, QDateTime> second{at(kT0), at(kT0 + 2)};
    client->downloadRecord(QStringLiteral("car-1-1"), &second, kDeviceSource, 0, nullptr,
                           QString());
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 1) == 100; }));
    EXPECT_EQ(cell(client, 0), downloadqueue::kFailedCell);
    EXPECT_EQ(m_platform->Cms().Log().Count(CYQOP_cuQueryRecord) - queries, 1u);
    EXPECT_EQ(downloadsStarted(), 1u);
    EXPECT_FALSE(QFileInfo::exists(fileOf(client, kT0 + 1, kT0 + 3)));
}

// A download refused at its start because its folder takes no file: its row says "The download
// failed." with the folder and the cause (a folder under a plain file; not as root, who writes
// anywhere, a read-only folder).
TEST_F(DownloadQueueE2eTest, ARefusedDownloadNamesItsFolderAndTheCause) {
    CClient* client = loggedIn();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QFile plain(temp.filePath(QStringLiteral("plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString readOnly = temp.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    struct Row {
        QString folder;
        int cause;
    };
    std::vector<Row> rows = {{temp.filePath(QStringLiteral("plain.txt/rec")), ENOTDIR}};
    if (::geteuid() != 0) {
        rows.push_back({readOnly, EACCES});
    }
    int row = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.folder.toStdString());
        client->localSettings()->recordPath = r.folder;
        QPair<QDateTime, QDateTime> span{at(kT0 + 1), at(kT0 + 3)};
        client->downloadRecord(QStringLiteral("car-1-1"), &span, kDeviceSource, 0, nullptr,
                               QString());
        ASSERT_TRUE(QtWaitUntil([&] { return cell(client, row) == downloadqueue::kFailedCell; }));
        EXPECT_EQ(client->downloadModel()->index(row, 2).data(Qt::ToolTipRole).toString(),
                  plainToolTip(QStringLiteral("%1 %2: %3")
                                   .arg(uiText("download failed"), r.folder,
                                        QString::fromLocal8Bit(std::strerror(r.cause)))));
        ++row;
    }
    QFile::setPermissions(readOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The same span downloaded again: a repeat that breaks off leaves the first file whole and no
// partial file behind; a repeat that finishes goes to a free name beside it.
TEST_F(DownloadQueueE2eTest, ARepeatDownloadNeverOverwritesTheFirst) {
    CClient* client = loggedIn();
    const auto queue = [&] {
        QPair<QDateTime, QDateTime> span{at(kT0 + 1), at(kT0 + 3)};
        client->downloadRecord(QStringLiteral("car-1-1"), &span, kDeviceSource, 0, nullptr,
                               QString());
    };
    const QString file = fileOf(client, kT0 + 1, kT0 + 3);
    const QDir folder(client->localSettings()->recordPath);
    const auto files = [&] { return folder.entryList(QDir::Files, QDir::Name); };
    queue();
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 0) == 100; }));
    ASSERT_TRUE(mediatest::ReadFile(file.toStdString()) == served(1000, 3000));

    m_media.DropAfterFrames(3);
    queue();
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 1) == downloadqueue::kFailedCell; }));
    EXPECT_TRUE(mediatest::ReadFile(file.toStdString()) == served(1000, 3000));
    EXPECT_EQ(files(), QStringList{QFileInfo(file).fileName()}) << "no partial file";

    m_media.DropAfterFrames(0);
    queue();
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 2) == 100; }));
    const QString second = QFileInfo(file).completeBaseName() + QStringLiteral("(1).mpg");
    EXPECT_EQ(files(), (QStringList{second, QFileInfo(file).fileName()}));
    EXPECT_TRUE(mediatest::ReadFile(file.toStdString()) == served(1000, 3000));
    EXPECT_TRUE(mediatest::ReadFile(folder.filePath(second).toStdString()) == served(1000, 3000));
}

// A running download removed by the operator leaves no partial file.
TEST_F(DownloadQueueE2eTest, RemovingTheRunningDownloadLeavesNoFile) {
    CClient* client = loggedIn();
    QPair<QDateTime, QDateTime> span = longSpan();
    client->downloadRecord(longChannel(), &span, kDeviceSource, 0, nullptr, QString());
    const QDir folder(client->localSettings()->recordPath);
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 0) == downloadqueue::kStartedCell; }));
    ASSERT_TRUE(QtWaitUntil([&] { return !folder.entryList(QDir::Files).isEmpty(); }));
    EXPECT_TRUE(folder.entryList(QDir::Files).first().endsWith(QStringLiteral(".part")));
    EXPECT_TRUE(client->removeDownloadItem(client->downloadModel()->index(0, 0), 0));
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList());
}

// A running download's part file is listed in the run's journal before it is written; a queue
// made meanwhile (another process's) leaves it, as its run lives; the clear-up removes the part
// file and the journal.
TEST_F(DownloadQueueE2eTest, ARunningDownloadsPartFileIsListedForTheNextStart) {
    CClient* client = loggedIn();
    QPair<QDateTime, QDateTime> span = longSpan();
    client->downloadRecord(longChannel(), &span, kDeviceSource, 0, nullptr, QString());
    const QDir folder(client->localSettings()->recordPath);
    ASSERT_TRUE(QtWaitUntil([&] { return !folder.entryList(QDir::Files).isEmpty(); }));
    const QString part = folder.filePath(folder.entryList(QDir::Files).first());
    ASSERT_TRUE(part.endsWith(QStringLiteral(".part")));
    const QDir journals(m_appDir + QStringLiteral("/download-parts"));
    const auto listed = [&] {
        QByteArray all;
        for (const QString& name : journals.entryList({QStringLiteral("*.list")}, QDir::Files)) {
            QFile list(journals.filePath(name));
            all += list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray();
        }
        return all;
    };
    EXPECT_TRUE(listed().contains(QFile::encodeName(part) + '\n')) << listed().constData();
    {
        const CPartFileJournal another(journals.path());
        EXPECT_EQ(another.removedAtStart(), QStringList());
    }
    EXPECT_TRUE(QFileInfo::exists(part));

    CClient::release();
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_EQ(listed(), QByteArray());
}

// The part files of runs that ended without their clear-up (killed, the machine down) go at the
// next start: only those their journals listed, only part files, and none of a run that lives
// or that closed its journal.
TEST(PartFileJournal, TheNextStartRemovesWhatEndedRunsLeft) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString journals = temp.path() + QStringLiteral("/journals");
    const auto file = [&](const char* name) { return temp.path() + QLatin1Char('/') + name; };
    for (const char* name :
         {"ended.part", "notes.txt", "closed.part", "living.part", "unlisted.part"}) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    CPartFileJournal living(journals);
    EXPECT_TRUE(living.add(file("living.part")));
    CPartFileJournal closed(journals);
    EXPECT_TRUE(closed.add(file("closed.part")));
    closed.close();
    EXPECT_FALSE(closed.add(file("closed.part")));
    {
        CPartFileJournal ended(journals);
        EXPECT_TRUE(ended.add(file("ended.part")));
        EXPECT_TRUE(ended.add(file("notes.txt")));
        EXPECT_TRUE(ended.add(file("never-made.part")));
    }
    // Runs killed with their locks still in place (the lock names a process that has ended):
    // one listed a part file, one ended before its first download and left only its lock.
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QByteArray goneLock =
        QByteArray::number(gonePid) + "\nClient\n" + QSysInfo::machineHostName().toUtf8() + '\n';
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(file("killed.part"), QByteArray()));
    ASSERT_TRUE(write(journals + QStringLiteral("/parts-1-killed.lock"), goneLock));
    ASSERT_TRUE(write(journals + QStringLiteral("/parts-1-killed.list"),
                      QFile::encodeName(file("killed.part")) + '\n'));
    ASSERT_TRUE(write(journals + QStringLiteral("/parts-2-early.lock"), goneLock));

    const CPartFileJournal next(journals);
    const QStringList removed = next.removedAtStart();
    EXPECT_EQ(QSet<QString>(removed.begin(), removed.end()),
              (QSet<QString>{file("ended.part"), file("killed.part")}));
    const struct {
        const char* name;
        bool stays;
    } rows[] = {{"ended.part", false}, {"killed.part", false}, {"notes.txt", true},
                {"closed.part", true}, {"living.part", true},  {"unlisted.part", true}};
    for (const auto& row : rows) {
        EXPECT_EQ(QFileInfo::exists(file(row.name)), row.stays) << row.name;
    }
    // The ended runs' journals and locks went with their files; the living run's stay, beside
    // the new run's lock.
    EXPECT_EQ(QDir(journals).entryList({QStringLiteral("*.list")}, QDir::Files).size(), 1);
    EXPECT_EQ(QDir(journals).entryList({QStringLiteral("*.lock")}, QDir::Files).size(), 2)
        << QDir(journals).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
}

// A run killed while it wrote its lock left the lock cut short, naming no process: once older
// than a run takes to write its lock whole, the next start takes that run's journal as an ended
// run's and removes what it listed; a cut lock younger than that may be a run writing its lock
// right now, and its journal stays, as does that of a run that holds its lock file locked (one
// that has not written its number yet, however long it took).
TEST(PartFileJournal, ALockCutShortByACrashCountsAsEnded) {
    const struct {
        const char* name;
        QByteArray lock;
        qint64 ageSeconds;
        bool heldByItsRun;
        bool removed;
    } rows[] = {
        {"empty", QByteArray(), 3600, false, true},
        {"one digit of its number", QByteArray("4"), 3600, false, true},
        {"its number's line only begun", QByteArray("\n"), 3600, false, true},
        {"empty and just made", QByteArray(), 0, false, false},
        {"empty and old, its run alive", QByteArray(), 3600, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QString journals = temp.path() + QStringLiteral("/journals");
        const QString part = temp.path() + QStringLiteral("/cut.part");
        const QString lock = journals + QStringLiteral("/parts-7-cut.lock");
        ASSERT_TRUE(QDir().mkpath(journals));
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        ASSERT_TRUE(write(part, "recorded"));
        ASSERT_TRUE(
            write(journals + QStringLiteral("/parts-7-cut.list"), QFile::encodeName(part) + '\n'));
        ASSERT_TRUE(write(lock, row.lock));
        QFile planted(lock);
        ASSERT_TRUE(planted.open(QIODevice::ReadWrite));
        ASSERT_TRUE(planted.setFileTime(QDateTime::currentDateTime().addSecs(-row.ageSeconds),
                                        QFileDevice::FileModificationTime));
        planted.close();
        // The run's lock on the file, as a lock file's maker takes it before writing a byte.
        const int held = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_TRUE(!row.heldByItsRun || ::flock(held, LOCK_EX | LOCK_NB) == 0);

        const CPartFileJournal next(journals);
        ::close(held);
        EXPECT_EQ(next.removedAtStart(), row.removed ? QStringList{part} : QStringList());
        EXPECT_EQ(QFileInfo::exists(part), !row.removed);
        EXPECT_EQ(QFileInfo::exists(journals + QStringLiteral("/parts-7-cut.list")), !row.removed);
        EXPECT_EQ(QFileInfo::exists(lock), !row.removed);
    }
}

TEST(DownloadQueueFiles, AFinishedFileTakesAFreeName) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString target = temp.path() + QStringLiteral("/a_b.mpg");
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(target, "first"));
    ASSERT_TRUE(write(temp.path() + QStringLiteral("/a_b(1).mpg"), "second"));
    const QString partial = downloadqueue::partialFileOf(target);
    EXPECT_EQ(partial, temp.path() + QStringLiteral("/a_b.part"));
    ASSERT_TRUE(write(partial, "third"));
    EXPECT_EQ(moveToFreeName(partial, target), temp.path() + QStringLiteral("/a_b(2).mpg"));
    EXPECT_FALSE(QFileInfo::exists(partial));
    QFile first(target);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("first"));
    EXPECT_EQ(moveToFreeName(partial, target), QString()) << "nothing to move";
}

// A channel in playback holds a waiting download until the playback stops; a playback asked
// for while a download runs on the channel is refused with its notice.
TEST_F(DownloadQueueE2eTest, PlaybackAndDownloadOfOneChannelWaitForEachOther) {
    CClient* client = loggedIn();
    Window window(412);
    CPlayWndInfo* info = playbackRecord(window, 2);
    QSignalSpy polled(client, &CClient::playProcess);
    client->playbackByFile(window.handle, longChannel(), {{at(kT0), at(kT0 + 3600)}}, 0,
                           kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_NE(info->playHandle, 0);
    QPair<QDateTime, QDateTime> span = longSpan();
    client->downloadRecord(longChannel(), &span, kDeviceSource, 0, nullptr, QString());
    // Every tick runs the queue before it polls the position.
    ASSERT_TRUE(QtWaitUntil([&] { return polled.count() >= 3; }));
    EXPECT_EQ(downloadsStarted(), 0u) << "the download waits for the playback";
    EXPECT_EQ(cell(client, 0), 0);
    client->closePlayback(window.handle, false);
    ASSERT_TRUE(QtWaitUntil([&] { return downloadsStarted() == 1; }));
    ASSERT_TRUE(QtWaitUntil([&] { return info->playHandle == 0 && runningOn(longChannel()) > 0; }));

    QSignalSpy failed(client, &CClient::playBackFiled);
    QSignalSpy times(client, &CClient::playTimes);
    const size_t plays = m_platform->Cms().Playbacks().size();
    const int download = runningOn(longChannel());
    m_boxes.clear();
    client->playbackByFile(window.handle, longChannel(), {{at(kT0), at(kT0 + 10)}}, 0,
                           kDeviceSource, 0);
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).title, ui("System.Prompt"));
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.Camera playback or download is under process"));
    client->playbackByTime(window.handle, longChannel(), 2, kDeviceSource, 0, at(kT0),
                           at(kT0 + 10));
    ASSERT_TRUE(startAnswered(client, window.handle));
    EXPECT_EQ(m_boxes.size(), 1) << "a playback by time is refused silently";
    EXPECT_EQ(m_platform->Cms().Playbacks().size(), plays);
    EXPECT_EQ(info->playHandle, 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(times.count(), 0);
    EXPECT_EQ(runningOn(longChannel()), download) << "the download runs on";
}

// The long recording in the centre storage too, of the van's first camera and the car's second,
// so that a playback of one and the download of the other run through the CMS until they are
// stopped there.
class CloseWhileDownloadingTest : public DownloadQueueE2eTest {
protected:
    static constexpr int kCentreSource = 0;
    static constexpr uint8_t kCentreStorage = 3;

    // What these tests check is the order of the stops and the log-out, not the clear-up's
    // bound: under the thread checker on a loaded machine the SDK's logic thread can take longer
    // than the program's one second to send the stops, and the log-out then leaves first. The
    // clear-up ends as soon as the stops are answered, so the longer bound costs nothing here.
    void SetUp() override {
        Timings().clearUpWaitMs = 60000;
        DownloadQueueE2eTest::SetUp();
    }
    void TearDown() override {
        DownloadQueueE2eTest::TearDown();
        Timings().clearUpWaitMs = SessionTimings{}.clearUpWaitMs;
    }

    void configureCms(SimCmsConfig& config) override {
        DownloadQueueE2eTest::configureCms(config);
        for (const char* camera : {"van-1$0", "car-1$1"}) {
            config.recordings.push_back({camera, kCentreStorage, kT0, kT0 + 3600, "long.ps",
                                         kLongKb, m_media.Url("/rec/long")});
        }
    }
    // Where the CMS log holds the first stop of the play handle and the log-out (-1: none).
    int64_t stopAt(uint32_t session) const {
        for (const SimRecord& r : m_platform->Cms().Log().OfOperation(CYQOP_cuStopPlayBack)) {
            if (r.As<CYQCUStopPlayBackRequest>()->session == session) {
                return r.index;
            }
        }
        return -1;
    }
    int64_t logoutAt() const {
        const std::vector<SimRecord> logouts = m_platform->Cms().Log().OfOperation(CYQOP_cuLogout);
        return logouts.empty() ? -1 : logouts.front().index;
    }
};

// The program closes while a download runs and a playback is open: both are stopped at the
// platform before the SDK's clear-up logs out, and the download's partial file is gone, with
// nothing left under the download's own name either.
TEST_F(CloseWhileDownloadingTest, ClosingStopsTheDownloadAndPlaybackBeforeTheLogOut) {
    CClient* client = loggedIn();
    Window window(430);
    CPlayWndInfo* info = playbackRecord(window, 0);
    client->playbackByTime(window.handle, QStringLiteral("van-1-1"), 2, kCentreSource, 0, at(kT0),
                           at(kT0 + 3600));
    ASSERT_TRUE(startAnswered(client, window.handle));
    ASSERT_TRUE(QtWaitUntil([&] { return info->playHandle != 0; }));
    QPair<QDateTime, QDateTime> span = longSpan();
    client->downloadRecord(longChannel(), &span, kCentreSource, 0, nullptr, QString());
    const QDir folder(client->localSettings()->recordPath);
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 0) == downloadqueue::kStartedCell; }));
    ASSERT_TRUE(QtWaitUntil([&] { return !folder.entryList(QDir::Files).isEmpty(); }));
    ASSERT_EQ(m_platform->Cms().Playbacks().size(), 2u);
    const SimCmsPlayback playback = m_platform->Cms().Playbacks().at(0);
    const SimCmsPlayback download = m_platform->Cms().Playbacks().at(1);
    ASSERT_FALSE(playback.download);
    ASSERT_TRUE(download.download);

    CClient::release();  // as the program does once its loop has ended

    ASSERT_TRUE(QtWaitUntil([&] { return logoutAt() >= 0; }));
    EXPECT_GE(stopAt(download.session), 0) << "the download was stopped at the platform";
    EXPECT_LT(stopAt(download.session), logoutAt());
    EXPECT_GE(stopAt(playback.session), 0) << "the playback was stopped at the platform";
    EXPECT_LT(stopAt(playback.session), logoutAt());
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList()) << "no partial or final file left";
}

TEST(DownloadQueueNames, FileTimesTagsAndCells) {
    const P_Client_TIME begin{2015, 3, 5, 8, 7, 9};
    EXPECT_EQ(downloadqueue::fileTime(begin), QStringLiteral("20150305080709"));
    const struct {
        const char* text;
        const char* tag;
    } tags[] = {{"", ""},     {"[no tag]", ""}, {"[a@gate]", "gate"}, {"x@a/b]c", "a%47b"},
                {"@..]", ""}, {"@.]", ""},      {"@open", "open"}};
    for (const auto& row : tags) {
        EXPECT_EQ(downloadqueue::pictureTag(QString::fromUtf8(row.text)),
                  QString::fromUtf8(row.tag))
            << row.text;
    }
    const int cells[][2] = {{0, -2}, {35, 35}, {100, 100}, {-1, -1}, {-212, -1}};
    for (const auto& row : cells) {
        EXPECT_EQ(downloadqueue::progressCell(row[0]), row[1]) << row[0];
    }
}

// The car and its first camera named with 100 Chinese characters each (300 bytes each in a
// file name, GB18030 on the wire).
class LongNamesE2eTest : public DownloadQueueE2eTest {
protected:
    static std::string repeated(const char* character, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += character;
        }
        return text;
    }
    std::string organisationText() const override {
        std::string text = DownloadQueueE2eTest::organisationText();
        const auto replace = [&text](const std::string& from, const std::string& to) {
            text.replace(text.find(from), from.size(), to);
        };
        replace("title=\"bus:7\"", "title=\"" + repeated("\xb3\xb5", 100) + "\"");  // 车
        replace("\"front/left\"", "\"" + repeated("\xc3\xc5", 100) + "\"");         // 门
        return text;
    }
    static QString probe(const QString& file) {
        return QString::fromStdString(playertest::RunCommand(
            "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file.toStdString() +
            "' 2>/dev/null"));
    }
    // The one file in the folder (empty when there is not exactly one).
    static QString onlyFile(const QString& folder) {
        const QStringList files = QDir(folder).entryList(QDir::Files);
        return files.size() == 1 ? folder + QLatin1Char('/') + files.first() : QString();
    }
};

// A snapshot, a local recording and a download of the camera are written: the device's and the
// channel's names cut at a character's end to an even share of what the path's bounds leave
// (the SDK's 255 bytes, a file name's 255), the time and the suffix whole; the download's row
// names the file.
TEST_F(LongNamesE2eTest, SnapshotRecordingAndDownloadAreWrittenWithTheNamesCut) {
    CClient* client = loggedIn();
    const QString pictures = client->localSettings()->picPath;
    const QString records = client->localSettings()->recordPath;
    Window window(421);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    client->onCapture(window.handle);
    ASSERT_TRUE(QtWaitUntil([&] { return QFileInfo(onlyFile(pictures)).size() > 0; }));
    client->onStartLocalRecord(window.handle);
    ASSERT_TRUE(QtWaitUntil([&] { return record(window)->recording == 1; }));
    ASSERT_TRUE(QtWaitUntil([&] {
        return livewindow::FileBytes(onlyFile(records).toStdString()) >=
               livewindow::kRecordedGroupBytes;
    }));
    const QString recording = onlyFile(records);
    client->onStopLocalRecord(window.handle);
    ASSERT_TRUE(recordingCallsDone());
    QPair<QDateTime, QDateTime> range{at(kT0 + 1), at(kT0 + 3)};
    client->downloadRecord(QStringLiteral("car-1-1"), &range, kDeviceSource, 0, nullptr, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return cell(client, 0) == 100; }));
    const QString span = at(kT0 + 1).toString(QStringLiteral("yyyyMMddhhmmss")) + QLatin1Char('_') +
                         at(kT0 + 3).toString(QStringLiteral("yyyyMMddhhmmss"));
    QString download;
    for (const QString& name : QDir(records).entryList(QDir::Files)) {
        download = name.endsWith(span + QStringLiteral(".mpg")) ? records + QLatin1Char('/') + name
                                                                : download;
    }
    ASSERT_FALSE(download.isEmpty()) << QDir(records).entryList().join('|').toStdString();
    EXPECT_TRUE(mediatest::ReadFile(download.toStdString()) == served(1000, 3000));
    EXPECT_EQ(client->downloadModel()->index(0, 1).data().toString(),
              QFileInfo(download).fileName());
    for (const ModalBoxRequest& box : m_boxes) {
        ADD_FAILURE() << "box: " << box.text.toStdString();
    }

    const QString car(100, QChar(0x8f66));   // 车
    const QString door(100, QChar(0x95e8));  // 门
    const struct {
        QString file;
        QString tail;
        int spare;  // bytes kept free for a later renaming
    } kFiles[] = {
        {onlyFile(pictures), QStringLiteral("_20260504030201.bmp"), 0},
        {recording, QStringLiteral("_20260504030201.mpg"), 0},
        {download, QLatin1Char('_') + span + QStringLiteral(".mpg"), kFreeNameAddedBytes}};
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.file.toStdString());
        const QByteArray path = QFile::encodeName(f.file);
        EXPECT_LE(path.size(), P_CLIENT_LOCAL_PATH_BYTES);
        EXPECT_EQ(QFile::decodeName(path), f.file) << "cut inside no character";
        const QString name = QFileInfo(f.file).fileName();
        ASSERT_TRUE(name.endsWith(f.tail));
        const QStringList names = name.chopped(f.tail.size()).split(QLatin1Char('_'));
        ASSERT_EQ(names.size(), 2);
        EXPECT_TRUE(car.startsWith(names[0]) && door.startsWith(names[1]));
        // An even share each; the path's bound leaves less than a character of each over.
        EXPECT_LE(std::abs(names[0].size() - names[1].size()), 1);
        EXPECT_GT(path.size() + f.spare + 2 * 3, P_CLIENT_LOCAL_PATH_BYTES);
    }
    EXPECT_TRUE(probe(recording).contains(QStringLiteral("h264")))
        << probe(recording).toStdString();
    EXPECT_TRUE(probe(onlyFile(pictures)).contains(QStringLiteral("bmp")));
}

// The car named with markup on the server.
class DownloadQueueNamesTest : public DownloadQueueE2eTest {
protected:
    std::string organisationText() const override {
        std::string text = DownloadQueueE2eTest::organisationText();
        const std::string car = "title=\"bus:7\"";
        return text.replace(text.find(car), car.size(),
                            std::string("title=\"") + sendral::test::kImageTagNameXml + "\"");
    }
};

// A download's row, its name elided by the list, tips the whole name as the text it is.
TEST_F(DownloadQueueNamesTest, ARowTipsADeviceNamedWithMarkupAsItsText) {
    CClient* client = loggedIn();
    QPair<QDateTime, QDateTime> span{at(kT0 + 1), at(kT0 + 3)};
    client->downloadRecord(QStringLiteral("car-1-1"), &span, kDeviceSource, 0, nullptr, QString());
    const QModelIndex name = client->downloadModel()->index(0, 1);
    ASSERT_TRUE(name.isValid());
    const QString shown = name.data().toString();
    QByteArray device;
    escapeFileName(QString::fromUtf8(sendral::test::kImageTagName), device);
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8(device) + "_front%47left_"))
        << shown.toStdString();
    EXPECT_EQ(sendral::test::TipReadsAs(name.data(Qt::ToolTipRole).toString()), shown);
}

}  // namespace
