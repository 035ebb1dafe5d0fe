// scripts/demo.sh after its build, as an operator meets it on a display (Xvfb): the simulated
// platform starts, Client logs in by itself and its four windows show the simulator's test
// pattern beside a filled device tree, and its map strip the moving vehicles over the simulator's
// map tiles; closing Client stops the simulator. The screenshots are kept as test artefacts.

#include <errno.h>
#include <signal.h>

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
#include "tests/support/QtWaitUntil.h"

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

void keep(const QImage& shot, const char* name) {
    const QByteArray dir = qgetenv("WALL_SHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(QString::fromUtf8(dir))) {
        shot.save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(name));
    }
}

}  // namespace

TEST(Demo, ClientLogsInByItselfShowsFourWindowsOfVideoAndClosingStopsTheSimulator) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(SENDRAL_BUILD_DIR));
    env.insert(QStringLiteral("DEMO_HOME"), temp.path() + QStringLiteral("/home"));
    for (const char* port :
         {"DEMO_CMS_PORT", "DEMO_DMS_PORT", "DEMO_MEDIA_PORT", "DEMO_TILE_PORT"}) {
        env.insert(QLatin1String(port), QStringLiteral("0"));  // free ones: tests run side by side
    }
    env.remove(QStringLiteral("SENDRAL_TEST_RESOURCES_FROM_SOURCE"));
    // A runtime folder of its own: the single-instance socket of another Client running on this
    // machine (another test's) must not take this one's start.
    const QString runtime = temp.path() + QStringLiteral("/run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    // In a process group of its own, so that a failed test ends the script, the simulator and
    // Client together.
    demo.start(QStringLiteral("setsid"),
               {QStringLiteral("bash"), QStringLiteral(SENDRAL_TEST_SOURCE_DIR "/scripts/demo.sh"),
                QStringLiteral("--no-build")});
    ASSERT_TRUE(demo.waitForStarted());
    struct EndGroup {
        ~EndGroup() {
            if (demo.state() != QProcess::NotRunning) {
                kill(-static_cast<pid_t>(demo.processId()), SIGKILL);
                demo.waitForFinished();
            }
        }
        QProcess& demo;
    } endGroup{demo};
    QByteArray output;
    const auto read = [&] {
        output += demo.readAll();
        return output;
    };

    qint64 simulator = 0;
    ASSERT_TRUE(QtWaitUntil([&] {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("demo: platform-sim pid (\\d+)"))
                .match(QString::fromUtf8(read()));
        simulator = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        return simulator > 0 || demo.state() == QProcess::NotRunning;
    }));
    ASSERT_GT(simulator, 0) << read().constData();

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
    EXPECT_EQ(demo.exitCode(), 0) << output.constData();
    EXPECT_TRUE(
        output.contains("demo: platform-sim (pid " + QByteArray::number(simulator) + ") stopped"))
        << output.constData();
    EXPECT_EQ(kill(static_cast<pid_t>(simulator), 0), -1);
    EXPECT_EQ(errno, ESRCH) << "no simulator process is left";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
