// The client's start-up: folder, resources, language, style, login, main window and restart.

#include "client/app/StartUp.h"

#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QProcess>
#include <QTextCodec>
#include <QTimer>
#include <QTranslator>

#include "client/app/CrashHandler.h"
#include "client/app/MyApplication.h"
#include "client/app/QuitSignals.h"
#include "client/app/SingleInstance.h"
#include "client/controller/Client.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/AppFolders.h"
#include "client/foundation/FoundationResources.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/PasswordCipher.h"
#include "client/foundation/Skin.h"
#include "client/foundation/Trace.h"
#include "client/foundation/widgets/FoundationWidgets.h"
#include "client/foundation/widgets/ProgramLook.h"
#include "client/shell/LoginDlg.h"
#include "client/shell/MainWindow.h"

int applyRestartPolicy(int loopExitCode, const QString& program,
                       const std::function<void()>& beforeLaunch, const ProgramLauncher& launch) {
    if (loopExitCode != kRestartExitCode) {
        return loopExitCode;
    }
    if (beforeLaunch) {
        beforeLaunch();
    }
    launch(program, {QStringLiteral("-Auto")});
    return 0;
}

QString programFolder() {
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
}

namespace {

// The dialog's login routine with the remembered fields, its answer awaited in an event loop of
// its own: the GUI thread goes on serving its events (a second start's message among them) while
// the SDK waits. The answer; -1 when nothing was started (the routine has warned).
int answerOfLogin(CLoginDlg& dialog, const QString& server, const QString& port,
                  const QString& user, const QString& password) {
    QEventLoop wait;
    int result = -1;
    QObject::connect(&dialog, &CLoginDlg::loginAnswered, &wait, [&](int answer) {
        result = answer;
        wait.quit();
    });
    if (dialog.startLogin(server, port, user, password)) {
        wait.exec();
    }
    return result;
}

}  // namespace

bool loginAtStart(CLoginDlg& dialog, bool autoLogin, const QString& configFile,
                  const ModalRunner& runModal) {
    if (autoLogin) {
        QString server, port, user, password;
        {
            CIniSettings ini(configFile);
            server = ini.value(QStringLiteral("Login_Info/ServerIP")).toString();
            port = ini.value(QStringLiteral("Login_Info/ServerPort")).toString();
            user = ini.value(QStringLiteral("Login_Info/UserName")).toString();
            const QByteArray stored =
                ini.value(QStringLiteral("Login_Info/Password")).toString().toLatin1();
            if (decryptPassword(stored, password) != PasswordResult::Ok) {
                password.clear();
            }
        }
        if (answerOfLogin(dialog, server, port, user, password) >= 0) {
            return true;
        }
    }
    return runModal(dialog) == QDialog::Accepted;
}

namespace {

// The crash file, the resources, the UI texts, the translation and the style sheet of the
// starting client.
void prepareApplication(CMyApplication* app, QTranslator* translator) {
    installCrashHandler(applicationFolder() + QLatin1Char('/') + QLatin1String(kCrashFileName));
    initFoundationResources();
    app->setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
    CInitLanguage::instance()->init(QString());
    startFoundationWidgets();
    if (translator->load(QStringLiteral("%1/Language/%2.qm")
                             .arg(CInitLanguage::instance()->resourcePath(),
                                  CInitLanguage::instance()->currentLanguage()))) {
        app->installTranslator(translator);
    }
    applyProgramLook(app, skinStyleSheet());
}

// The login, then the main window until the application ends; the controller is released
// either way. The exit code after the restart policy (0 without a login).
int runSession(CMyApplication* app, CClient* client) {
    CLoginDlg login(nullptr);
    const bool loggedIn =
        loginAtStart(login, client->localSettings()->autoLogin,
                     CInitLanguage::instance()->appPath() + QStringLiteral("/Config.ini"),
                     [](QDialog& dialog) { return dialog.exec(); });
    if (!loggedIn) {
        CClient::release();
        return 0;
    }
    QCoreApplication::processEvents();

    auto* mainWindow = new CMainWindow(nullptr);
    QObject::connect(app, &CMyApplication::resetApp, mainWindow, &CMainWindow::showNormaled);
    mainWindow->show();
    mainWindow->restorePreview(false);
    app->finishSplash(mainWindow);

    if (quitSignalled()) {
        // Asked to end before the loop ran (the login's own loop took the signal): the loop
        // starts to end at once, as a quit does, with the layout saved.
        QTimer::singleShot(0, app, &QCoreApplication::quit);
    }
    int exitCode = app->exec();
    qCDebug(lcClient) << "application end";
    CClient::release();
    exitCode = applyRestartPolicy(
        exitCode, QCoreApplication::applicationFilePath(), [app] { app->closeLocalServer(); },
        [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        });
    delete mainWindow;
    return exitCode;
}

}  // namespace

int runClient(int argc, char** argv) {
    // A relative path names a file of the per-user folder: the program's own folder may be
    // read-only.
    QDir::setCurrent(applicationFolder());
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    auto* app = new CMyApplication(argc, argv);
    if (endsAfterAnnouncing(app->reachedRunningInstance(), app->arguments())) {
        delete app;
        return 0;
    }
    if (!installQuitSignals(app)) {
        qCWarning(lcClient) << "a terminate signal would end the program without its clear-up";
    }
    QTranslator translator;
    prepareApplication(app, &translator);
    CClient* client = CClient::instance();
    client->init();
    const int exitCode = runSession(app, client);
    stopFoundationWidgets();
    delete app;
    CInitLanguage::release();
    return exitCode;
}
