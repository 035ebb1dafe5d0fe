// scripts/demo.sh after its build, as an operator meets it on a display (Xvfb): the simulated
// platform starts, Client logs in by itself and its four windows show the simulator's test
// pattern beside a filled device tree, and its map strip the moving vehicles over the simulator's
// map tiles; closing Client stops the simulator; a terminate signal ends it as a quit does. The
// screenshots are kept as test artefacts.

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include "tests/e2e/demo/DemoTestSupport.h"
#include "tests/platform/players/RecordingCheck.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/XTestPointer.h"

using sendral::test::QtWaitUntil;

namespace {

// Pixels of the area for which the test holds, and the rectangle they lie in.
int count(const QImage& shot, const QRect& area, bool (*is)(QRgb), QRect* within = nullptr) {
    int found = 0;
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (is(shot.pixel(x, y))) {
                ++found;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    if (within) {
        *within = box;
    }
    return found;
}

// The simulator's town (its blocks) and the vehicles' markers on the map.
bool isTownBlock(QRgb p) {
    return std::abs(qRed(p) - 232) <= 3 && std::abs(qGreen(p) - 224) <= 3 &&
           std::abs(qBlue(p) - 208) <= 3;
}
bool isVehicleRed(QRgb p) {
    return qRed(p) > 190 && qGreen(p) < 60 && qBlue(p) < 60;
}

QImage screenshot() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

// The file the path names (0: none).
ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
}

void keep(const QImage& shot, const char* name) {
    const QByteArray dir = qgetenv("WALL_SHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(QString::fromUtf8(dir))) {
        shot.save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(name));
    }
}

// scripts/demo.sh started in a process group of its own, with a private home and free ports.
class DemoTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A failed test ends the script, the simulator and Client together.
        if (m_demo.state() != QProcess::NotRunning) {
            kill(-static_cast<pid_t>(m_demo.processId()), SIGKILL);
            m_demo.waitForFinished();
        }
    }

    // Starts the script; false (with what it printed) when the simulator did not start.
    bool startDemo() {
        if (!m_temp.isValid()) {
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(SENDRAL_BUILD_DIR));
        env.insert(QStringLiteral("DEMO_HOME"), home());
        for (const char* port :
             {"DEMO_CMS_PORT", "DEMO_DMS_PORT", "DEMO_MEDIA_PORT", "DEMO_TILE_PORT"}) {
            env.insert(QLatin1String(port),
                       QStringLiteral("0"));  // free ones: tests run side by side
        }
        env.remove(QStringLiteral("SENDRAL_TEST_RESOURCES_FROM_SOURCE"));
        // A runtime folder of its own: the single-instance socket of another Client running on
        // this machine (another test's) must not take this one's start.
        const QString runtime = m_temp.path() + QStringLiteral("/run");
        if (!QDir().mkpath(runtime)) {
            return false;
        }
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_demo.setProcessEnvironment(env);
        m_demo.setProcessChannelMode(QProcess::MergedChannels);
        m_demo.start(
            QStringLiteral("setsid"),
            {QStringLiteral("bash"), QStringLiteral(SENDRAL_TEST_SOURCE_DIR "/scripts/demo.sh"),
             QStringLiteral("--no-build")});
        if (!m_demo.waitForStarted()) {
            return false;
        }
        QtWaitUntil([&] {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("demo: platform-sim pid (\\d+)"))
                    .match(QString::fromUtf8(read()));
            m_simulator = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            return m_simulator > 0 || m_demo.state() == QProcess::NotRunning;
        });
        return m_simulator > 0;
    }
    // What the script printed so far.
    const QByteArray& read() {
        m_output += m_demo.readAll();
        return m_output;
    }
    QString home() const { return m_temp.path() + QStringLiteral("/home"); }
    // The script's Client: the process it started, 0 while there is none.
    pid_t client() const {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly)) {
                continue;
            }
            // "pid (comm) state ppid ..."
            const QByteArray text = stat.readAll();
            const int close = text.lastIndexOf(')');
            const QList<QByteArray> after = text.mid(close + 2).split(' ');
            if (close > 0 &&
                text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1) == "Client" &&
                after.size() > 1 && after[1].toLongLong() == m_demo.processId()) {
                return static_cast<pid_t>(entry.toLongLong());
            }
        }
        return 0;
    }
    // Waits until the screen shows `windows` pictures of the test pattern (their places in
    // *patterns), or the script ended.
    bool showsPatterns(int windows, QImage* shot, QList<QRect>* patterns) {
        return QtWaitUntil([&] {
                   read();
                   *shot = screenshot();
                   *patterns = demotest::findTestPatterns(*shot);
                   return patterns->size() >= windows || m_demo.state() == QProcess::NotRunning;
               }) &&
               patterns->size() >= windows;
    }

    QTemporaryDir m_temp;
    QProcess m_demo;
    QByteArray m_output;
    qint64 m_simulator = 0;
};

}  // namespace

TEST_F(DemoTest, ClientLogsInByItselfShowsFourWindowsOfVideoAndClosingStopsTheSimulator) {
    ASSERT_TRUE(startDemo()) << read().constData();
    QProcess& demo = m_demo;
    const qint64 simulator = m_simulator;

    // Logged in by itself: the tree shows the online recorders, four windows the test pattern.
    const QImage online(
        QStringLiteral(SENDRAL_TEST_SOURCE_DIR "/resources/skin/Rovana/icon/DVRConnected.png"));
    ASSERT_FALSE(online.isNull());
    QImage shot;
    QList<QRect> patterns;
    QList<QPoint> recorders;
    const bool shown = QtWaitUntil([&] {
        read();
        shot = screenshot();
        patterns = demotest::findTestPatterns(shot);
        recorders = patterns.size() >= 4 ? demotest::findIcon(shot, online) : QList<QPoint>();
        return (patterns.size() >= 4 && recorders.size() >= 3) ||
               demo.state() == QProcess::NotRunning;
    });
    keep(shot, "demo.png");
    ASSERT_TRUE(shown) << "patterns " << patterns.size() << ", online recorders "
                       << recorders.size() << "\n"
                       << read().constData();
    ASSERT_EQ(demo.state(), QProcess::Running) << read().constData();
    EXPECT_EQ(patterns.size(), 4);
    // The four pictures lie in a 2 x 2 grid: two columns, two rows.
    QList<int> lefts, tops;
    for (const QRect& p : patterns) {
        if (!lefts.contains(p.left() / 8)) {
            lefts << p.left() / 8;
        }
        if (!tops.contains(p.top() / 8)) {
            tops << p.top() / 8;
        }
    }
    EXPECT_EQ(lefts.size(), 2);
    EXPECT_EQ(tops.size(), 2);
    // The tree lies left of the video.
    for (const QPoint& r : recorders) {
        EXPECT_LT(r.x(), patterns.first().left());
    }
    // The map strip shows the moving vehicles over the simulator's town (red inside the town's
    // area, where no video is).
    int town = 0, vehicles = 0;
    EXPECT_TRUE(QtWaitUntil([&] {
        shot = screenshot();
        QRect map;
        town = count(shot, shot.rect(), isTownBlock, &map);
        vehicles = 0;
        bool apart = true;
        for (const QRect& p : patterns) {
            apart = apart && !map.intersects(p);
        }
        if (town > 5000 && apart) {
            vehicles = count(shot, map, isVehicleRed);
        }
        return vehicles > 40;
    })) << "town "
        << town << ", vehicles " << vehicles;
    keep(shot, "demo_map.png");

    // The operator closes Client's main window through the window manager, once; the program
    // ends and the script then stops the simulator.
    ASSERT_GT(demotest::programWindows("Client").size(), 0u);
    ASSERT_TRUE(demotest::closeMainWindow("Client"));
    ASSERT_TRUE(QtWaitUntil([&] {
        read();
        return demo.state() == QProcess::NotRunning;
    })) << read().constData();
    read();
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(demo.exitCode(), 0) << m_output.constData();
    EXPECT_TRUE(
        m_output.contains("demo: platform-sim (pid " + QByteArray::number(simulator) + ") stopped"))
        << m_output.constData();
    EXPECT_EQ(kill(static_cast<pid_t>(simulator), 0), -1);
    EXPECT_EQ(errno, ESRCH) << "no simulator process is left";
}

// A shutdown or a service stop sends SIGTERM while a live window records: Client ends as a quit
// does. The layout file is written afresh, and the recording is closed after its last whole
// picture, so every picture of it decodes; the script sees Client end with 0.
TEST_F(DemoTest, ATerminateSignalSavesTheLayoutAndClosesTheRecording) {
    ASSERT_TRUE(startDemo()) << read().constData();
    QImage shot;
    QList<QRect> patterns;
    ASSERT_TRUE(showsPatterns(4, &shot, &patterns)) << read().constData();
    const pid_t program = client();
    ASSERT_GT(program, 0) << read().constData();

    // The operator records the first window through its menu: a click makes it the active
    // window, the right button opens its menu, whose third entry from the bottom is "Record"
    // (under it: Floating and the tours).
    sendral::test::XTestPointer person;
    ASSERT_TRUE(person.connected());
    const QPoint centre = patterns.first().center();
    person.moveTo(centre.x(), centre.y());
    person.click(1);
    const size_t windows = demotest::programWindows("Client").size();
    person.click(3);
    ASSERT_TRUE(QtWaitUntil([&] { return demotest::programWindows("Client").size() > windows; }))
        << "the window's menu did not open";
    for (const char* key : {"Up", "Up", "Up", "Return"}) {
        person.tapKey(key);
    }
    const QDir records(home() + QStringLiteral("/Records"));
    QString recording;
    ASSERT_TRUE(QtWaitUntil([&] {
        const QFileInfoList files = records.entryInfoList(QDir::Files);
        recording = files.isEmpty() ? QString() : files.first().filePath();
        // Several pictures written, the last of them perhaps in part.
        return !files.isEmpty() && files.first().size() > 64 * 1024;
    })) << "no recording grew in "
        << records.path().toStdString();

    // The one writer puts a new file in place: a save after the signal gives the name a new
    // file (a time would not do: file times follow a coarser clock).
    const QString layout = home() + QStringLiteral("/preview.xml");
    const ino_t before = inode(layout);
    ASSERT_NE(before, ino_t(0));
    ASSERT_EQ(kill(program, SIGTERM), 0);
    ASSERT_TRUE(QtWaitUntil([&] {
        read();
        return m_demo.state() == QProcess::NotRunning;
    })) << read().constData();
    read();
    EXPECT_TRUE(m_output.contains("demo: Client ended (0)")) << m_output.constData();

    // The layout was written at the end.
    const ino_t after = inode(layout);
    ASSERT_NE(after, ino_t(0));
    EXPECT_NE(after, before) << "preview.xml was not saved at the end";
    QFile text(layout);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().contains("dev1-1-1"));
    // Read back by the real decoder: closed after its last whole picture.
    const playertest::RecordingCheck check = playertest::CheckRecording(recording.toStdString());
    ASSERT_TRUE(check.opened) << recording.toStdString();
    EXPECT_EQ(check.damaged, 0);
    EXPECT_GT(check.pictures, 0);
    EXPECT_EQ(check.pictures, check.packets);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
