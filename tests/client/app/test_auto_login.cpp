// The login at start through the real SDK against the simulated platform: from the remembered
// settings without the dialog, or through the dialog when they do not serve; then the main
// window with the live page and the organisation.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

#include "client/app/SingleInstance.h"
#include "client/app/StartUp.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/FoundationResources.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/PasswordCipher.h"
#include "client/live/DeviceTree.h"
#include "client/live/MonitorPanel.h"
#include "client/shell/LoginDlg.h"
#include "client/shell/MainTabBar.h"
#include "client/shell/MainWindow.h"
#include "client/widgets/DeviceTreeView.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/support/QtSteps.h"
#include "tests/support/QtWaitUntil.h"

namespace {

class AutoLoginTest : public cliente2e::ClientE2eTest {
protected:
    void SetUp() override {
        initFoundationResources();
        ClientE2eTest::SetUp();
    }
    void TearDown() override {
        m_window.reset();
        ClientE2eTest::TearDown();
    }

    // Config.ini as a login with "auto login" ticked left it (before the controller reads it).
    void remember(const QString& storedPassword) {
        CIniSettings ini(configPath());
        ini.setValue(QStringLiteral("Login_Info/ServerIP"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("Login_Info/ServerPort"),
                     QString::number(m_platform->Cms().Port()));
        ini.setValue(QStringLiteral("Login_Info/UserName"), QStringLiteral("admin"));
        ini.setValue(QStringLiteral("Login_Info/Check"), true);
        ini.setValue(QStringLiteral("Login_Info/AutoLogin"), true);
        ini.setValue(QStringLiteral("Login_Info/Password"), storedPassword);
    }
    static QString enciphered(const QString& password) {
        QByteArray stored;
        EXPECT_EQ(encryptPassword(password, stored), PasswordResult::Ok);
        return QString::fromLatin1(stored);
    }
    QString configPath() const { return m_appDir + QStringLiteral("/Config.ini"); }
    size_t logins() const { return m_platform->Cms().Log().Count(CYQOP_cuLogin); }

    // The controller as main starts it; true when the login at start succeeded. `person` is
    // what the operator does in the dialog when it opens (nothing: it is closed).
    bool start(const std::function<void(CLoginDlg&)>& person = nullptr) {
        CClient* client = CClient::instance();
        client->init();
        m_dialog = std::make_unique<CLoginDlg>(nullptr);
        return loginAtStart(*m_dialog, client->localSettings()->autoLogin, configPath(),
                            [&](QDialog& dialog) {
                                ++m_dialogRuns;
                                dialog.show();
                                if (person) {
                                    person(*m_dialog);
                                }
                                // A login the person started is answered before it closes.
                                sendral::test::QtWaitUntil([&] { return !m_dialog->working(); });
                                if (dialog.isVisible()) {
                                    dialog.reject();
                                }
                                return dialog.result();
                            });
    }

    CMainWindow* openMainWindow() {
        m_window = std::make_unique<CMainWindow>(nullptr);
        m_window->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_window.get()));
        return m_window.get();
    }

    int m_dialogRuns = 0;
    std::unique_ptr<CLoginDlg> m_dialog;
    std::unique_ptr<CMainWindow> m_window;
};

TEST_F(AutoLoginTest, TheRememberedLoginSkipsTheDialogAndTheLivePageShowsTheOrganisation) {
    remember(enciphered(QStringLiteral("admin")));
    const size_t before = logins();
    ASSERT_TRUE(start());
    EXPECT_EQ(m_dialogRuns, 0);
    EXPECT_EQ(logins(), before + 1);
    EXPECT_TRUE(m_boxes.isEmpty());

    CMainWindow* w = openMainWindow();
    EXPECT_EQ(w->tabBar()->currentId(), 0);
    EXPECT_EQ(w->pageStack()->currentWidget(), w->monitorPanel());
    QAbstractItemModel* model = w->monitorPanel()->deviceTree()->treeView()->model();
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return model->rowCount() > 0; }));
    QStringList top;
    for (int r = 0; r < model->rowCount(); ++r) {
        top << model->index(r, 0).data().toString();
    }
    EXPECT_TRUE(top.join(' ').contains(QStringLiteral("North"))) << top.join(' ').toStdString();
    EXPECT_TRUE(top.join(' ').contains(QStringLiteral("South"))) << top.join(' ').toStdString();
}

// The CMS holding the login's answer: the GUI thread runs its timers while the automatic login
// waits (one of them lets the answer go), no dialog shows, and the main window then shows the
// organisation.
TEST_F(AutoLoginTest, ALateAnswerNeverHoldsTheGuiThread) {
    remember(enciphered(QStringLiteral("admin")));
    const size_t before = logins();
    m_platform->Cms().DelayAnswers(CYQOP_cuLogin, CSimServer::kHoldForever, -1);
    bool waitingWhileHeld = false;
    sendral::test::QtSteps whileHeld(
        {{"the login's answer is held", [&] { return m_platform->Cms().HeldAnswers() > 0; },
          [&] {
              waitingWhileHeld = m_dialog && m_dialog->working() && m_dialogRuns == 0;
              m_platform->Cms().ReleaseAnswers();
          }}});
    const bool loggedIn = start();
    ASSERT_TRUE(whileHeld.finish()) << whileHeld.stuck();
    EXPECT_TRUE(waitingWhileHeld) << "the login still waited when the GUI thread ran the timer";
    ASSERT_TRUE(loggedIn);
    EXPECT_EQ(m_dialogRuns, 0);
    EXPECT_EQ(logins(), before + 1);
    EXPECT_TRUE(m_boxes.isEmpty());
    QAbstractItemModel* model = openMainWindow()->monitorPanel()->deviceTree()->treeView()->model();
    EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return model->rowCount() > 0; }));
}

TEST_F(AutoLoginTest, APasswordThatDoesNotDecipherOpensTheDialog) {
    remember(QStringLiteral("ZZ"));
    const size_t before = logins();
    EXPECT_FALSE(start());
    EXPECT_EQ(m_dialogRuns, 1);
    EXPECT_EQ(logins(), before);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text,
              CInitLanguage::instance()->getString(QStringLiteral("Tip.LoginDlg.Empty Password.")));
}

TEST_F(AutoLoginTest, ARefusedAutoLoginLeavesTheDialogToThePerson) {
    remember(enciphered(QStringLiteral("admin")));
    m_platform->Cms().RefuseNextLogin(kSimWrongPassword);
    const size_t before = logins();
    const bool loggedIn = start([](CLoginDlg& dialog) {
        // The fields are there already; the person types the password again and presses Enter.
        auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("passwordLE"));
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(password->text(), QStringLiteral("admin"));
        password->clear();
        QTest::keyClicks(password, QStringLiteral("admin"));
        QTest::keyClick(password, Qt::Key_Return);
    });
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(m_dialogRuns, 1);
    EXPECT_EQ(logins(), before + 2);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text,
              CInitLanguage::instance()->getString(QStringLiteral("Tip.User password error.")));
}

// The platform locks the user while the main window runs; the operator agrees to restart: the
// event loop ends with 773, the windows are closed, and the program starts again with "-Auto"
// after its local server has stopped listening (so that the new process can listen).
TEST_F(AutoLoginTest, ALockedUserRestartsTheProgram) {
    remember(enciphered(QStringLiteral("admin")));
    ASSERT_TRUE(start());
    CMainWindow* w = openMainWindow();
    QTemporaryDir runtime;
    CSingleInstance instance(runtime.path() + QStringLiteral("/Rovana"));
    ASSERT_TRUE(instance.listen(false));

    m_answer = ModalBoxButton::Ok;
    QTimer::singleShot(0, w, [this] { m_platform->Cms().PushFunMessage(2, 0); });
    const int loop = sendral::test::ExecWithinLimit();
    EXPECT_EQ(loop, 773);
    EXPECT_FALSE(w->isVisible());
    ASSERT_EQ(m_boxes.size(), 1);

    QStringList launched;
    bool listeningAtLaunch = true;
    const int code = applyRestartPolicy(
        loop, QStringLiteral("/opt/Client"), [&] { instance.close(); },
        [&](const QString& program, const QStringList& arguments) {
            listeningAtLaunch = instance.isListening();
            launched << program << arguments;
            return true;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(launched, (QStringList{"/opt/Client", "-Auto"}));
    EXPECT_FALSE(listeningAtLaunch);
}

// The program started from a folder of its own, with a remembered login: it logs in and leaves
// the folder it started in untouched (what it writes goes to the per-user folder).
TEST_F(AutoLoginTest, TheProgramWorksInThePerUserFolder) {
    remember(enciphered(QStringLiteral("admin")));
    QTemporaryDir start;
    QTemporaryDir runtime;
    ASSERT_TRUE(start.isValid() && runtime.isValid());
    const size_t before = logins();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SENDRAL_HOME"), m_appDir);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(start.path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(SENDRAL_CLIENT_PROGRAM), QStringList());
    // The file servers are the last thing a login asks for.
    EXPECT_TRUE(sendral::test::QtWaitUntil([&] {
        return m_platform->Cms().Log().Count(CYQOP_cuQueryFile) > 0 ||
               program.state() == QProcess::NotRunning;
    }));
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(logins(), before + 1);
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(QDir(start.path()).isEmpty())
        << QDir(start.path()).entryList().join(' ').toStdString();
}

TEST_F(AutoLoginTest, WithoutAutoLoginTheDialogRuns) {
    const size_t before = logins();
    EXPECT_FALSE(start());
    EXPECT_EQ(m_dialogRuns, 1);
    EXPECT_EQ(logins(), before);
    EXPECT_TRUE(m_boxes.isEmpty());
}

}  // namespace
