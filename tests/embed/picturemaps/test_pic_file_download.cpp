// CPicFileDownload against the simulated picture server: a picture written whole under its
// name, every failure leaving nothing of the download behind, downloads of many maps held to the
// queue's few threads and connections, and nothing of a download left once it has ended.
#include "embed/picturemaps/PicFileDownload.h"

#include "client/foundation/PictureQueue.h"
#include "embed/picturemaps/HTTPFileProcessor.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <QTextCodec>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "client/foundation/InitLanguage.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/pictures/SimPictureServer.h"

namespace {

// A disk sync that the test can hold: while held, fsync waits until it is let go (or a long
// while has passed, so that a fault never hangs the test).
struct HeldSync {
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    int waiting = 0;  // syncs waiting now
};
HeldSync g_sync;

// Holds every disk sync of the process while it lives.
class SyncHold {
public:
    SyncHold() {
        std::lock_guard<std::mutex> lock(g_sync.lock);
        g_sync.holding = true;
    }
    ~SyncHold() { letGo(); }
    bool waitForASync() {
        std::unique_lock<std::mutex> lock(g_sync.lock);
        return g_sync.changed.wait_for(lock, std::chrono::seconds(60),
                                       [] { return g_sync.waiting > 0; });
    }
    bool stillHolding() {
        std::lock_guard<std::mutex> lock(g_sync.lock);
        return g_sync.waiting > 0;
    }
    void letGo() {
        std::lock_guard<std::mutex> lock(g_sync.lock);
        g_sync.holding = false;
        g_sync.changed.notify_all();
    }
};

}  // namespace

extern "C" int fsync(int fd) {
    {
        std::unique_lock<std::mutex> lock(g_sync.lock);
        if (g_sync.holding) {
            ++g_sync.waiting;
            g_sync.changed.notify_all();
            g_sync.changed.wait_for(lock, std::chrono::seconds(30), [] { return !g_sync.holding; });
            --g_sync.waiting;
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

using sendral::test::QtWaitUntil;
using sendral::test::ReadFile;
using sendral::test::TempFolder;
using sendral::test::WriteFile;

// Short enough that a silent server is given up on quickly, long enough for a loaded machine to
// answer a picture when the server does answer.
constexpr int kShortWaitMs = 300;
constexpr int kLongWaitMs = 30000;
// No outcome has come (yet).
constexpr int kNoOutcome = 1;

// What one downloader has told, in order: kPicDownloaded with the path, or a failure.
struct Outcomes {
    explicit Outcomes(CPicFileDownload& d) {
        QObject::connect(
            &d, &CPicFileDownload::finished, &context,
            [this](const QString& path) {
                all.push_back({kPicDownloaded, path});
            },
            Qt::QueuedConnection);
        QObject::connect(
            &d, &CPicFileDownload::failed, &context,
            [this](int result) {
                all.push_back({result, QString()});
            },
            Qt::QueuedConnection);
    }
    std::vector<std::pair<int, QString>> all;
    QObject context;
};

// Starts a download and waits for its outcome: kPicDownloaded, or the failure (also one that
// start() gave at once).
int Fetch(CPicFileDownload& d, const std::string& url, const char* name) {
    Outcomes outcomes(d);
    const int started = d.start(url.c_str(), name);
    if (started != kPicDownloaded) {
        return started;
    }
    if (!QtWaitUntil([&] { return !outcomes.all.empty(); })) {
        return kNoOutcome;
    }
    return outcomes.all.front().first;
}

// Threads of this process now.
int ThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(tasks);
    }
    return count;
}

// A picture of one colour in a format Qt writes ("PNG", "BMP").
std::string PictureOf(QColor colour, QSize size = QSize(8, 6), const char* format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// A PNG picture made for the test: a gradient with a marked corner.
std::string MakePicture() {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixelColor(x, y, QColor(x * 4, y * 5, 128));
        }
    }
    image.setPixelColor(0, 0, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class PicFileDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(maps()));
        ASSERT_TRUE(server.Start());
        server.AddPicture("/maps/a.png", picture);
    }
    QString maps() const { return QString::fromStdString(home.File("maps")); }
    std::string mapsFile(const std::string& name) const { return home.File("maps/" + name); }
    // What the maps folder holds, hidden files included.
    QStringList mapsEntries() const {
        return QDir(maps()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    std::unique_ptr<CPicFileDownload> downloader(int waitMs = kLongWaitMs) {
        return std::make_unique<CPicFileDownload>(queue, waitMs, maps());
    }
    std::string url(const std::string& path = "/maps/a.png") const { return server.Url(path); }

    TempFolder home;
    CSimPictureServer server;
    const std::string picture = MakePicture();
    std::shared_ptr<CPictureQueue> queue = std::make_shared<CPictureQueue>();
};

TEST_F(PicFileDownloadTest, WritesThePictureAndAnnouncesIt) {
    auto d = downloader();
    Outcomes outcomes(*d);
    ASSERT_EQ(d->start(url().c_str(), "a.png"), kPicDownloaded);
    ASSERT_TRUE(QtWaitUntil([&] { return !outcomes.all.empty(); }));
    EXPECT_EQ(outcomes.all, (std::vector<std::pair<int, QString>>{{0, maps() + "/a.png"}}));
    EXPECT_EQ(ReadFile(mapsFile("a.png")), picture);
    EXPECT_EQ(mapsEntries(), QStringList{"a.png"});
    const QImage loaded(maps() + "/a.png");
    ASSERT_EQ(loaded.size(), QSize(64, 48));
    EXPECT_EQ(loaded.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(loaded.pixelColor(10, 20), QColor(40, 100, 128));
    // The request named the server and its CSeq came back.
    const std::vector<SimPictureRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, url());
    EXPECT_EQ(requests[0].cseq, "1");
    EXPECT_EQ(requests[0].host, "127.0.0.1:" + std::to_string(server.Port()));
}

TEST_F(PicFileDownloadTest, PictureSentInPiecesArrivesWhole) {
    server.SendInPieces(1000);
    auto d = downloader();
    EXPECT_EQ(Fetch(*d, url(), "a.png"), kPicDownloaded);
    EXPECT_EQ(ReadFile(mapsFile("a.png")), picture);
}

// Fifty downloads at once run on the queue's three threads: never more than three connections
// in use at the server, every picture written, and once the queue has gone no thread or
// connection is left, whether a download succeeded or failed.
TEST_F(PicFileDownloadTest, FiftyDownloadsHoldAtMostThreeConnectionsAndLeaveNothing) {
    const int threadsBefore = ThreadCount();
    server.SendInPieces(4096);  // slow enough that the downloads would overlap
    std::vector<std::unique_ptr<CPicFileDownload>> downloads;
    std::vector<std::unique_ptr<Outcomes>> outcomes;
    for (int i = 0; i < 50; ++i) {
        downloads.push_back(downloader());
        outcomes.push_back(std::make_unique<Outcomes>(*downloads.back()));
        const std::string name = "p" + std::to_string(i) + ".png";
        const std::string path = i % 10 == 9 ? "/maps/missing.png" : "/maps/a.png";
        ASSERT_EQ(downloads.back()->start(url(path).c_str(), name.c_str()), kPicDownloaded);
    }
    ASSERT_TRUE(QtWaitUntil([&] {
        for (const auto& o : outcomes) {
            if (o->all.empty()) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_EQ(mapsEntries().size(), 45);
    EXPECT_EQ(server.Accepted(), 50);
    EXPECT_LE(server.MostConnectionsInUse(), CPictureQueue::kDefaultWorkers);
    EXPECT_TRUE(server.WaitUntil([&] { return server.Connections() == 0; }, 30000))
        << server.Connections() << " connections open";
    downloads.clear();  // each holds the queue
    queue.reset();
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return ThreadCount() <= threadsBefore; }))
        << ThreadCount() << " threads, " << threadsBefore << " before";
}

// A download queued behind others and moved to the front runs next.
TEST_F(PicFileDownloadTest, APromotedDownloadRunsBeforeThoseQueuedEarlier) {
    queue = std::make_shared<CPictureQueue>(1);
    server.SetAnswer(CSimPictureServer::Answer::Silent);
    auto first = downloader(kShortWaitMs);
    ASSERT_EQ(first->start(url("/maps/first.png").c_str(), "first.png"), kPicDownloaded);
    ASSERT_TRUE(server.WaitUntil([&] { return server.Requests().size() == 1; }, 30000));
    std::vector<std::unique_ptr<CPicFileDownload>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(downloader(kShortWaitMs));
        const std::string name = "w" + std::to_string(i) + ".png";
        ASSERT_EQ(waiting.back()->start(url("/maps/" + name).c_str(), name.c_str()),
                  kPicDownloaded);
    }
    waiting.back()->promote();
    ASSERT_TRUE(server.WaitUntil([&] { return server.Requests().size() == 2; }, 30000));
    EXPECT_EQ(server.Requests()[1].path, "/maps/w2.png");
}

// A download given up (a new one started, or its downloader gone) tells nothing and leaves
// nothing, and its thread leaves without waiting for its wait to run out.
TEST_F(PicFileDownloadTest, DownloadGivenUpTellsNothingAndLeavesNothing) {
    server.SetAnswer(CSimPictureServer::Answer::Silent);
    const int threadsBefore = ThreadCount();
    queue = std::make_shared<CPictureQueue>(1);  // the second download waits for the first
    {
        auto d = downloader();
        Outcomes outcomes(*d);
        ASSERT_EQ(d->start(url().c_str(), "a.png"), kPicDownloaded);
        ASSERT_TRUE(server.WaitUntil([&] { return server.Requests().size() == 1; }, 30000));
        ASSERT_EQ(d->start(url().c_str(), "b.png"), kPicDownloaded);
        ASSERT_TRUE(server.WaitUntil([&] { return server.Requests().size() == 2; }, 30000));
        d.reset();
        queue.reset();
        EXPECT_TRUE(server.WaitUntil([&] { return server.Connections() == 0; }, 30000));
        EXPECT_TRUE(sendral::test::WaitUntil([&] { return ThreadCount() <= threadsBefore; }));
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(outcomes.all.empty());
    }
    EXPECT_EQ(mapsEntries(), QStringList());
}

// A download given up while its picture is synced to the disk: the owner's thread goes on at
// once, the sync still going, and nothing of the download is kept.
TEST_F(PicFileDownloadTest, GivingUpADownloadNeverWaitsForItsDiskSync) {
    SyncHold hold;
    auto d = downloader();
    Outcomes outcomes(*d);
    ASSERT_EQ(d->start(url().c_str(), "a.png"), kPicDownloaded);
    ASSERT_TRUE(hold.waitForASync());
    d.reset();
    EXPECT_TRUE(hold.stillHolding());
    hold.letGo();
    EXPECT_TRUE(server.WaitUntil([&] { return server.Connections() == 0; }, 30000));
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return mapsEntries().isEmpty(); }))
        << mapsEntries().join(' ').toStdString();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(outcomes.all.empty());
}

// A download given up while its thread sleeps in its poll, the rest of the body arriving before
// the thread wakes up: the whole body came, yet nothing is put under the picture's name. (The
// thread sleeps long here, so that the rest surely comes while it sleeps; the first half is one
// read, so that the thread sleeps once it is on disk, but for what the file's buffer holds.)
TEST_F(PicFileDownloadTest, ABodyEndingAfterTheDownloadWasGivenUpIsNotKept) {
    constexpr qint64 kHalf = 32 * 1024;
    constexpr qint64 kFileBuffer = 4096;
    server.AddPicture("/maps/big.png", std::string(2 * kHalf, 'p'));
    server.SendInPieces(kHalf, 1500);
    constexpr int kSleepsLongMs = 30000;
    auto d = std::make_unique<CPicFileDownload>(queue, kLongWaitMs, maps(), kSleepsLongMs);
    ASSERT_EQ(d->start(url("/maps/big.png").c_str(), "big.png"), kPicDownloaded);
    const auto bytesWritten = [&] {
        qint64 bytes = 0;
        for (const QFileInfo& entry : QDir(maps()).entryInfoList(QDir::Files | QDir::Hidden)) {
            bytes += entry.size();
        }
        return bytes;
    };
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return bytesWritten() > kHalf - kFileBuffer; }));
    if (bytesWritten() > kHalf) {
        GTEST_SKIP() << "the rest of the body came before the download was given up";
    }
    d.reset();
    EXPECT_TRUE(server.WaitUntil([&] { return server.Connections() == 0; }, 30000));
    EXPECT_TRUE(sendral::test::WaitUntil([&] { return mapsEntries().isEmpty(); }))
        << mapsEntries().join(' ').toStdString();
}

// A download that fails: how the server is set up, the result, and that nothing is left.
struct FailureCase {
    const char* name;
    CSimPictureServer::Answer answer;
    int waitMs;
    int result;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class PicFileDownloadFailureTest : public PicFileDownloadTest,
                                   public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PicFileDownloadFailureTest, LeavesNoFile) {
    server.SetAnswer(GetParam().answer);
    auto d = downloader(GetParam().waitMs);
    EXPECT_EQ(Fetch(*d, url(), "a.png"), GetParam().result);
    EXPECT_EQ(mapsEntries(), QStringList());
    EXPECT_EQ(server.Requests().size(), 1u);
}

// An answer whose body's end the head does not give, or an empty body: the earlier copy of the
// picture stays as it was, and the download fails.
TEST_P(PicFileDownloadFailureTest, KeepsTheEarlierCopy) {
    ASSERT_TRUE(WriteFile(mapsFile("a.png"), "earlier copy"));
    server.SetAnswer(GetParam().answer);
    auto d = downloader(GetParam().waitMs);
    EXPECT_EQ(Fetch(*d, url(), "a.png"), GetParam().result);
    EXPECT_EQ(ReadFile(mapsFile("a.png")), "earlier copy");
    EXPECT_EQ(mapsEntries(), QStringList{"a.png"});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PicFileDownloadFailureTest,
    ::testing::Values(
        FailureCase{"NotFound", CSimPictureServer::Answer::NotFound, kLongWaitMs, kPicServerFailed},
        FailureCase{"Silence", CSimPictureServer::Answer::Silent, kShortWaitMs, kPicTimedOut},
        FailureCase{"CloseInTheBody", CSimPictureServer::Answer::CloseMidBody, kLongWaitMs,
                    kPicServerFailed},
        FailureCase{"BodyToTheClose", CSimPictureServer::Answer::ToTheClose, kLongWaitMs,
                    kPicServerFailed},
        FailureCase{"ChunkedBody", CSimPictureServer::Answer::InChunks, kLongWaitMs,
                    kPicServerFailed},
        FailureCase{"EmptyBody", CSimPictureServer::Answer::EmptyBody, kLongWaitMs,
                    kPicServerFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// Bodies that are no picture to show, each a proper 200 answer with its length: the result,
// nothing of the download left, and the earlier copy of the picture kept as it was.
struct RefusedBody {
    const char* name;
    std::string bytes;
    int result;
};

// A picture in a format without checksums whose head claims more pixels than may be decoded.
std::string PictureClaiming(QSize claimed) {
    std::string bmp = PictureOf(Qt::red, QSize(2, 2), "BMP");
    const auto put = [&](size_t at, qint32 value) {
        for (int i = 0; i < 4; ++i) {
            bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    put(18, claimed.width());  // the info header's width and height
    put(22, claimed.height());
    return bmp;
}

TEST_F(PicFileDownloadTest, BodiesThatAreNoPictureToShowAreRefusedAndKeepTheEarlierCopy) {
    const RefusedBody bodies[] = {
        {"ServicePage", "<html><body><h1>503 Service Unavailable</h1></body></html>",
         kPicNotPicture},
        {"LoginPage", "<!DOCTYPE html><form action=\"/login\"></form>", kPicNotPicture},
        {"TooManyPixels", PictureClaiming(QSize(12000, 12000)), kPicTooLarge},
        {"SvgUnderAPictureName",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect "
         "width=\"8\" height=\"8\"/></svg>",
         kPicNotPicture},
    };
    const std::string earlier = PictureOf(Qt::yellow);
    for (const RefusedBody& body : bodies) {
        SCOPED_TRACE(body.name);
        ASSERT_TRUE(WriteFile(mapsFile("a.png"), earlier));
        server.AddPicture("/maps/a.png", body.bytes);
        auto d = downloader();
        EXPECT_EQ(Fetch(*d, url(), "a.png"), body.result);
        EXPECT_EQ(ReadFile(mapsFile("a.png")), earlier);
        EXPECT_EQ(mapsEntries(), QStringList{"a.png"});
    }
}

// An answer of 200 MB: refused on its announced length, the connection closed long before the
// body's end, nothing written, and the earlier copy kept.
TEST_F(PicFileDownloadTest, AnAnswerLongerThanAPictureMayBeIsRefusedAndNothingIsKept) {
    constexpr size_t kAnswerBytes = 200u * 1024 * 1024;
    static_assert(kAnswerBytes > size_t(CPicFileDownload::kMaxPictureBytes), "past the bound");
    const std::string earlier = PictureOf(Qt::yellow);
    ASSERT_TRUE(WriteFile(mapsFile("a.png"), earlier));
    server.AddLongPicture("/maps/a.png", picture, kAnswerBytes);
    auto d = downloader();
    EXPECT_EQ(Fetch(*d, url(), "a.png"), kPicTooLarge);
    EXPECT_EQ(ReadFile(mapsFile("a.png")), earlier);
    EXPECT_EQ(mapsEntries(), QStringList{"a.png"});
    EXPECT_TRUE(server.WaitUntil([&] { return server.Connections() == 0; }, 30000));
    EXPECT_LT(server.BodyBytesSent(), size_t(CPicFileDownload::kMaxPictureBytes));
}

TEST_F(PicFileDownloadTest, RefusedConnectionIsNoServerAndLeavesNoFile) {
    const sendral::test::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const std::string address =
        "http://127.0.0.1:" + std::to_string(refusing.port()) + "/maps/a.png";
    auto d = downloader();
    EXPECT_EQ(Fetch(*d, address, "a.png"), kDownloadNoServer);
    EXPECT_EQ(mapsEntries(), QStringList());
}

TEST_F(PicFileDownloadTest, MissingMapsFolderCannotBeOpened) {
    ASSERT_TRUE(QDir(maps()).removeRecursively());
    auto d = downloader();
    EXPECT_EQ(Fetch(*d, url(), "a.png"), kPicFileNotOpened);
    EXPECT_TRUE(server.Requests().empty());
}

// Picture names from the map document that would leave the maps folder or add request lines.
class PicFileDownloadNameTest : public PicFileDownloadTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(PicFileDownloadNameTest, RefusesTheNameAndWritesNothing) {
    auto d = downloader();
    EXPECT_EQ(d->start(url().c_str(), GetParam()), kPicFileNotOpened);
    EXPECT_EQ(mapsEntries(), QStringList());
    EXPECT_EQ(QDir(QString::fromStdString(home.Path())).entryList(QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_FALSE(QDir(maps() + "/a").exists());
    EXPECT_TRUE(server.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Names, PicFileDownloadNameTest,
                         ::testing::Values("../x.png", "a/b.png", "a\r\nX-Injected: 1.png",
                                           "a\\b.png", "..", ""));

// Sets the locale's codec for one test and puts the earlier one back.
class LocaleCodecScope {
public:
    explicit LocaleCodecScope(const char* name) : m_saved(QTextCodec::codecForLocale()) {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(name));
    }
    ~LocaleCodecScope() { QTextCodec::setCodecForLocale(m_saved); }

private:
    QTextCodec* m_saved;
};

TEST_F(PicFileDownloadTest, ChineseNamesUnderALatin1LocaleGetFilesOfTheirOwn) {
    const LocaleCodecScope latin1("ISO-8859-1");
    ASSERT_EQ(QTextCodec::codecForLocale()->name(), QByteArray("ISO-8859-1"));
    const QString names[] = {QString::fromUtf8("\xe5\x9c\xb0\xe5\x9b\xbe\xe4\xb8\x80.png"),
                             QString::fromUtf8("\xe5\x9c\xb0\xe5\x9b\xbe\xe4\xba\x8c.png")};
    const QByteArray first = CPicFileDownload::localPictureName(names[0]);
    const QByteArray second = CPicFileDownload::localPictureName(names[1]);
    EXPECT_EQ(first, names[0].toUtf8());
    EXPECT_EQ(second, names[1].toUtf8());
    // A name the locale can encode keeps the locale's bytes.
    EXPECT_EQ(CPicFileDownload::localPictureName(QString::fromUtf8("caf\xc3\xa9.png")),
              QByteArray("caf\xe9.png"));

    const std::string secondPicture = PictureOf(Qt::blue);
    server.AddPicture("/maps/b.png", secondPicture);
    auto d = downloader();
    EXPECT_EQ(Fetch(*d, url(), first.constData()), kPicDownloaded);
    EXPECT_EQ(Fetch(*d, url("/maps/b.png"), second.constData()), kPicDownloaded);
    EXPECT_EQ(ReadFile(mapsFile(first.toStdString())), picture);
    EXPECT_EQ(ReadFile(mapsFile(second.toStdString())), secondPicture);
    EXPECT_EQ(mapsEntries().size(), 2);
}

// A process out of threads is no fault of the picture's or the server's: it is told as what
// it is, nothing is emitted, nothing is left in the folder, and no request went out.
TEST_F(PicFileDownloadTest, NoThreadIsToldAsItsOwnResult) {
    queue =
        std::make_shared<CPictureQueue>(CPictureQueue::kDefaultWorkers, [](std::function<void()>) {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        });
    auto d = downloader();
    Outcomes outcomes(*d);
    EXPECT_EQ(d->start(url().c_str(), "a.png"), kPicNoThread);
    QCoreApplication::processEvents();
    EXPECT_TRUE(outcomes.all.empty());
    EXPECT_TRUE(mapsEntries().isEmpty());
    EXPECT_TRUE(server.Requests().empty());
}

TEST(PicFileDownloadFolder, DefaultMapsFolderIsInTheApplicationFolder) {
    TempFolder home;
    CInitLanguage::release();
    CInitLanguage::instance()->init(QString::fromStdString(home.Path()));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.File("maps"))));
    CSimPictureServer server;
    ASSERT_TRUE(server.Start());
    const std::string picture = PictureOf(Qt::green);
    server.AddPicture("/p.png", picture);
    CPicFileDownload d(std::make_shared<CPictureQueue>());
    EXPECT_EQ(d.mapsFolder(), CInitLanguage::instance()->appPath() + "/maps");
    EXPECT_EQ(Fetch(d, server.Url("/p.png"), "p.png"), kPicDownloaded);
    EXPECT_EQ(ReadFile(home.File("maps/p.png")), picture);
    CInitLanguage::release();
}

}  // namespace
