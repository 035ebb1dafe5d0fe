// Window actions through the controller against the real SDK and the simulated platform: sound
// in one window, voice talk, snapshot, local recording with its split, fluency, colour, PTZ,
// presets and cruises, as the live pages use them.
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "client/controller/live/LiveVideo.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/InitLanguage.h"
#include "common/xml/CruiseConfig.h"
#include "platform/players/WavFile.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "tests/client/controller/LiveFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace {

using livewindow::Window;
using sendral::test::QtWaitUntil;

class WindowActionsE2eTest : public LiveFixture {
protected:
    void SetUp() override {
        LiveFixture::SetUp();
        // The operator's voice comes from a second of tone in a WAV file, unpaced.
        std::vector<int16_t> tone(8000);
        for (size_t i = 0; i < tone.size(); ++i) {
            tone[i] = static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / 8000.0));
        }
        const std::string wav = (m_temp.path() + QStringLiteral("/voice.wav")).toStdString();
        ASSERT_TRUE(sendral::players::WriteWavFile(wav, {8000, 1, tone}));
        setenv("SENDRAL_CAPTURE_WAV", wav.c_str(), 1);
        setenv("SENDRAL_CAPTURE_PACE", "0", 1);
        // One post per held movement: the repeat waits far longer than a test runs.
        Timeouts().ptzRepeatMs = 60000;
    }
    void TearDown() override {
        LiveFixture::TearDown();
        Timeouts() = SdkTimeouts{};
        unsetenv("SENDRAL_CAPTURE_WAV");
        unsetenv("SENDRAL_CAPTURE_PACE");
    }
    QString tempPath(const char* name) const { return m_temp.path() + QLatin1Char('/') + name; }
    static QString probe(const QString& file) {
        return QString::fromStdString(playertest::RunCommand(
            "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file.toStdString() +
            "' 2>/dev/null"));
    }
};

// Only one window has sound; a talk closes it, a talk with another device stops the first,
// and opening sound stops the talk.
TEST_F(WindowActionsE2eTest, SoundInOneWindowAndTalkExcludesIt) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    Window car(301), van(302);
    ASSERT_TRUE(openAndPlay(client, car, QStringLiteral("car-1-1")));
    ASSERT_TRUE(openAndPlay(client, van, QStringLiteral("van-1-1")));

    EXPECT_GE(client->onOpenSound(car.handle), 0);
    record(car)->sound = 1;  // as the live page does after the call
    EXPECT_EQ(registry->liveSoundWindow, car.handle);
    EXPECT_GE(client->onOpenSound(van.handle), 0);
    record(van)->sound = 1;
    EXPECT_EQ(record(car)->sound, 0);
    EXPECT_EQ(registry->liveSoundWindow, van.handle);

    client->onTalk(car.handle);  // the device of the window's channel
    EXPECT_EQ(registry->talkDevice, QStringLiteral("car-1"));
    EXPECT_TRUE(findDevice("car-1")->talking);
    EXPECT_EQ(registry->liveSoundWindow, nullptr);
    EXPECT_EQ(record(van)->sound, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Talks().size() == 1; }));
    EXPECT_EQ(m_platform->Cms().Talks().at(0).target, "car-1");
    EXPECT_TRUE(QtWaitUntil([&] { return !m_media.ReceivedFrames().empty(); }))
        << "the voice reaches the media server";

    client->onTalk(QStringLiteral("van-1"));
    EXPECT_EQ(registry->talkDevice, QStringLiteral("van-1"));
    EXPECT_FALSE(findDevice("car-1")->talking);
    EXPECT_TRUE(findDevice("van-1")->talking);
    ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().StoppedTalks().size() == 1; }));
    EXPECT_EQ(m_platform->Cms().StoppedTalks().at(0).target, "car-1");
    ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Talks().size() == 2; }));
    EXPECT_EQ(m_platform->Cms().Talks().at(1).target, "van-1");

    EXPECT_GE(client->onOpenSound(car.handle), 0);
    EXPECT_TRUE(registry->talkDevice.isEmpty());
    EXPECT_FALSE(findDevice("van-1")->talking);
    EXPECT_EQ(registry->liveSoundWindow, car.handle);
    EXPECT_TRUE(QtWaitUntil([&] { return m_platform->Cms().StoppedTalks().size() == 2; }));
    EXPECT_TRUE(m_boxes.isEmpty());
}

// A snapshot of a window that plays nothing does nothing; of a playing window it is a BMP in
// the picture folder named from the escaped device and channel names and the time, confirmed
// with its file's name once the SDK reports it written; no viewer is started for it.
TEST_F(WindowActionsE2eTest, SnapshotIsNamedFromTheChannelAndConfirmed) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    CClient* client = loggedIn();
    client->localSettings()->picPath = tempPath("pics");
    Window window(311);
    client->onCapture(window.handle);
    EXPECT_FALSE(QDir(tempPath("pics")).exists()) << "nothing plays: no call";

    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    client->onCapture(window.handle);
    const QString file = tempPath("pics/bus%587_front%47left_20260504030201.bmp");
    const QString confirmed = ui("Tip.Capture saved").arg(QDir::toNativeSeparators(file));
    ASSERT_TRUE(QtWaitUntil([&] { return m_notices.contains(confirmed); }))
        << m_notices.join('|').toStdString();
    EXPECT_TRUE(confirmed.contains(file)) << "the words name the file";
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(catcher.urls.isEmpty()) << "no viewer started";
    QFile picture(file);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture.read(2), QByteArray("BM"));
    EXPECT_TRUE(probe(file).contains(QStringLiteral("bmp"))) << probe(file).toStdString();
    EXPECT_TRUE(m_boxes.isEmpty());
}

// A snapshot of a window still opening, before its first picture: no file, nothing opened, and
// the operator told that the snapshot could not be taken.
TEST_F(WindowActionsE2eTest, CaptureBeforeTheFirstPictureSaysItFailed) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    CClient* client = loggedIn();
    client->localSettings()->picPath = tempPath("pics");
    m_media.HoldSetups(true);
    Window window(312);
    client->onOpenVideo(window.handle, QStringLiteral("car-1-1"), 1, 1, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return rtspCount("SETUP") > 0; })) << "the stream is asked";
    ASSERT_EQ(record(window)->state, CPlayWndInfo::Requested);
    client->onCapture(window.handle);
    const QString failed = ui("Tip.Capture faild!");
    ASSERT_TRUE(QtWaitUntil([&] {
        return std::any_of(m_boxes.begin(), m_boxes.end(),
                           [&](const ModalBoxRequest& box) { return box.text == failed; });
    }));
    m_media.HoldSetups(false);
    ASSERT_TRUE(window.More(2)) << "the window plays once the stream comes";
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(catcher.urls.isEmpty()) << "no picture opened";
    EXPECT_TRUE(QDir(tempPath("pics")).entryList(QDir::Files).isEmpty());
}

// A recording refused at its start because its folder takes no file says so with the folder
// and the cause after the refusal's own text ("The operation failed.", or "Invalid argument."
// for a path longer than the SDK takes): a folder under a plain file, a folder name too long
// for the file system, and (not as root, who writes anywhere) a read-only folder.
TEST_F(WindowActionsE2eTest, ARefusedRecordingNamesItsFolderAndTheCause) {
    CClient* client = loggedIn();
    Window window(322);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    QFile plain(tempPath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString readOnly = tempPath("read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    struct Row {
        QString folder;
        int cause;
        const char* refusal;
    };
    std::vector<Row> rows = {{tempPath("plain.txt/rec"), ENOTDIR, "Error.General failure"},
                             {m_temp.path() + QLatin1Char('/') + QString(300, QLatin1Char('n')),
                              ENAMETOOLONG, "Error.Invalid argument"}};
    if (::geteuid() != 0) {
        rows.push_back({readOnly, EACCES, "Error.General failure"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder.toStdString());
        client->localSettings()->recordPath = row.folder;
        m_boxes.clear();
        client->onStartLocalRecord(window.handle);
        ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
        EXPECT_EQ(record(window)->recording, 0);
        EXPECT_EQ(m_boxes.at(0).text, QStringLiteral("%1 %2: %3")
                                          .arg(ui(row.refusal), row.folder,
                                               QString::fromLocal8Bit(std::strerror(row.cause))));
    }
    QFile::setPermissions(readOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A local recording ends by the device's maker, plays in a standard prober and is split into a
// new file once the record split interval has passed.
TEST_F(WindowActionsE2eTest, LocalRecordingEndsByMakerAndSplits) {
    CClient* client = loggedIn();
    client->localSettings()->recordPath = tempPath("rec");
    client->localSettings()->recordSize = 1;
    client->live()->setRecordCheckInterval(kTickMs);
    Window window(321);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    client->onStartLocalRecord(window.handle);
    ASSERT_TRUE(QtWaitUntil([&] { return record(window)->recording == 1; }));
    const QString first = tempPath("rec/bus%587_front%47left_20260504030201.mpg");
    ASSERT_TRUE(QtWaitUntil([&] {
        return livewindow::FileBytes(first.toStdString()) >= livewindow::kRecordedGroupBytes;
    }));

    m_clockTime = m_clockTime.addSecs(1);
    const QString second = tempPath("rec/bus%587_front%47left_20260504030202.mpg");
    ASSERT_TRUE(QtWaitUntil([&] {
        return livewindow::FileBytes(second.toStdString()) >= livewindow::kRecordedGroupBytes;
    }));
    EXPECT_EQ(record(window)->recordStart, m_clockTime);
    client->onStopLocalRecord(window.handle);
    EXPECT_EQ(record(window)->recording, 0);
    ASSERT_TRUE(recordingCallsDone());
    for (const QString& file : {first, second}) {
        EXPECT_TRUE(probe(file).contains(QStringLiteral("h264"))) << probe(file).toStdString();
        // An MPEG program stream, as its ".mpg" says.
        EXPECT_EQ(QString::fromStdString(
                      playertest::RunCommand(
                          "ffprobe -v error -show_entries format=format_name -of csv=p=0 '" +
                          file.toStdString() + "' 2>/dev/null"))
                      .trimmed(),
                  QStringLiteral("mpeg"))
            << file.toStdString();
    }

    struct Row {
        const char* channel;
        const char* file;
    };
    // Maker 2's player family records nothing of this clip: its ending is not checked here.
    const Row kRows[] = {{"dav-1-1", "rec/dav_d_20260504030202.dav"}};
    int n = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.channel);
        Window other(330 + n++);
        // Recording starts once the stream's pictures come; a stop before a whole picture is
        // in the file would save nothing.
        ASSERT_TRUE(openAndPlay(client, other, QString::fromLatin1(row.channel)));
        client->onStartLocalRecord(other.handle);
        EXPECT_TRUE(QtWaitUntil([&] { return record(other)->recording == 1; }));
        EXPECT_TRUE(QtWaitUntil([&] {
            return livewindow::FileBytes(tempPath(row.file).toStdString()) >=
                   livewindow::kRecordedGroupBytes;
        }));
        client->onStopLocalRecord(other.handle);
        client->onCloseVideo(other.handle);
    }
    EXPECT_TRUE(m_boxes.isEmpty());
}

// A live recording on a disk that fills: at the file's first failed write the recording is
// stopped, the window no longer records (Record unticked) and the operator is told which file
// is incomplete; the window plays on and no next file is begun.
TEST_F(WindowActionsE2eTest, ARecordingThatCannotBeWrittenIsStoppedAndTold) {
    CClient* client = loggedIn();
    client->localSettings()->recordPath = tempPath("rec");
    Window window(360);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    constexpr rlim_t kRoom = 16 * 1024;
    sendral::test::FileSizeLimit full(kRoom);
    ASSERT_TRUE(full.Valid());
    client->onStartLocalRecord(window.handle);
    ASSERT_TRUE(QtWaitUntil([&] { return record(window)->recording == 1; }));
    const QString file = record(window)->recordFile;
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
    EXPECT_EQ(record(window)->recording, 0);
    EXPECT_TRUE(record(window)->recordFile.isEmpty());
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Critical);
    EXPECT_TRUE(m_boxes.at(0).text.startsWith(ui("Error.Recording not written")))
        << m_boxes.at(0).text.toStdString();
    EXPECT_TRUE(m_boxes.at(0).text.contains(file)) << m_boxes.at(0).text.toStdString();
    EXPECT_EQ(livewindow::FileBytes(file.toStdString()), static_cast<std::uintmax_t>(kRoom));
    EXPECT_TRUE(window.More(2)) << "the window plays on";
    EXPECT_EQ(QDir(tempPath("rec")).entryList(QDir::Files).size(), 1) << "no next file";
    EXPECT_EQ(m_boxes.size(), 1);
}

// A recording's failure is told from the event loop: the box opens once the caller has
// returned, but one still waiting when the controller goes is dropped with it, rather than
// opening over whatever comes after.
TEST_F(WindowActionsE2eTest, ARecordingBoxStillWaitingGoesWithTheController) {
    CClient* client = loggedIn();
    CWindowFiles::RecordingEnd end;
    end.code = P_CLIENT_ERR_NO_PICTURE;
    end.file = tempPath("rec") + QStringLiteral("/told.mpg");
    client->windowFiles()->tellRecordingEnd(end);
    EXPECT_TRUE(m_boxes.isEmpty()) << "not before the caller has returned";
    ASSERT_TRUE(QtWaitUntil([&] { return m_boxes.size() == 1; }));
    EXPECT_TRUE(m_boxes.at(0).text.contains(end.file)) << m_boxes.at(0).text.toStdString();

    end.file = tempPath("rec") + QStringLiteral("/left.mpg");
    client->windowFiles()->tellRecordingEnd(end);
    CClient::release();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_boxes.size(), 1) << m_boxes.last().text.toStdString();
}

// The controller cleared up while a window records: the split checks end with it, and none runs
// on the registry that went (a check would make a new one).
TEST_F(WindowActionsE2eTest, ClearUpEndsTheSplitChecks) {
    CClient* client = loggedIn();
    client->localSettings()->recordPath = tempPath("rec");
    client->live()->setRecordCheckInterval(kTickMs);
    Window window(351);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    client->onStartLocalRecord(window.handle);
    ASSERT_TRUE(QtWaitUntil([&] { return record(window)->recording == 1; }));
    client->clearUp();
    ASSERT_EQ(CPlayWndManager::existing(), nullptr);
    // Started after the clear-up with twice the check's interval: once it fires, a check still
    // running would have ticked.
    bool passed = false;
    QTimer::singleShot(2 * kTickMs, [&passed] { passed = true; });
    ASSERT_TRUE(QtWaitUntil([&] { return passed; }));
    EXPECT_EQ(CPlayWndManager::existing(), nullptr);
}

// Two windows of one camera recording from the same second, and split at the same check, write
// four files, none shared; two snapshots in one second are two pictures.
TEST_F(WindowActionsE2eTest, RecordingsAndSnapshotsInOneSecondGetTheirOwnFiles) {
    CClient* client = loggedIn();
    client->localSettings()->recordPath = tempPath("rec");
    client->localSettings()->picPath = tempPath("pics");
    client->localSettings()->recordSize = 1;
    client->live()->setRecordCheckInterval(kTickMs);
    Window first(341);
    Window second(342);
    ASSERT_TRUE(openAndPlay(client, first, QStringLiteral("car-1-1")));
    ASSERT_TRUE(openAndPlay(client, second, QStringLiteral("car-1-1")));
    client->onStartLocalRecord(first.handle);
    client->onStartLocalRecord(second.handle);
    const QString name = tempPath("rec/bus%587_front%47left_");
    const QStringList before = {name + QStringLiteral("20260504030201.mpg"),
                                name + QStringLiteral("20260504030201_2.mpg")};
    const QStringList after = {name + QStringLiteral("20260504030202.mpg"),
                               name + QStringLiteral("20260504030202_2.mpg")};
    const auto grown = [](const QStringList& files) {
        return QtWaitUntil([&] {
            for (const QString& file : files) {
                if (livewindow::FileBytes(file.toStdString()) < livewindow::kRecordedGroupBytes) {
                    return false;
                }
            }
            return true;
        });
    };
    ASSERT_TRUE(grown(before));
    m_clockTime = m_clockTime.addSecs(1);
    ASSERT_TRUE(grown(after)) << "both windows split into files of their own";
    client->onStopLocalRecord(first.handle);
    client->onStopLocalRecord(second.handle);
    ASSERT_TRUE(recordingCallsDone());
    EXPECT_EQ(QDir(tempPath("rec")).entryList(QDir::Files).size(), 4);
    for (const QString& file : before + after) {
        EXPECT_TRUE(probe(file).contains(QStringLiteral("h264"))) << file.toStdString();
    }

    client->onCapture(first.handle);
    client->onCapture(first.handle);
    const QString picture = tempPath("pics/bus%587_front%47left_20260504030202");
    EXPECT_TRUE(QtWaitUntil([&] {
        return QFile::exists(picture + QStringLiteral(".bmp")) &&
               QFile::exists(picture + QStringLiteral("_2.bmp"));
    }));
    EXPECT_TRUE(m_boxes.isEmpty());
}

// The same fluency twice makes one SDK call (a failing one shows one error); fluency and colour
// of a playing window reach its channel; OSD flips.
TEST_F(WindowActionsE2eTest, FluencyColourAndOsd) {
    CClient* client = loggedIn();
    const HWND idle = reinterpret_cast<HWND>(0x5200);
    client->onPlayMode(idle, 3);
    client->onPlayMode(idle, 3);
    EXPECT_EQ(m_boxes.size(), 1) << "one failed call";
    EXPECT_EQ(CPlayWndManager::instance()->getWndInfo(idle)->fluency, 3);
    EXPECT_FALSE(client->adjustColor(idle, 70, 60, 50, 40));

    Window window(341);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("van-1-2")));
    client->onPlayMode(window.handle, 2);
    CChannel* channel = findChannel("van-1-2");
    EXPECT_EQ(channel->videoParams().fluency, 2);
    EXPECT_EQ(record(window)->fluency, 2);
    EXPECT_TRUE(client->adjustColor(window.handle, 70, 60, 50, 40));
    EXPECT_EQ(channel->videoParams().colorSet, 1);
    EXPECT_EQ(channel->videoParams().brightness, 70);
    EXPECT_EQ(channel->videoParams().hue, 40);
    // The name shows over a new video; the entry's switch hides and shows it at once.
    const auto nameShown = [](const playertest::CapturingSink::Picture& p) {
        int dark = 0;  // the name's dark backing at the top left, over the test pattern's bars
        for (int x = 12; x < 40; ++x) {
            const playertest::Rgb c = p.At(x, 12);
            dark += c.r < 90 && c.g < 90 && c.b < 90 ? 1 : 0;
        }
        return dark > 14;
    };
    EXPECT_TRUE(window.Until(nameShown));
    EXPECT_EQ(record(window)->osd, 1) << "the entry starts ticked, as the name shows";
    client->onOSD(window.handle);
    EXPECT_EQ(record(window)->osd, 0);
    EXPECT_TRUE(window.Until([&](const auto& p) { return !nameShown(p); })) << "hidden";
    client->onOSD(window.handle);
    EXPECT_EQ(record(window)->osd, 1);
    EXPECT_TRUE(window.Until(nameShown)) << "shown again";
    EXPECT_EQ(m_boxes.size(), 1);
}

// Pan and tilt carry the registry's speed and repeat until they are let go with the stop flag;
// presets go to the channel 0 of a single-node device; the server's cruise reaches the DMS.
TEST_F(WindowActionsE2eTest, PtzReachesTheDms) {
    Timeouts().ptzRepeatMs = 20;
    CClient* client = loggedIn();
    CPlayWndManager::instance()->ptzSpeed = 6;
    CSimRequestLog& log = m_platform->Dms().Log();
    const size_t moves = log.Count(CYQOP_cuPtz);
    client->ptzControl(QStringLiteral("car-1-2"), 2, 1);
    ASSERT_TRUE(log.WaitForOperation(CYQOP_cuPtz, moves + 3, sendral::test::WaitLimitMs()))
        << "the held move repeats";
    client->ptzControl(QStringLiteral("car-1-2"), 2, 0);

    const size_t points = log.Count(CYQOP_cuPrePoint);
    client->ptzControl(QStringLiteral("ipc-1"), 14, 4);
    ASSERT_TRUE(log.WaitForOperation(CYQOP_cuPrePoint, points + 1, sendral::test::WaitLimitMs()));
    const SimRecord preset = log.OfOperation(CYQOP_cuPrePoint)[points];
    const auto* point = preset.As<CYQCUPointRequest>();
    ASSERT_NE(point, nullptr);
    EXPECT_STREQ(point->devid, "ipc-1");
    EXPECT_EQ(point->point, 4);
    EXPECT_EQ(point->type, 1);

    client->ptzControl(QStringLiteral("car-1-1"), 22, 0);  // the server's cruise 0 stops
    ASSERT_TRUE(log.WaitFor(
        [](const SimRecord& r) {
            const auto* ptz = r.As<CYQCUPtzRequest>();
            return ptz && ptz->direct == 22;
        },
        1, sendral::test::WaitLimitMs()));
    const std::vector<SimRecord> sent = log.OfOperation(CYQOP_cuPtz);
    for (size_t i = moves; i < sent.size(); ++i) {
        const auto* ptz = sent[i].As<CYQCUPtzRequest>();
        ASSERT_NE(ptz, nullptr);
        if (ptz->direct == 22) {
            EXPECT_EQ(ptz->channelno, 0) << "the server's cruise";
            continue;
        }
        EXPECT_EQ(ptz->step, 6);
        EXPECT_EQ(ptz->channelno, 1);
        EXPECT_LT(sent[i].index, preset.index) << "no move after the stop";
    }
}

// A cruise start the SDK refuses moves nothing: the operator who asked is told why, by the error
// text of the code; one that starts is not told, nor a refusal of a command an alarm's linkage
// sent by itself (logged only: nobody asked for it).
TEST_F(WindowActionsE2eTest, ARefusedCruiseStartIsTold) {
    m_platform->Cms().SetCruises(
        "car-1$0",
        "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
        "stay=\"10\"/></Cruise><Cruise id=\"2\" name=\"bare\" pointId=\"0\"/></CruiseConfig>");
    CClient* client = loggedIn();
    const QString channel = QStringLiteral("car-1-1");
    Window window(353);
    ASSERT_TRUE(openAndPlay(client, window, channel));
    ASSERT_TRUE(QtWaitUntil([&] {
        client->getPTZTourData(channel);
        return client->getCruiseModel()->rowCount() == 2;
    }));
    constexpr int kStartCruise = 17;
    constexpr int kStopCruise = 18;
    struct Case {
        const char* name;
        int cruise;
        PtzAsker asker;
        int told;  // 0: no box
    };
    const Case cases[] = {
        {"a cruise with points", 1, PtzAsker::Operator, 0},
        {"a cruise the channel does not hold", 9, PtzAsker::Operator, P_CLIENT_ERR_NO_CRUISE},
        {"a cruise without points", 2, PtzAsker::Operator, P_CLIENT_ERR_EMPTY_CRUISE},
        {"a linkage's cruise the channel does not hold", 9, PtzAsker::Linkage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        client->ptzControl(channel, kStartCruise, c.cruise, c.asker);
        client->ptzControl(channel, kStopCruise, c.cruise, c.asker);
        if (c.told == 0) {
            EXPECT_TRUE(m_boxes.isEmpty());
            continue;
        }
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes.front().kind, ModalBoxKind::Critical);
        EXPECT_EQ(m_boxes.front().text, CErrorMessager::instance()->errorText(c.told));
    }
}

// The presets the simulated CMS holds turn their rows red, all others stay black; the cruises
// load into the model, and a channel without any empties it.
TEST_F(WindowActionsE2eTest, PresetsAndCruisesLoad) {
    m_platform->Cms().SetPresets("car-1$0", {{3, "gate"}, {7, "door"}});
    m_platform->Cms().SetCruises(
        "car-1$0",
        "<CruiseConfig><Cruise id=\"1\" name=\"yard\" pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
        "stay=\"10\"/></Cruise><Cruise id=\"4\" name=\"gate\" pointId=\"1\"><PrePoint id=\"1\" "
        "code=\"7\" stay=\"20\"/></Cruise></CruiseConfig>");
    CClient* client = loggedIn();
    QStandardItemModel* presets = client->getPresetModel();
    auto red = [&](int row) { return presets->item(row)->foreground().color() == Qt::red; };
    Window window(351), other(352);
    ASSERT_TRUE(openAndPlay(client, window, QStringLiteral("car-1-1")));
    ASSERT_TRUE(QtWaitUntil([&] {
        client->GetPrePonitData(QStringLiteral("car-1-1"));
        return red(2) && red(6);
    }));
    for (int row = 0; row < 254; ++row) {
        EXPECT_EQ(red(row), row == 2 || row == 6) << "preset " << row + 1;
    }

    QStandardItemModel* cruises = client->getCruiseModel();
    ASSERT_TRUE(QtWaitUntil([&] {
        client->getPTZTourData(QStringLiteral("car-1-1"));
        return cruises->rowCount() == 2;
    }));
    EXPECT_EQ(cruises->item(0)->text(), QStringLiteral("2"));
    EXPECT_EQ(cruises->item(1)->text(), QStringLiteral("5"));
    EXPECT_EQ(cruises->item(1)->data(Qt::UserRole + 2).toInt(), 4);
    // A row holds the cruise's id only, nothing that points into the document the cruise
    // dialog edits and clears.
    for (int row = 0; row < cruises->rowCount(); ++row) {
        for (const QVariant& value : cruises->itemData(cruises->index(row, 0))) {
            EXPECT_NE(value.userType(), int(QMetaType::VoidStar)) << "row " << row;
        }
    }

    ASSERT_TRUE(openAndPlay(client, other, QStringLiteral("van-1-1")));
    client->getPTZTourData(QStringLiteral("van-1-1"));
    EXPECT_EQ(cruises->rowCount(), 0);
    EXPECT_EQ(client->getCruiseConfig()->GetCruiseCount(), 0);
}

// A cruise list that grew (by edits) past the size the SDK gives for its text is not fetched:
// the fill is refused within that size, and the panel empties instead of keeping the cruises
// of the channel shown before.
TEST_F(WindowActionsE2eTest, CruiseListGrownPastItsBufferEmptiesThePanel) {
    m_platform->Cms().SetCruises("car-1$0",
                                 "<CruiseConfig><Cruise id=\"2\" name=\"yard\" "
                                 "pointId=\"1\"><PrePoint id=\"1\" code=\"3\" "
                                 "stay=\"10\"/></Cruise></CruiseConfig>");
    CClient* client = loggedIn();
    Window car(361), van(362);
    ASSERT_TRUE(openAndPlay(client, car, QStringLiteral("car-1-1")));
    ASSERT_TRUE(openAndPlay(client, van, QStringLiteral("van-1-1")));
    QStandardItemModel* cruises = client->getCruiseModel();
    ASSERT_TRUE(QtWaitUntil([&] {
        client->getPTZTourData(QStringLiteral("car-1-1"));
        return cruises->rowCount() == 1;
    }));

    // Points are added until the list's text no longer fits the size the SDK gives.
    int size = 0;
    int filled = 0;
    std::vector<char> buffer;
    for (int i = 0; i < 1000 && filled >= 0; ++i) {
        client->ptzControlEx(QStringLiteral("van-1-1"), 19, i % 100, 1 + i % 100, 10);
        size = P_Client_GetPTZTourData("van-1-1", nullptr);
        ASSERT_GT(size, 0);
        buffer.assign(static_cast<size_t>(size) + 64, '\x5a');
        filled = P_Client_GetPTZTourData("van-1-1", buffer.data());
    }
    ASSERT_LT(filled, 0) << "the list never outgrew its buffer";
    for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], '\x5a') << "written past the size at " << i;
    }
    client->getPTZTourData(QStringLiteral("van-1-1"));
    EXPECT_EQ(cruises->rowCount(), 0);
    EXPECT_EQ(client->getCruiseConfig()->GetCruiseCount(), 0);
}

// A talk that cannot start says why: this computer has no microphone (no sound input can be
// opened), or the platform refused the talk. Either way no device is left marked as talking and
// the next talk may start.
TEST_F(WindowActionsE2eTest, AFailedTalkNamesItsCause) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    const std::string voice = getenv("SENDRAL_CAPTURE_WAV");
    const std::string noInput = tempPath("no-such-input.wav").toStdString();
    const struct {
        const char* cause;
        std::function<void()> arrange;
        const char* key;
    } rows[] = {
        {"no microphone", [&] { setenv("SENDRAL_CAPTURE_WAV", noInput.c_str(), 1); },
         "Talk.No microphone"},
        {"platform refused", [&] { m_platform->Cms().RefuseNext(CYQOP_cuStartTalk, 500); },
         "Talk.Refused by the platform"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cause);
        m_boxes.clear();
        row.arrange();
        client->onTalk(QStringLiteral("car-1"));
        ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
        EXPECT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes.last().text, uiText(row.key));
        EXPECT_NE(m_boxes.last().text, QLatin1String(row.key)) << "a text, not its key";
        EXPECT_TRUE(registry->talkDevice.isEmpty());
        EXPECT_FALSE(findDevice("car-1")->talking);
        setenv("SENDRAL_CAPTURE_WAV", voice.c_str(), 1);
    }
    m_boxes.clear();
    const size_t talks = m_platform->Cms().Talks().size();
    client->onTalk(QStringLiteral("car-1"));
    ASSERT_TRUE(QtWaitUntil([&] { return !m_media.ReceivedFrames().empty(); }))
        << "the voice reaches the media server";
    EXPECT_EQ(m_platform->Cms().Talks().size(), talks + 1);
    EXPECT_EQ(registry->talkDevice, QStringLiteral("car-1"));
    EXPECT_TRUE(m_boxes.isEmpty());
    client->onTalk(QStringLiteral("car-1"));
}

// A device removed from the organisation while the operator talks with it: the talk ends with
// it (nothing could stop it afterwards), and a talk with another device starts as usual.
TEST_F(WindowActionsE2eTest, TalkEndsWhenItsDeviceIsRemoved) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    client->onTalk(QStringLiteral("van-1"));
    ASSERT_EQ(registry->talkDevice, QStringLiteral("van-1"));
    ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Talks().size() == 1; }));

    using namespace orgtext;
    const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
    // South keeps a device of its own; van-1 goes.
    m_platform->Cms().SetOrganisation(
        1, organization(
               department(1, "North",
                          device("car-1", "bus:7", 2, rights, {{1, "front/left"}, {2, "rear"}})) +
               department(2, "South", device("bus-9", "bus", 1, rights, {{1, "z"}}))));
    QSignalSpy expanded(client, &CClient::expand);
    ASSERT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return expanded.count() == 1; }));
    ASSERT_EQ(findDevice("van-1"), nullptr);
    EXPECT_TRUE(registry->talkDevice.isEmpty());
    EXPECT_TRUE(QtWaitUntil([&] { return m_platform->Cms().StoppedTalks().size() == 1; }));

    client->onTalk(QStringLiteral("car-1"));
    EXPECT_EQ(registry->talkDevice, QStringLiteral("car-1"));
    EXPECT_TRUE(findDevice("car-1")->talking);
}

// A talk the platform refuses (no talk address for the single-node camera): the reason is shown,
// the device is not marked talking (the menus show the entry unticked), and the next talk starts
// instead of being refused as one already running.
TEST_F(WindowActionsE2eTest, RefusedTalkShowsItsReasonAndLeavesNoTalkBehind) {
    CClient* client = loggedIn();
    CPlayWndManager* registry = CPlayWndManager::instance();
    client->onTalk(QStringLiteral("ipc-1"));
    ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); })) << "the refusal is told";
    EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Critical);
    EXPECT_FALSE(m_boxes.at(0).text.isEmpty());
    EXPECT_FALSE(findDevice("ipc-1")->talking);
    EXPECT_TRUE(registry->talkDevice.isEmpty());

    client->onTalk(QStringLiteral("car-1"));
    ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Talks().size() == 1; }));
    EXPECT_EQ(m_platform->Cms().Talks().at(0).target, "car-1");
    EXPECT_TRUE(findDevice("car-1")->talking);
    EXPECT_EQ(m_boxes.size(), 1);
}

}  // namespace
