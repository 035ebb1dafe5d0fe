// The start-up steps of the client program: the single-instance handshake between two
// instances, the restart policy, the crash report and the quit on a terminate signal.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "client/app/CrashHandler.h"
#include "client/app/QuitSignals.h"
#include "client/app/SingleInstance.h"
#include "client/app/StartUp.h"
#include "client/foundation/AppFolders.h"
#include "tests/support/QtWaitUntil.h"

namespace {

TEST(SingleInstanceMessage, DependsOnTheArguments) {
    const struct {
        QStringList arguments;
        QStringList writes;
    } rows[] = {
        {{"Client"}, {QString()}},         {{"Client", "-Auto"}, {"-Auto"}},
        {{"Client", "-Auto", "x"}, {"x"}}, {{"Client", "-Auto", "x", "-Auto"}, {"-Auto", "-Auto"}},
        {{"Client", "-auto"}, {}},         {{"Client", "a", "b"}, {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(singleInstanceWrites(row.arguments), row.writes)
            << row.arguments.join(' ').toStdString();
    }
}

TEST(SingleInstanceMessage, OnlyAPlainStartEndsAfterReachingAnInstance) {
    const struct {
        bool reached;
        QStringList arguments;
        bool ends;
    } rows[] = {
        {true, {"Client"}, true},
        {true, {"Client", "x"}, true},
        {true, {"Client", "-Auto"}, false},
        {false, {"Client"}, false},
        {false, {"Client", "-Auto"}, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(endsAfterAnnouncing(row.reached, row.arguments), row.ends)
            << row.reached << " " << row.arguments.join(' ').toStdString();
    }
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.path() + QStringLiteral("/Rovana");
    }
    // Short time-outs: the later start connects to a server of this process.
    static CSingleInstance::Timeouts timeouts() { return {2000, 2000, 200}; }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST(SingleInstancePath, WithoutARuntimeFolderTheSocketIsInTheUsersOwnFolder) {
    EXPECT_EQ(CSingleInstance::serverPathIn(QStringLiteral("/run/user/1000")),
              QStringLiteral("/run/user/1000/") + QLatin1String(kSingleInstanceName));
    const QString own = CSingleInstance::serverPathIn(QString());
    EXPECT_EQ(own, applicationFolder() + QLatin1Char('/') + QLatin1String(kSingleInstanceName));
    EXPECT_FALSE(
        own.startsWith(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kSingleInstanceName)));
    EXPECT_EQ(QFileInfo(applicationFolder()).permissions() & 0x0077, 0);
}

TEST_F(SingleInstanceTest, ALaterStartReachesTheRunningInstance) {
    CSingleInstance running(m_path, timeouts());
    EXPECT_FALSE(running.announce({QString()}));  // nobody there yet
    ASSERT_TRUE(running.listen(false));
    struct stat st {};
    ASSERT_EQ(::stat(m_path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);  // the user's own

    const struct {
        QStringList arguments;
        int resets;
        QString word;
    } rows[] = {
        {{"Client"}, 1, QString()},
        {{"Client", "a"}, 1, QString()},
        {{"Client", "-Auto"}, 0, QString()},
        {{"Client", "-Auto", "x"}, 1, "x"},
        {{"Client", "-Auto", "-Auto"}, 1, "-Auto-Auto"},
    };
    for (const auto& row : rows) {
        QSignalSpy reset(&running, &CSingleInstance::resetApp);
        CSingleInstance later(m_path, timeouts());
        ASSERT_TRUE(later.announce(singleInstanceWrites(row.arguments)));
        EXPECT_FALSE(later.listen(true));  // the running instance keeps its server
        // The connection is over once its word was read (or its wait ran out).
        ASSERT_TRUE(sendral::test::QtWaitUntil([&] {
            return running.findChildren<QLocalSocket*>().isEmpty() && reset.size() == row.resets;
        }));
        QCoreApplication::processEvents();
        ASSERT_EQ(reset.size(), row.resets) << row.arguments.join(' ').toStdString();
        if (row.resets) {
            EXPECT_EQ(reset[0][0].toString(), row.word);
        }
    }
    EXPECT_TRUE(running.isListening());
}

// The program itself: a plain second start tells the running instance and ends with 0.
TEST_F(SingleInstanceTest, ASecondStartOfTheProgramTellsTheRunningInstanceAndEnds) {
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    CSingleInstance running(m_path, timeouts());
    ASSERT_TRUE(running.listen(false));
    QSignalSpy reset(&running, &CSingleInstance::resetApp);
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    environment.insert(QStringLiteral("SENDRAL_HOME"), m_dir.path() + QStringLiteral("/home"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(SENDRAL_CLIENT_PROGRAM), QStringList());
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] {
        return second.state() == QProcess::NotRunning && reset.size() == 1;
    })) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(reset[0][0].toString(), QString());
    EXPECT_TRUE(running.isListening());
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplacedOnlyWhenNobodyAnswered) {
    // A socket file left behind by an instance that died: bound, never removed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = m_path.toLocal8Bit();
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(m_path));
    CSingleInstance start(m_path, timeouts());
    EXPECT_FALSE(start.listen(true));  // an instance answered: its socket stays
    ASSERT_TRUE(start.listen(false));
    EXPECT_TRUE(start.isListening());
    CSingleInstance later(m_path, timeouts());
    EXPECT_TRUE(later.announce({}));
    start.close();
    EXPECT_FALSE(start.isListening());
    CSingleInstance next(m_path, timeouts());
    EXPECT_TRUE(next.listen(false));  // a restarted instance listens again
}

// Starts at the same moment take turns: in every round exactly one of them listens and every
// other one reaches it, none taking the listener's socket for a stale one.
TEST_F(SingleInstanceTest, StartsAtTheSameMomentLeaveExactlyOneListening) {
    constexpr int kStarts = 4;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::mutex lock;
        std::condition_variable changed;
        int ready = 0;
        int done = 0;
        int listening = 0;
        int reached = 0;
        std::vector<std::unique_ptr<QThread>> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.emplace_back(QThread::create([&] {
                // Each start's objects live and die in its own thread, as in its own process.
                CSingleInstance start(m_path, timeouts());
                std::unique_lock<std::mutex> hold(lock);
                ++ready;
                changed.notify_all();
                changed.wait(hold, [&] { return ready == kStarts; });
                hold.unlock();
                const bool answered = start.announceOrListen({QString()});
                hold.lock();
                reached += answered ? 1 : 0;
                listening += start.isListening() ? 1 : 0;
                ++done;
                changed.notify_all();
                changed.wait(hold, [&] { return done == kStarts; });
            }));
            starts.back()->start();
        }
        for (const std::unique_ptr<QThread>& start : starts) {
            start->wait();
        }
        EXPECT_EQ(listening, 1);
        EXPECT_EQ(reached, kStarts - 1);
    }
}

// A crash leaves the socket file and, in the worst case, the handshake's lock file: the next
// start of the program takes neither for a running instance, listens and runs on.
TEST_F(SingleInstanceTest, WhatACrashLeftDoesNotHoldTheNextStart) {
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = m_path.toLocal8Bit();
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // The lock of a process that is gone: one that ran and ended.
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(gone.waitForFinished());
    const qint64 deadPid = gone.processId();
    QFile lockFile(CSingleInstance(m_path).lockPath());
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.write(QByteArray::number(deadPid > 0 ? deadPid : 999999) + "\nClient\n\n");
    lockFile.close();

    QProcess next;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    environment.insert(QStringLiteral("SENDRAL_HOME"), m_dir.path() + QStringLiteral("/home"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    next.setProcessEnvironment(environment);
    next.start(QStringLiteral(SENDRAL_CLIENT_PROGRAM), QStringList());
    ASSERT_TRUE(next.waitForStarted());
    CSingleInstance later(m_path, timeouts());
    EXPECT_TRUE(sendral::test::QtWaitUntil([&] {
        return next.state() != QProcess::Running || later.announce({QStringLiteral("-Auto")});
    }));
    EXPECT_EQ(next.state(), QProcess::Running) << next.readAllStandardError().toStdString();
    next.kill();
    next.waitForFinished();
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgramFile) {
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath());
}

TEST(RestartPolicy, OnlyCode773Relaunches) {
    const struct {
        int loopCode;
        int exitCode;
        bool launched;
    } rows[] = {{773, 0, true}, {0, 0, false}, {1, 1, false}, {772, 772, false}, {-1, -1, false}};
    for (const auto& row : rows) {
        QStringList calls;
        const int code = applyRestartPolicy(
            row.loopCode, QStringLiteral("/opt/Client"), [&] { calls << QStringLiteral("close"); },
            [&](const QString& program, const QStringList& arguments) {
                calls << program + QLatin1Char(' ') + arguments.join(QLatin1Char('|'));
                return false;  // a failed launch changes nothing
            });
        EXPECT_EQ(code, row.exitCode) << row.loopCode;
        const QStringList expected =
            row.launched ? QStringList{"close", "/opt/Client -Auto"} : QStringList{};
        EXPECT_EQ(calls, expected) << row.loopCode;
    }
}

TEST(RestartPolicy, ClosingAllWindowsAndExiting773EndsTheLoopWith773) {
    QWidget window;
    window.show();
    QTimer::singleShot(0, [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(kRestartExitCode);
    });
    const int loop = sendral::test::ExecWithinLimit();
    EXPECT_EQ(loop, 773);
    EXPECT_FALSE(window.isVisible());
    QStringList launched;
    EXPECT_EQ(applyRestartPolicy(loop, QStringLiteral("Client"), nullptr,
                                 [&](const QString&, const QStringList& a) {
                                     launched = a;
                                     return true;
                                 }),
              0);
    EXPECT_EQ(launched, QStringList{"-Auto"});
}

[[noreturn]] void crashWithHandler(const QString& file) {
    installCrashHandler(file);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    std::abort();
}

TEST(CrashReport, ASegmentationFaultLeavesAPrivateReport) {
    // The child is forked from this process, so it writes where this test looks; it runs only
    // the handler's own code and the fault.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + QLatin1Char('/') + QLatin1String(kCrashFileName);
    EXPECT_EXIT(crashWithHandler(file), ::testing::KilledBySignal(SIGSEGV), "");
    struct stat st {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile report(file);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("signal: SIGSEGV (11)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("address: 0x0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("thread: "))) << text.toStdString();
    const int backtrace = text.indexOf(QStringLiteral("backtrace:\n"));
    ASSERT_GE(backtrace, 0);
    // At least one frame line follows, naming a program or library and an address.
    const QString frames = text.mid(backtrace + 11);
    EXPECT_TRUE(frames.contains(QStringLiteral("[0x"))) << text.toStdString();
}

TEST(CrashReport, IsNeverWrittenThroughALink) {
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.path() + QStringLiteral("/other");
    {
        QFile other(target);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("kept");
    }
    const QString file = dir.path() + QLatin1Char('/') + QLatin1String(kCrashFileName);
    ASSERT_TRUE(QFile::link(target, file));
    EXPECT_EXIT(crashWithHandler(file), ::testing::KilledBySignal(SIGSEGV), "");
    QFile other(target);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("kept"));
}

// SIGTERM while a modal dialog runs its own loop (the program asks something and nobody is at the
// screen): the dialog's loop ends and so does the program's, which then says goodbye as a quit
// does (aboutToQuit, where the layout is saved), with 0.
TEST(QuitSignals, ATerminateSignalDuringAModalDialogEndsTheLoopAsAQuit) {
    QObject owner;
    ASSERT_TRUE(installQuitSignals(&owner));
    QSignalSpy goodbyes(qApp, &QCoreApplication::aboutToQuit);
    bool dialogReturned = false;
    QTimer::singleShot(0, [&] {
        QDialog box;
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        box.exec();
        dialogReturned = true;
    });
    EXPECT_EQ(sendral::test::ExecWithinLimit(), 0);
    EXPECT_TRUE(dialogReturned);
    EXPECT_TRUE(quitSignalled());
    EXPECT_EQ(goodbyes.count(), 1);
}

}  // namespace
