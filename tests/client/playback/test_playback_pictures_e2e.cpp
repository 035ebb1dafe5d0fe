// Picture records on the playback page as an operator fetches them, with the controller on the
// real SDK against the simulated platform: the fetched still shown in place of the video, a
// picture that cannot be read told as that, and pictures served as records decoded off the GUI
// thread, only in the raster formats a picture takes (judged by content) and within the pixel
// bound.
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/foundation/PictureFile.h"
#include "tests/client/playback/PlaybackPageFixture.h"
#include "tests/support/HeldDecodes.h"
#include "tests/support/PictureAtTheBound.h"
#include "tests/support/TempFolder.h"

namespace {

using sendral::test::QtWaitUntil;

class PlaybackPicturesE2eTest : public PlaybackPageFixture {
protected:
    static bool near(QRgb a, QColor b, int tolerance = 40) {
        return std::abs(qRed(a) - b.red()) < tolerance &&
               std::abs(qGreen(a) - b.green()) < tolerance &&
               std::abs(qBlue(a) - b.blue()) < tolerance;
    }
    // The colour at the centre of the window's surface.
    QRgb shownAt(int index) const {
        const QImage shown = surfaceAt(index)->grab().toImage();
        return shown.pixel(shown.rect().center());
    }
};

TEST_F(PlaybackPicturesE2eTest, PictureRecordShowsTheFetchedStillAndAFailedOneItsText) {
    openPage();
    tickChannel(QStringLiteral("van-1-2"));
    chooseDeviceSource();
    chooseRecordType(7);
    searchDevice();
    ASSERT_EQ(m_page->resultPanel()->table()->model()->rowCount(), 2);
    tickResult(0);
    QTest::mouseClick(m_page->resultPanel()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->pbs.kind == 6; }));
    EXPECT_EQ(recordAt(0)->playing, 2);
    EXPECT_EQ(recordAt(0)->pbs.state, 1);
    // The still shows in place of the video.
    QSubWidget* surface = surfaceAt(0);
    ASSERT_TRUE(QtWaitUntil([&] {
        const QImage shown = surface->grab().toImage();
        return near(shown.pixel(shown.rect().center()), QColor(0, 200, 0));
    }));

    // The second record's file is missing: its window shows the failure, never a picture.
    CVideoWidget* widget = wall()->GetWidget(window(1));
    QSignalSpy texts(widget, &CVideoWidget::sig_wndMesInfo);
    QSignalSpy failed(m_client, &CClient::playBackFiled);
    tickResult(0);
    tickResult(1);
    QTest::mouseClick(m_page->resultPanel()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return failed.count() > 0; }));
    const int code = failed.last().at(1).toInt();
    ASSERT_LT(code, 0);
    ASSERT_TRUE(
        QtWaitUntil([&] { return texts.count() > 0 && !texts.last()[2].toString().isEmpty(); }));
    EXPECT_EQ(texts.last()[2].toString(), playbackpage::failureText(code));
    EXPECT_EQ(recordAt(1)->pbs.kind, 0);
    const QImage shown = surfaceAt(1)->grab().toImage();
    EXPECT_FALSE(near(shown.pixel(shown.rect().center()), QColor(0, 200, 0)));
}

// A green SVG drawing: shown green by an SVG reader.
QByteArray svgPicture() {
    return QByteArrayLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\">"
        "<rect width=\"64\" height=\"48\" fill=\"rgb(0,200,0)\"/></svg>");
}

// A picture announced as fetched whose file is missing or no picture: the window says the file
// could not be opened and shows no picture.
TEST_F(PlaybackPicturesE2eTest, PictureThatCannotBeReadShowsTheOpenFailure) {
    openPage();
    CVideoWidget* widget = wall()->GetWidget(window(2));
    QSignalSpy texts(widget, &CVideoWidget::sig_wndMesInfo);
    const QString file = pictureRecordFile();
    QSignalSpy cleared(m_client, &CClient::clearTimes);
    const struct {
        const char* what;
        QByteArray bytes;  // empty: no file
        bool stillFirst;   // the window shows a good still before the failed one
    } cases[] = {
        {"no file", QByteArray(), false},
        {"not a picture", QByteArray("not a picture"), false},
        {"after a good still", QByteArray("not a picture"), true},
        // An SVG is no picture record, whatever a reader would make of it.
        {"an SVG", svgPicture(), false},
        {"over the pixel bound", pictureOf(QSize(8193, 8192), QColor(0, 200, 0), "PNG"), false}};
    for (const auto& c : cases) {
        if (c.stillFirst) {
            QImage still(64, 48, QImage::Format_RGB32);
            still.fill(QColor(0, 200, 0));
            QFile::remove(file);
            ASSERT_TRUE(still.save(file, "JPG"));
            emit m_client->playPicture(window(2));
            ASSERT_EQ(recordAt(2)->pbs.kind, 6) << c.what;
            ASSERT_EQ(recordAt(2)->playing, 2) << c.what;
            ASSERT_TRUE(QtWaitUntil([&] {
                const QImage shown = surfaceAt(2)->grab().toImage();
                return near(shown.pixel(shown.rect().center()), QColor(0, 200, 0));
            })) << c.what;
        }
        cleared.clear();
        QFile::remove(file);
        if (!c.bytes.isEmpty()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        texts.clear();
        emit m_client->playPicture(window(2));
        // The window's text is cleared as decoding starts; the refusal follows from it.
        ASSERT_TRUE(QtWaitUntil([&] {
            return texts.count() > 0 && !texts.last()[2].toString().isEmpty();
        })) << c.what;
        EXPECT_EQ(texts.last()[2].toString(), ui("Tip.Open file error")) << c.what;
        EXPECT_EQ(recordAt(2)->pbs.kind, 0) << c.what;
        EXPECT_EQ(recordAt(2)->playing, 0) << c.what;
        EXPECT_EQ(recordAt(2)->state, 0) << c.what;
        EXPECT_EQ(recordAt(2)->pbs.state, 0) << c.what;
        // The window's time row is cleared like after a stopped picture.
        ASSERT_FALSE(cleared.isEmpty()) << c.what;
        EXPECT_EQ(cleared.last()[0].toInt(), recordAt(2)->index) << c.what;
        const QImage shown = surfaceAt(2)->grab().toImage();
        EXPECT_FALSE(near(shown.pixel(shown.rect().center()), QColor(0, 200, 0))) << c.what;
    }
}

// A picture record still decoded when the next fetch writes the fetched file afresh is shown as
// it was fetched: the window reads a file of its own.
TEST_F(PlaybackPicturesE2eTest, APictureStillDecodedIsNotChangedByTheNextFetch) {
    openPage();
    const QString file = pictureRecordFile();
    const auto write = [&](const QByteArray& bytes) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(pictureOf(QSize(64, 48), QColor(0, 200, 0), "PNG")));
    QSignalSpy texts(wall()->GetWidget(window(2)), &CVideoWidget::sig_wndMesInfo);
    sendral::test::HeldDecodes held;
    emit m_client->playPicture(window(2));
    ASSERT_TRUE(QtWaitUntil([&] { return held.arrived() == 1; }));
    ASSERT_TRUE(write("the next record, not yet whole"));
    held.release();
    ASSERT_TRUE(QtWaitUntil([&] {
        return surfaceAt(2)->hasPicture() ||
               (texts.count() > 0 && !texts.last()[2].toString().isEmpty());
    }));
    ASSERT_TRUE(surfaceAt(2)->hasPicture()) << texts.last()[2].toString().toStdString();
    ASSERT_TRUE(QtWaitUntil([&] { return near(shownAt(2), QColor(0, 200, 0)); }));
    EXPECT_EQ(recordAt(2)->pbs.kind, 6);
}

// The page with three more picture records of van-1's second camera, each a picture followed by
// a program-stream clip (which makes it a clip the media server serves; a picture reader stops
// at the picture's end): an SVG drawing a local file, a PNG at the pixel bound and a small blue
// PNG. The search lists them after the fixture's two.
class ServedPicturesE2eTest : public PlaybackPicturesE2eTest {
protected:
    enum Row { kSvgRow = 2, kBoundRow, kBlueRow };

    void SetUp() override {
        m_marker = m_temp.path() + QStringLiteral("/marker.png");
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(m_marker));
        // Declared in a one-byte encoding: an SVG reader reads the clip behind it as text.
        const std::string svg =
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><svg "
            "xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" height=\"48\"><image "
            "width=\"64\" height=\"48\" xlink:href=\"" +
            m_marker.toStdString() + "\"/></svg>";
        const QByteArray blue = pictureOf(QSize(160, 120), QColor(0, 0, 220), "PNG");
        ASSERT_FALSE(blue.isEmpty());
        serve("svg", svg);
        serve("bound", sendral::test::pictureAtTheBound());
        serve("blue", blue.toStdString());
        PlaybackPicturesE2eTest::SetUp();
    }

    void configureCms(SimCmsConfig& config) override {
        PlaybackPicturesE2eTest::configureCms(config);
        for (const Served& s : m_served) {
            config.recordings.push_back({"van-1$1", 2, s.at, s.at + 1, s.name + ".jpg", s.kb,
                                         m_media.Url("/rec/" + s.name)});
        }
    }

    // Fetches the picture record of the search's row into the active window.
    void fetchRow(int row) {
        tickResult(row);
        QTest::mouseClick(m_page->resultPanel()->playButton(), Qt::LeftButton);
    }
    void searchPictures() {
        openPage();
        tickChannel(QStringLiteral("van-1-2"));
        chooseDeviceSource();
        chooseRecordType(7);
        searchDevice();
        ASSERT_EQ(m_page->resultPanel()->table()->model()->rowCount(), 5);
    }

    QString m_marker;  // the local file the SVG draws

private:
    struct Served {
        std::string name;
        uint32_t at;
        uint32_t kb;
    };
    void serve(const std::string& name, const std::string& picture) {
        const uint32_t at = kPictureAt + 600 * static_cast<uint32_t>(m_served.size() + 1);
        const std::string bytes = picture + mediatest::ReadFile(mediatest::ClipPath());
        const std::string path = m_temp.path().toStdString() + "/" + name + ".ps";
        ASSERT_TRUE(sendral::test::WriteFile(path, bytes));
        addStream("/rec/" + name, path, at - 10);
        m_served.push_back({name, at, static_cast<uint32_t>((bytes.size() + 1023) / 1024)});
    }
    std::vector<Served> m_served;
};

// An SVG served as a picture record, drawing a local file: the window tells the file could not
// be opened, shows no picture, and the file the SVG names is never opened.
TEST_F(ServedPicturesE2eTest, AnSvgServedAsAPictureRecordIsRefusedAndOpensNoLocalFile) {
    searchPictures();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(m_marker).constData(), IN_OPEN), 0);
    QSignalSpy texts(wall()->GetWidget(window(0)), &CVideoWidget::sig_wndMesInfo);
    fetchRow(kSvgRow);
    ASSERT_TRUE(QtWaitUntil([&] {
        return (texts.count() > 0 && !texts.last()[2].toString().isEmpty()) ||
               surfaceAt(0)->hasPicture();
    }));
    EXPECT_EQ(texts.last()[2].toString(), ui("Tip.Open file error"));
    EXPECT_EQ(recordAt(0)->pbs.kind, 0);
    EXPECT_FALSE(surfaceAt(0)->hasPicture());
    EXPECT_FALSE(near(shownAt(0), Qt::red));
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the file the SVG names was opened";
    ::close(watch);
}

// Pictures served as records are shown with their own pixels, a PNG at the pixel bound too. Each
// decode is held on the queue's thread until the test lets it go: meanwhile the GUI thread
// serves its timers and a click (a decode on the GUI thread would never reach the hold). How
// long the GUI thread is kept from its loop is measured in bench/.
TEST_F(ServedPicturesE2eTest, ServedPicturesAreShownAndDecodedOffTheGuiThread) {
    searchPictures();
    const struct {
        const char* what;
        int row;
        QColor colour;
    } cases[] = {{"a PNG at the pixel bound", kBoundRow, sendral::test::pictureAtTheBoundColour()},
                 {"a small PNG", kBlueRow, QColor(0, 0, 220)}};
    int shownRow = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int index = wall()->GetActiveWndIndex();
        sendral::test::HeldDecodes held;
        if (shownRow >= 0) {
            tickResult(shownRow);  // only this case's row is ticked
        }
        fetchRow(c.row);
        ASSERT_TRUE(QtWaitUntil([&] { return held.arrived() == 1; }));
        EXPECT_NE(held.decodedOn(), QThread::currentThread());
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        ASSERT_TRUE(QtWaitUntil([&] { return ticked; }));
        const int other = (index + 1) % wall()->GetWndCount();
        QTest::mouseClick(surfaceAt(other), Qt::LeftButton);
        EXPECT_EQ(wall()->GetActiveWndIndex(), other) << "the click was not handled";
        EXPECT_FALSE(surfaceAt(index)->hasPicture());
        held.release();
        ASSERT_TRUE(QtWaitUntil([&] { return near(shownAt(index), c.colour); }));
        EXPECT_EQ(recordAt(index)->pbs.kind, 6);
        shownRow = c.row;
    }
}

}  // namespace
