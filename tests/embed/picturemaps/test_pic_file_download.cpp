// CPicFileDownload against the simulated picture server: a picture written whole under its
// name, and every failure leaving nothing of the download behind.
#include "embed/picturemaps/PicFileDownload.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTextCodec>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/InitLanguage.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TempFolder.h"
#include "tools/platform-sim/pictures/SimPictureServer.h"

namespace {

using sendral::test::QtWaitUntil;
using sendral::test::ReadFile;
using sendral::test::TempFolder;
using sendral::test::WriteFile;

// Short enough that a silent server is given up on quickly, long enough for a loaded machine to
// answer a picture when the server does answer.
constexpr int kShortWaitMs = 300;
constexpr int kLongWaitMs = 30000;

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
        return std::make_unique<CPicFileDownload>(waitMs, maps());
    }
    std::string url(const std::string& path = "/maps/a.png") const { return server.Url(path); }

    TempFolder home;
    CSimPictureServer server;
    const std::string picture = MakePicture();
};

TEST_F(PicFileDownloadTest, WritesThePictureAndAnnouncesIt) {
    auto d = downloader();
    std::vector<QString> finished;
    QObject::connect(
        d.get(), &CPicFileDownload::finished, d.get(),
        [&](const QString& path) { finished.push_back(path); }, Qt::QueuedConnection);
    EXPECT_EQ(d->download(url().c_str(), "a.png"), kPicDownloaded);
    EXPECT_EQ(ReadFile(mapsFile("a.png")), picture);
    EXPECT_EQ(mapsEntries(), QStringList{"a.png"});
    ASSERT_TRUE(QtWaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<QString>{maps() + "/a.png"});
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
    EXPECT_EQ(d->download(url().c_str(), "a.png"), kPicDownloaded);
    EXPECT_EQ(ReadFile(mapsFile("a.png")), picture);
}

// A downloader that counts the failures its processor reports.
class CountingDownload : public CPicFileDownload {
public:
    using CPicFileDownload::CPicFileDownload;
    int onFailed(int listenerId, int requestId, int reason) override {
        const int result = CPicFileDownload::onFailed(listenerId, requestId, reason);
        if (reason == kFileFailedClosed) {
            ++closes;
        }
        return result;
    }
    std::atomic<int> closes{0};
};

TEST_F(PicFileDownloadTest, FinishedPictureStaysWhenTheServerClosesTheConnection) {
    CountingDownload d(kLongWaitMs, maps());
    ASSERT_EQ(d.download(url().c_str(), "a.png"), kPicDownloaded);
    server.DropConnections();
    ASSERT_TRUE(sendral::test::WaitUntil([&] { return d.closes.load() == 1; }));
    EXPECT_EQ(ReadFile(mapsFile("a.png")), picture);
    // The next download connects again.
    server.AddPicture("/maps/b.png", "second");
    EXPECT_EQ(d.download(url("/maps/b.png").c_str(), "b.png"), kPicDownloaded);
    EXPECT_EQ(ReadFile(mapsFile("b.png")), "second");
    EXPECT_EQ(server.Accepted(), 2);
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
    EXPECT_EQ(d->download(url().c_str(), "a.png"), GetParam().result);
    EXPECT_EQ(mapsEntries(), QStringList());
    EXPECT_EQ(server.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PicFileDownloadFailureTest,
    ::testing::Values(
        FailureCase{"NotFound", CSimPictureServer::Answer::NotFound, kLongWaitMs, kPicServerFailed},
        FailureCase{"Silence", CSimPictureServer::Answer::Silent, kShortWaitMs, kPicTimedOut},
        FailureCase{"CloseInTheBody", CSimPictureServer::Answer::CloseMidBody, kLongWaitMs,
                    kPicServerFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// The worker thread may be inside a listener call, waiting for the lock, when the wait runs
// out: the response it then ends finds no file, so nothing is written, renamed, announced or
// closed twice.
TEST_F(PicFileDownloadTest, ResponseEndingAfterTheTimeOutWritesNothing) {
    server.SetAnswer(CSimPictureServer::Answer::Silent);
    auto d = downloader(kShortWaitMs);
    int announced = 0;
    QObject::connect(d.get(), &CPicFileDownload::finished, d.get(),
                     [&](const QString&) { ++announced; });
    ASSERT_EQ(d->download(url().c_str(), "a.png"), kPicTimedOut);
    const char late[] = "late bytes";
    d->onData(1, 1, late, sizeof late - 1, sizeof late - 1);
    d->onFinished(1, 1);
    d->onFailed(1, 0, kFileFailedClosed);
    EXPECT_EQ(mapsEntries(), QStringList());
    EXPECT_EQ(announced, 0);
}

TEST_F(PicFileDownloadTest, FailedDownloadKeepsTheEarlierCopy) {
    ASSERT_TRUE(WriteFile(mapsFile("a.png"), "earlier copy"));
    server.SetAnswer(CSimPictureServer::Answer::NotFound);
    auto d = downloader();
    EXPECT_EQ(d->download(url().c_str(), "a.png"), kPicServerFailed);
    EXPECT_EQ(ReadFile(mapsFile("a.png")), "earlier copy");
    EXPECT_EQ(mapsEntries(), QStringList{"a.png"});
}

TEST_F(PicFileDownloadTest, RefusedConnectionIsNoServerAndLeavesNoFile) {
    const std::string address = url();
    server.Stop();
    auto d = downloader();
    EXPECT_EQ(d->download(address.c_str(), "a.png"), kDownloadNoServer);
    EXPECT_EQ(mapsEntries(), QStringList());
}

TEST_F(PicFileDownloadTest, MissingMapsFolderCannotBeOpened) {
    ASSERT_TRUE(QDir(maps()).removeRecursively());
    auto d = downloader();
    EXPECT_EQ(d->download(url().c_str(), "a.png"), kPicFileNotOpened);
    EXPECT_TRUE(server.Requests().empty());
}

// Picture names from the map document that would leave the maps folder or add request lines.
class PicFileDownloadNameTest : public PicFileDownloadTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(PicFileDownloadNameTest, RefusesTheNameAndWritesNothing) {
    auto d = downloader();
    EXPECT_EQ(d->download(url().c_str(), GetParam()), kPicFileNotOpened);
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

    server.AddPicture("/maps/b.png", "second picture");
    auto d = downloader();
    EXPECT_EQ(d->download(url().c_str(), first.constData()), kPicDownloaded);
    EXPECT_EQ(d->download(url("/maps/b.png").c_str(), second.constData()), kPicDownloaded);
    EXPECT_EQ(ReadFile(mapsFile(first.toStdString())), picture);
    EXPECT_EQ(ReadFile(mapsFile(second.toStdString())), "second picture");
    EXPECT_EQ(mapsEntries().size(), 2);
}

TEST(PicFileDownloadFolder, DefaultMapsFolderIsInTheApplicationFolder) {
    TempFolder home;
    CInitLanguage::release();
    CInitLanguage::instance()->init(QString::fromStdString(home.Path()));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.File("maps"))));
    CSimPictureServer server;
    ASSERT_TRUE(server.Start());
    server.AddPicture("/p.png", "picture");
    CPicFileDownload d;
    EXPECT_EQ(d.mapsFolder(), CInitLanguage::instance()->appPath() + "/maps");
    EXPECT_EQ(d.download(server.Url("/p.png").c_str(), "p.png"), kPicDownloaded);
    EXPECT_EQ(ReadFile(home.File("maps/p.png")), "picture");
    CInitLanguage::release();
}

}  // namespace
