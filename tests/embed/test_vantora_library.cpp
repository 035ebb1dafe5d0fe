// libVantora.so in a Qt host, offscreen, against the real SDK and the simulated platform: the
// exports' results, the login dialog, the main window at 7:5, and a second ShowDialog that
// restarts the interface and leaves nothing of the first one (the next interface's live wall
// and alarm window work).

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QEventLoop>
#include <QFocusEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <vector>

#include "tests/embed/VantoraHostFixture.h"
#include "tests/support/WaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;
using sendral::test::WaitUntil;

TEST_F(VantoraHost, ResizeWithoutAnInterfaceFailsAndDestroyDialogAlwaysSucceeds) {
    EXPECT_EQ(resizeDialog(), -1);
    EXPECT_EQ(destroyDialog(), 0);
    EXPECT_EQ(destroyDialog(), 0);
    EXPECT_EQ(resizeDialog(), -1);

    ASSERT_EQ(showDialog(nullptr), 0);
    ASSERT_NE(waitForWindow("QWinWidget"), nullptr);
    EXPECT_EQ(resizeDialog(), 0);
    EXPECT_EQ(destroyDialog(), 0);
    EXPECT_EQ(shownWindow("QWinWidget"), nullptr);
    EXPECT_EQ(shownWindow("CLoginDlg"), nullptr);
    EXPECT_EQ(resizeDialog(), -1);
    EXPECT_EQ(destroyDialog(), 0);
}

TEST_F(VantoraHost, ShowDialogShowsTheLoginDialogCentredAndWithoutCancel) {
    ASSERT_EQ(showDialog(nullptr), 0);
    QWidget* dialog = waitForWindow("CLoginDlg");
    QWidget* embedding = shownWindow("QWinWidget");
    ASSERT_TRUE(dialog && embedding);
    EXPECT_EQ(dialog->parentWidget(), embedding);
    // Resources come from beside the library file.
    EXPECT_TRUE(qApp->styleSheet().contains(QLatin1String(kBesideLibraryMark)));
    auto* cancel = dialog->findChild<QToolButton*>(QStringLiteral("cancelBtn"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isVisible());
    // Centred over the embedding window, in screen coordinates.
    embedding->setGeometry(100, 60, 900, 700);
    const QPoint centre = embedding->mapToGlobal(embedding->rect().center());
    EXPECT_LE((dialog->geometry().center() - centre).manhattanLength(), 2)
        << dialog->geometry().center().x() << "," << dialog->geometry().center().y();
}

// One size of the embedding window and where the main window goes.
struct MainGeometryRow {
    QSize embedding;
    QRect mainWindow;
};

TEST_F(VantoraHost, TheMainWindowKeepsSevenToFiveInsideTheEmbeddingWindow) {
    QWidget* embedding = nullptr;
    QWidget* mainWindow = showAndLogIn(&embedding);
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_FALSE(mainWindow->isWindow());
    EXPECT_EQ(mainWindow->parentWidget(), embedding);
    EXPECT_EQ(shownWindow("CLoginDlg"), nullptr);
    // What it writes (the remembered login) goes to the application folder.
    EXPECT_TRUE(QFileInfo::exists(m_home + QStringLiteral("/Config.ini")));
    const MainGeometryRow rows[] = {
        {{1000, 800}, {0, 43, 1000, 714}},   // taller than 7:5: full width, centred
        {{1400, 800}, {140, 0, 1120, 800}},  // wider: full height, centred
        {{700, 500}, {0, 0, 700, 500}},      // exactly 7:5: the whole window
    };
    for (const MainGeometryRow& row : rows) {
        embedding->resize(row.embedding);
        EXPECT_TRUE(QtWaitUntil([&] { return mainWindow->geometry() == row.mainWindow; }))
            << row.embedding.width() << "x" << row.embedding.height() << " gave "
            << mainWindow->geometry().x() << "," << mainWindow->geometry().y() << " "
            << mainWindow->width() << "x" << mainWindow->height();
    }
}

// The focus the host hands over arrives as a focus-in of the embedding window: Tab lands on the
// first control and Tab moves on inside; Shift+Tab lands on the last control, and Tab from there
// leaves the interface (to the host) instead of going round to the first.
TEST_F(VantoraHost, FocusFromTheHostLandsOnTheFirstOrTheLastControl) {
    QWidget* embedding = nullptr;
    ASSERT_NE(showAndLogIn(&embedding), nullptr);
    const auto focusIn = [&](Qt::FocusReason reason) {
        QFocusEvent in(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(embedding, &in);
        return embedding->focusWidget();
    };
    QWidget* first = focusIn(Qt::TabFocusReason);
    ASSERT_TRUE(first && first != embedding);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_NE(embedding->focusWidget(), first);

    QWidget* last = focusIn(Qt::BacktabFocusReason);
    ASSERT_TRUE(last && last != embedding);
    EXPECT_NE(last, first);
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(embedding->focusWidget(), last);
    QTest::keyClick(last, Qt::Key_Backtab);
    EXPECT_NE(embedding->focusWidget(), last);
}

TEST_F(VantoraHost, ASecondShowDialogLogsOutAndStartsAFreshInterface) {
    QWidget* embedding = nullptr;
    ASSERT_NE(showAndLogIn(&embedding), nullptr);
    const QStringList pluginPaths = QCoreApplication::libraryPaths();
    const QString styleSheet = qApp->styleSheet();
    EXPECT_FALSE(styleSheet.isEmpty());
    // The plugin folder beside the library file (of the process's first interface), once.
    const QRegularExpression besideLibrary(QStringLiteral("/vantora-host\\.[^/]+/lib/plugins$"));
    EXPECT_EQ(pluginPaths.filter(besideLibrary).size(), 1)
        << pluginPaths.join(QLatin1Char(' ')).toStdString();
    std::vector<QPointer<QWidget>> firstInterface;
    for (QWidget* w : QApplication::allWidgets()) {
        firstInterface.emplace_back(w);
    }
    // A style sheet read again would now read differently.
    QFile sheet(m_libFolder + QStringLiteral("/resources/skin/Rovana/style.ss"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly | QIODevice::Truncate));
    sheet.write("QWidget { color: red; }\n");
    sheet.close();
    const size_t logoutsBefore = logouts();

    ASSERT_EQ(showDialog(nullptr), 0);
    EXPECT_TRUE(WaitUntil([&] { return logouts() > logoutsBefore; }));
    QWidget* dialog = waitForWindow("CLoginDlg");
    ASSERT_NE(dialog, nullptr);
    QStringList left;
    for (const QPointer<QWidget>& w : firstInterface) {
        // The process-wide notice stays for every interface; nothing else of the first one.
        if (w && !w->inherits("FancyMessageBox")) {
            left << QString::fromLatin1(w->metaObject()->className()) + ':' + w->objectName();
        }
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QCoreApplication::libraryPaths(), pluginPaths);
    EXPECT_EQ(qApp->styleSheet(), styleSheet);
    // The second interface's own login reaches the platform.
    QWidget* second = nullptr;
    EXPECT_TRUE(logsInAgain(&second));
}

TEST_F(VantoraHost, AQtHostKeepsItsApplicationAndItsWindows) {
    QApplication* application = qApp;
    const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
    QWidget hostWindow;
    hostWindow.resize(320, 200);
    hostWindow.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&hostWindow));

    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(showDialog(nullptr), 0);
        ASSERT_NE(waitForWindow("CLoginDlg"), nullptr);
        EXPECT_EQ(destroyDialog(), 0);
    }
    EXPECT_EQ(qApp, application);
    EXPECT_EQ(QApplication::quitOnLastWindowClosed(), quitOnLastWindow);
    EXPECT_TRUE(hostWindow.isVisible());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_TRUE(w == &hostWindow || !w->isVisible()) << w->metaObject()->className();
    }
}

// DestroyDialog closes the interface's menus and modal boxes only. A Qt host that calls it from
// inside its own modal dialog's loop, with its own menu open, keeps both open, and the interface
// goes at once: no loop of the interface's runs below the call.
TEST_F(VantoraHost, DestroyDialogLeavesTheHostsMenuAndModalDialogOpen) {
    QWidget hostWindow;
    hostWindow.resize(320, 200);
    hostWindow.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&hostWindow));
    ASSERT_EQ(showDialog(nullptr), 0);
    ASSERT_NE(waitForWindow("CLoginDlg"), nullptr);
    QPointer<QWidget> embedding = shownWindow("QWinWidget");
    ASSERT_TRUE(embedding);
    QDialog hostDialog(&hostWindow);
    QMenu hostMenu(&hostWindow);
    hostMenu.addAction(QStringLiteral("Host action"));
    int result = -1;
    bool menuOpen = false;
    bool dialogOpen = false;
    QTimer::singleShot(0, &hostDialog, [&] {
        // Runs inside the host dialog's loop.
        hostMenu.popup(hostWindow.mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(QtWaitUntil([&] { return QApplication::activePopupWidget() == &hostMenu; }));
        result = destroyDialog();
        menuOpen = hostMenu.isVisible();
        dialogOpen = hostDialog.isVisible();
        EXPECT_FALSE(embedding);
        hostMenu.close();
        hostDialog.reject();
    });
    hostDialog.exec();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(menuOpen);
    EXPECT_TRUE(dialogOpen);
    EXPECT_EQ(resizeDialog(), -1);
}

// The ways this interface closes from inside: the main title bar's close button, and the main
// window closed as a window.
struct CloseRow {
    const char* how;
    void (*close)(QWidget* mainWindow);
};

void clickMainCloseButton(QWidget* mainWindow) {
    for (QToolButton* button : mainWindow->findChildren<QToolButton*>(QStringLiteral("SysClose"))) {
        if (button->parentWidget()->inherits("CMainTitleBar")) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no close button on the main title bar";
}

// Closing the interface closes its own windows only: the host's window stays, its loop runs on
// (it is not quit) and the library can show a new interface.
TEST_F(VantoraHost, ClosingTheInterfaceLeavesTheHostsWindowsAndLoop) {
    const CloseRow rows[] = {
        {"close button", clickMainCloseButton},
        {"main window closed", [](QWidget* mainWindow) { mainWindow->close(); }},
    };
    QWidget hostWindow;
    hostWindow.resize(320, 200);
    hostWindow.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&hostWindow));
    for (const CloseRow& row : rows) {
        SCOPED_TRACE(row.how);
        QWidget* embedding = nullptr;
        QWidget* mainWindow = showAndLogIn(&embedding);
        ASSERT_NE(mainWindow, nullptr);
        QEventLoop hostLoop;
        QTimer::singleShot(0, &hostLoop, [&] {
            row.close(mainWindow);
            hostLoop.exit(QtWaitUntil([&] { return !embedding->isVisible(); }) ? 1 : 2);
        });
        // A quit ends the host's loop with 0.
        EXPECT_EQ(hostLoop.exec(), 1);
        EXPECT_TRUE(hostWindow.isVisible());
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_TRUE(w == &hostWindow || !w->isVisible()) << w->metaObject()->className();
        }
        EXPECT_EQ(destroyDialog(), 0);
    }
}

// A locked user, the restart prompt answered with OK: the interface starts afresh in the same
// host (logged out at the platform, a new login dialog); the host's loop runs on and its window
// stays.
TEST_F(VantoraHost, ARestartAfterALockedUserStartsTheInterfaceAfresh) {
    QWidget hostWindow;
    hostWindow.resize(320, 200);
    hostWindow.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&hostWindow));
    QWidget* embedding = nullptr;
    QPointer<QWidget> mainWindow = showAndLogIn(&embedding);
    ASSERT_TRUE(mainWindow);
    const QPointer<QWidget> firstEmbedding = embedding;
    // The prompt runs a loop of its own: it is answered from a timer that runs in there.
    QString prompt;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->button(QMessageBox::Ok)) {
                prompt = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    answer.start(10);
    QEventLoop hostLoop;
    QTimer::singleShot(0, &hostLoop, [&] {
        ASSERT_EQ(m_platform->Cms().PushFunMessage(2, 0), 1);
        hostLoop.exit(QtWaitUntil([&] { return !firstEmbedding && shownWindow("CLoginDlg"); }) ? 1
                                                                                               : 2);
    });
    EXPECT_EQ(hostLoop.exec(), 1);
    answer.stop();
    EXPECT_EQ(prompt, QStringLiteral("The user has been locked!\nDo you want to restart now?"));
    EXPECT_FALSE(mainWindow);
    EXPECT_TRUE(hostWindow.isVisible());
    // The new interface's login reaches the platform.
    QWidget* fresh = nullptr;
    EXPECT_TRUE(logsInAgain(&fresh));
    EXPECT_NE(fresh, firstEmbedding.data());
    EXPECT_EQ(resizeDialog(), 0);
}

// What the host does while a modal box of the interface runs its loop.
struct UnderBoxRow {
    const char* what;
    bool showsAgain;
};

// DestroyDialog or ShowDialog from inside a modal box's loop (the login dialog's warning for an
// empty form): the box closes, its caller returns on a dialog still alive, and the interface
// goes once the loop has returned; ShowDialog's new interface comes after it.
TEST_F(VantoraHost, TheHostEndingTheInterfaceUnderAModalBoxIsSafe) {
    const UnderBoxRow rows[] = {{"DestroyDialog", false}, {"ShowDialog", true}};
    for (const UnderBoxRow& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(showDialog(nullptr), 0);
        QPointer<QWidget> dialog = waitForWindow("CLoginDlg");
        QPointer<QWidget> embedding = shownWindow("QWinWidget");
        ASSERT_TRUE(dialog && embedding);
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            edit->clear();
        }
        QPointer<QMessageBox> box;
        int result = -2;
        QTimer::singleShot(0, [&] {
            // Runs inside the box's loop.
            EXPECT_TRUE(QtWaitUntil([&] {
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box != nullptr;
            }));
            result = row.showsAgain ? showDialog(nullptr) : destroyDialog();
            EXPECT_TRUE(QtWaitUntil([&] { return !box || !box->isVisible(); }));
        });
        auto* login = dialog->findChild<QPushButton*>(QStringLiteral("loginBtn"));
        ASSERT_NE(login, nullptr);
        QTest::mouseClick(login, Qt::LeftButton);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(QtWaitUntil([&] { return !embedding && !dialog; }));
        if (row.showsAgain) {
            QWidget* fresh = waitForWindow("CLoginDlg");
            ASSERT_NE(fresh, nullptr);
            EXPECT_NE(fresh, dialog.data());
            EXPECT_EQ(resizeDialog(), 0);
        } else {
            EXPECT_EQ(resizeDialog(), -1);
            EXPECT_EQ(shownWindow("QWinWidget"), nullptr);
        }
        EXPECT_EQ(destroyDialog(), 0);
    }
}

// DestroyDialog delivers the deletions this interface left, not those of a Qt host.
TEST_F(VantoraHost, DestroyDialogLeavesTheHostsPendingDeletions) {
    ASSERT_EQ(showDialog(nullptr), 0);
    ASSERT_NE(waitForWindow("CLoginDlg"), nullptr);
    QPointer<QObject> hostObject = new QObject;
    hostObject->deleteLater();
    EXPECT_EQ(destroyDialog(), 0);
    EXPECT_TRUE(hostObject);
    QCoreApplication::sendPostedEvents(hostObject, QEvent::DeferredDelete);
    EXPECT_FALSE(hostObject);
}

// Runs the host's loop once, with a ShowDialog in it, when the login dialog first shows: that
// happens while the interface is being built.
class ShowDialogWhileBuilding : public QObject {
public:
    explicit ShowDialogWhileBuilding(int (*show)(HWND)) : m_show(show) {}
    int result = -2;
    bool ran = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!ran && event->type() == QEvent::Show && object->inherits("CLoginDlg")) {
            ran = true;
            QEventLoop hostLoop;
            QTimer::singleShot(0, &hostLoop, [&] {
                result = m_show(nullptr);
                hostLoop.quit();
            });
            hostLoop.exec();
        }
        return QObject::eventFilter(object, event);
    }

private:
    int (*m_show)(HWND);
};

// A ShowDialog from a loop the host runs while an interface is being built fails and builds
// nothing: the one interface is whole, logs in, and DestroyDialog leaves none behind.
TEST_F(VantoraHost, ShowDialogWhileAnInterfaceIsBeingBuiltFails) {
    ShowDialogWhileBuilding host(showDialog);
    qApp->installEventFilter(&host);
    EXPECT_EQ(showDialog(nullptr), 0);
    qApp->removeEventFilter(&host);
    ASSERT_TRUE(host.ran);
    EXPECT_EQ(host.result, -1);
    const auto count = [](const char* className) {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            n += w->inherits(className) ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(count("QWinWidget"), 1);
    EXPECT_EQ(count("CLoginDlg"), 1);
    QWidget* embedding = nullptr;
    EXPECT_TRUE(logsInAgain(&embedding));
    EXPECT_EQ(resizeDialog(), 0);
    EXPECT_EQ(destroyDialog(), 0);
    EXPECT_EQ(count("QWinWidget"), 0);
    EXPECT_EQ(count("CLoginDlg"), 0);
}

// The platform streams the test clip for every camera; motion on the first camera of the first
// recorder (dev1-1-1) is armed for a period around the time the test starts and shows its
// second camera in the alarm window's first window.
class VantoraWallsHost : public VantoraHost {
protected:
    SimPlatformOptions platformOptions() const override {
        SimPlatformOptions options;
        options.video = true;
        const QTime now = QTime::currentTime();
        const std::string begin =
            now.addSecs(-3600).toString(QStringLiteral("hh:mm")).toStdString();
        const std::string end = now.addSecs(3600).toString(QStringLiteral("hh:mm")).toStdString();
        options.configureCms = [begin, end](SimCmsConfig& config) {
            config.dataBlocks["1-global.xml"] =
                "<AlarmGlobal><Notice><MotionDetect sound=\"0\" view=\"1\" file=\"\" /><VideoLost "
                "sound=\"0\" view=\"0\" file=\"\" /><VAnalyze sound=\"0\" view=\"0\" file=\"\" />"
                "<ExternalAlarm sound=\"0\" view=\"0\" file=\"\" /></Notice><Other><VideoStay "
                "value=\"0\" /><AlarmStay value=\"0\" /><CoverPrevious value=\"0\" /></Other>"
                "<AlarmPeriod><Period begintime=\"" +
                begin + "\" endtime=\"" + end +
                "\" schemeId=\"0\" /><Period begintime=\"00:00\" endtime=\"00:00\" "
                "schemeId=\"0\" /></AlarmPeriod></AlarmGlobal>";
            config.dataBlocks["1-enable.xml"] =
                "<AlarmEnable><ByType><MotionDetect enable=\"1\" /><VideoLost enable=\"0\" />"
                "<VAnalyze enable=\"0\" /><ExternalAlarm enable=\"0\" /></ByType><ByDevice>"
                "<Device id=\"dev1-1\" harddisk=\"0\" outside=\"0\" exTime=\"0\"><Channel "
                "num=\"1\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" "
                "lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\" /></Device></ByDevice>"
                "</AlarmEnable>";
            config.dataBlocks["1-link.xml"] =
                "<AlarmLink><AlarmDevice id=\"dev1-1-1\"><MotionDetect resumeTask=\"0\" "
                "notice=\"0\" view=\"0\"><Policy cameraId=\"dev1-1-2\" window=\"0\" "
                "prePoint=\"255\" stay=\"10\" /></MotionDetect></AlarmDevice></AlarmLink>";
        };
        return options;
    }
    void SetUp() override {
        VantoraHost::SetUp();
        // The alarm window shows itself for a linked alarm.
        QFile config(m_home + QStringLiteral("/Config.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[LocalSet_Info]\nAlarmVideo=true\n");
    }

    // Whether a render surface under the widget shows the clip's colour bars, as a person sees
    // them.
    static bool showsBars(const QWidget* root) {
        for (QWidget* frame : root->findChildren<QWidget*>()) {
            if (!frame->inherits("CRenderFrame") || !frame->isVisible() || frame->width() < 28) {
                continue;
            }
            const QImage picture = frame->grab().toImage();
            QSet<QRgb> colours;
            for (int bar = 0; bar < 7; ++bar) {
                colours << picture.pixel(picture.width() * (2 * bar + 1) / 14,
                                         picture.height() / 3);
            }
            if (colours.size() >= 5) {
                return true;
            }
        }
        return false;
    }

    // Opens the camera by a double click on its row in the live page's device tree.
    static void openCamera(QWidget* mainWindow, const QString& id) {
        QTreeView* tree = nullptr;
        QModelIndex row;
        ASSERT_TRUE(QtWaitUntil([&] {
            for (QTreeView* view : mainWindow->findChildren<QTreeView*>()) {
                if (!view->isVisible()) {
                    continue;
                }
                const QModelIndexList found =
                    view->model()->match(view->model()->index(0, 0), Qt::UserRole + 2, id, 1,
                                         Qt::MatchExactly | Qt::MatchRecursive);
                if (!found.isEmpty()) {
                    tree = view;
                    row = found.first();
                    return true;
                }
            }
            return false;
        })) << id.toStdString();
        tree->scrollTo(row);
        const QPoint at = tree->visualRect(row).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    static QWidget* mainWindowOf(QWidget* embedding) {
        for (QWidget* w : embedding->findChildren<QWidget*>()) {
            if (w->inherits("CMainWindow")) {
                return w;
            }
        }
        return nullptr;
    }
};

// The process-wide parts (the object registry, the live side bar, the wall's text store) keep
// nothing of an interface that is gone: after DestroyDialog and a new ShowDialog the new
// interface's live wall opens a camera and an alarm the platform pushes reaches its alarm
// window, while no widget of the first interface is left.
TEST_F(VantoraWallsHost, TheNextInterfacesLiveWallAndAlarmWindowWork) {
    QWidget* firstEmbedding = nullptr;
    QWidget* firstMain = showAndLogIn(&firstEmbedding);
    ASSERT_NE(firstMain, nullptr);
    openCamera(firstMain, QStringLiteral("dev1-1-1"));
    EXPECT_TRUE(QtWaitUntil([&] { return showsBars(firstMain); }));
    std::vector<QPointer<QWidget>> firstInterface;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->inherits("FancyMessageBox")) {
            firstInterface.emplace_back(w);
        }
    }

    EXPECT_EQ(destroyDialog(), 0);
    ASSERT_EQ(showDialog(nullptr), 0);
    QWidget* embedding = nullptr;
    ASSERT_TRUE(logsInAgain(&embedding));
    for (const QPointer<QWidget>& w : firstInterface) {
        EXPECT_FALSE(w) << w->metaObject()->className() << ':' << w->objectName().toStdString();
    }
    QWidget* mainWindow = mainWindowOf(embedding);
    ASSERT_NE(mainWindow, nullptr);

    openCamera(mainWindow, QStringLiteral("dev1-1-1"));
    EXPECT_TRUE(QtWaitUntil([&] { return showsBars(mainWindow); }));

    ASSERT_EQ(m_platform->Dms().PushAlarm("dev1-1", 0, P_CLIENT_ALARM_MOTION, 1), 1);
    QWidget* alarmWindow = nullptr;
    EXPECT_TRUE(QtWaitUntil([&] {
        alarmWindow = shownWindow("CAlarmLinkVideoDlg");
        return alarmWindow && showsBars(alarmWindow);
    }));
    ASSERT_NE(alarmWindow, nullptr);
    // A window of the new interface.
    QWidget* owner = alarmWindow;
    while (owner && owner != embedding) {
        owner = owner->parentWidget();
    }
    EXPECT_EQ(owner, embedding);
}

// How a dialog of the interface that deletes itself on close goes, and what the host does next.
struct SelfDeletingChildRow {
    const char* what;
    void (*close)(QDialog* child);
    bool showsAgain;
};

// A dialog of this interface with WA_DeleteOnClose takes the interface along when it closes: the
// library's pointer to it does not dangle, so the host's next DestroyDialog or ShowDialog meets
// no freed widget (AddressSanitizer watches in the sanitized build) and a new interface comes.
TEST_F(VantoraHost, ADialogDeletingItselfOnCloseLeavesTheLibraryNoDanglingInterface) {
    const SelfDeletingChildRow rows[] = {
        {"closed, then DestroyDialog", [](QDialog* child) { child->close(); }, false},
        {"accepted, then ShowDialog", [](QDialog* child) { child->accept(); }, true},
    };
    for (const SelfDeletingChildRow& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(showDialog(nullptr), 0);
        ASSERT_NE(waitForWindow("CLoginDlg"), nullptr);
        QPointer<QWidget> embedding = shownWindow("QWinWidget");
        ASSERT_TRUE(embedding);
        // A modal dialog of the interface (the host is shielded while it shows).
        QPointer<QDialog> child = new QDialog(embedding);
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->open();
        ASSERT_TRUE(sendral::test::WaitExposed(child));
        QEventLoop hostLoop;
        QTimer::singleShot(0, &hostLoop, [&] {
            row.close(child);
            hostLoop.exit(QtWaitUntil([&] { return !embedding && !child; }) ? 1 : 2);
        });
        ASSERT_EQ(hostLoop.exec(), 1);
        EXPECT_EQ(resizeDialog(), -1);
        if (row.showsAgain) {
            ASSERT_EQ(showDialog(nullptr), 0);
            EXPECT_NE(waitForWindow("CLoginDlg"), nullptr);
            EXPECT_EQ(resizeDialog(), 0);
        }
        EXPECT_EQ(destroyDialog(), 0);
        EXPECT_EQ(shownWindow("QWinWidget"), nullptr);
        EXPECT_EQ(resizeDialog(), -1);
    }
}

}  // namespace
