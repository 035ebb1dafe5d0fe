// The login dialog through the real SDK against the simulated platform, driven as a person
// drives it; a login answered late holds not the GUI thread.
#include <sys/stat.h>

#include <QSignalSpy>

#include <functional>

#include "client/controller/calls/ServerCalls.h"
#include "client/controller/settings/LocalSettings.h"
#include "tests/client/EmbeddedBuildScope.h"
#include "tests/client/shell/LoginFixture.h"
#include "tests/support/HeldAnswers.h"
#include "tests/support/HeldSettingsLock.h"
#include "tests/support/RefusingPort.h"
#include "tools/platform-sim/server/SimServer.h"

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// The file's inode: a settings file that is written again is replaced by a new one.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

using LoginDialogTest = LoginFixture;

TEST_F(LoginDialogTest, FormAndTextsComeFromTheLanguageFile) {
    CLoginDlg* dialog = openDialog();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("LoginDlg"));
    EXPECT_EQ(dialog->size(), QSize(450, 366));
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog->windowTitle(), text("Top.Client"));
    EXPECT_EQ(form()->servaddrLE->placeholderText(),
              QStringLiteral("    ") + text("Login.ServerIp"));
    EXPECT_EQ(form()->passwordLE->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form()->loginBtn->text(), text("Login.OK"));
    EXPECT_EQ(form()->saveCB->text(), text("Login.Save"));
    EXPECT_EQ(form()->autoCB->text(), text("Login.AutoLogin"));
    EXPECT_FALSE(form()->loginBtn->isDefault());
    EXPECT_FALSE(form()->loginBtn->autoDefault());
    // Every text the dialog may show exists in the language file.
    for (const char* key : {"Top.Client",
                            "Login.ServerIp",
                            "Login.ServerPort",
                            "Login.Username",
                            "Login.Password",
                            "Login.OK",
                            "Login.Save",
                            "Login.AutoLogin",
                            "Tip.LoginDlg.Empty Host address.",
                            "Tip.LoginDlg.Empty Port.",
                            "Tip.LoginDlg.Empty User Name.",
                            "Tip.LoginDlg.Empty Password.",
                            "Tip.LoginServer timeout.",
                            "Tip.User no find.",
                            "Tip.User password error.",
                            "Tip.User has logined.",
                            "Tip.Can't connect the server,check the ip address and port!",
                            "Tip.User has locked.",
                            "Tip.Invalid user ID!",
                            "Tip.UnKnow_Error"}) {
        EXPECT_NE(text(key), QLatin1String(key)) << key;
    }
}

TEST_F(LoginDialogTest, EnterLogsInOnceAndRemembersTheFields) {
    CLoginDlg* dialog = openDialog();
    const size_t before = logins();
    typeAll(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"), QStringLiteral("admin"));
    clickBox(form()->saveCB);
    ASSERT_TRUE(form()->saveCB->isChecked());
    pressEnter();

    EXPECT_EQ(logins(), before + 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_boxes.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(configPath()));
    EXPECT_EQ(modeOf(configPath()), 0600u);
    EXPECT_EQ(config("Login_Info/ServerIP").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config("Login_Info/ServerPort").toString(), port());
    EXPECT_EQ(config("Login_Info/UserName").toString(), QStringLiteral("admin"));
    EXPECT_TRUE(config("Login_Info/Check").toBool());
    EXPECT_FALSE(config("Login_Info/AutoLogin").toBool());
    // Enciphered, never in clear.
    EXPECT_NE(config("Login_Info/Password").toString(), QStringLiteral("admin"));
    EXPECT_EQ(rememberedPassword(), QStringLiteral("admin"));
}

TEST_F(LoginDialogTest, WithoutSavePasswordNoPasswordStays) {
    {
        CIniSettings ini(configPath());
        QByteArray stored;
        ASSERT_EQ(encryptPassword(QStringLiteral("old"), stored), PasswordResult::Ok);
        ini.setValue(QStringLiteral("Login_Info/Password"), QString::fromLatin1(stored));
    }
    openDialog();
    ASSERT_FALSE(form()->saveCB->isChecked());
    typeAll(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"), QStringLiteral("admin"));
    pressEnter();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(config("Login_Info/Check").toBool());
    EXPECT_FALSE(CIniSettings(configPath()).contains(QStringLiteral("Login_Info/Password")));
}

struct Refusal {
    const char* name;
    const char* user;
    const char* password;
    int cmsStatus;    // the CMS's answer to the next login (0: as it comes)
    bool closedPort;  // a port nothing listens on
    int code;
    const char* key;
};

class LoginRefusalsTest : public LoginFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LoginRefusalsTest, ShowTheirTextAndKeepTheDialogOpen) {
    const Refusal& r = GetParam();
    QString usedPort = port();
    const sendral::test::RefusingPort refusing;
    if (r.closedPort) {
        ASSERT_NE(refusing.port(), 0);
        usedPort = QString::number(refusing.port());
    }
    if (r.cmsStatus) {
        m_platform->Cms().RefuseNextLogin(r.cmsStatus);
    }
    CLoginDlg* dialog = openDialog();
    typeAll(QStringLiteral("127.0.0.1"), usedPort, QLatin1String(r.user),
            QLatin1String(r.password));
    EXPECT_EQ(answerOf(form()->servaddrLE->text(), form()->portLE->text(),
                       form()->usernameLE->text(), form()->passwordLE->text()),
              r.code);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes[0].title, text("System.Prompt"));
    EXPECT_EQ(m_boxes[0].text, text(r.key));
    EXPECT_EQ(m_boxes[0].buttons, ModalBoxButtons(ModalBoxButton::Ok));
    EXPECT_EQ(m_boxes[0].defaultButton, ModalBoxButton::NoButton);
    EXPECT_EQ(m_boxes[0].parent, dialog);

    // The button gives the same refusal; the dialog stays open and nothing is written.
    m_boxes.clear();
    if (r.cmsStatus) {
        m_platform->Cms().RefuseNextLogin(r.cmsStatus);
    }
    clickLogin();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, text(r.key));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(QFileInfo::exists(configPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LoginRefusalsTest,
    ::testing::Values(
        Refusal{"WrongPassword", "admin", "wrong", 0, false, -4, "Tip.User password error."},
        Refusal{"UnknownUser", "nobody", "admin", 0, false, -3, "Tip.User no find."},
        Refusal{"Locked", "admin", "admin", kSimUserDisabled, false, -10, "Tip.User has locked."},
        Refusal{"AlreadyLoggedIn", "admin", "admin", kSimAlreadyLoggedIn, false, -5,
                "Tip.User has logined."},
        Refusal{"ClosedPort", "admin", "admin", 0, true, -6,
                "Tip.Can't connect the server,check the ip address and port!"},
        Refusal{"Refused", "admin", "admin", kSimLoginRefused, false, -12, "Tip.UnKnow_Error"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(LoginDialogTest, RefusalCodesMapToTheirTexts) {
    const struct {
        int code;
        const char* key;
    } rows[] = {{-2, "Tip.LoginServer timeout."},
                {-3, "Tip.User no find."},
                {-4, "Tip.User password error."},
                {-5, "Tip.User has logined."},
                {-6, "Tip.Can't connect the server,check the ip address and port!"},
                {-10, "Tip.User has locked."},
                {-13, "Tip.User has locked."},
                {-11, "Tip.Invalid user ID!"},
                {-52, "Tip.Can't connect the server,check the ip address and port!"},
                {-1, "Tip.UnKnow_Error"},
                {-7, "Tip.UnKnow_Error"},
                {-8, "Tip.UnKnow_Error"},
                {-9, "Tip.UnKnow_Error"},
                {-12, "Tip.UnKnow_Error"},
                {-14, "Tip.UnKnow_Error"}};
    for (const auto& row : rows) {
        EXPECT_STREQ(CLoginDlg::refusalKey(row.code), row.key) << row.code;
    }
}

TEST_F(LoginDialogTest, EmptyFieldsAreReportedInOrderAndNothingIsSent) {
    const QString p = port();
    const struct {
        QString server, port, user, password;
        const char* key;
    } rows[] = {
        {"", "", "", "", "Tip.LoginDlg.Empty Host address."},
        {"", p, "admin", "admin", "Tip.LoginDlg.Empty Host address."},
        {"127.0.0.1", "", "", "", "Tip.LoginDlg.Empty Port."},
        {"127.0.0.1", p, "", "", "Tip.LoginDlg.Empty User Name."},
        {"127.0.0.1", p, "admin", "", "Tip.LoginDlg.Empty Password."},
    };
    openDialog();
    const size_t before = logins();
    for (const auto& row : rows) {
        m_boxes.clear();
        typeAll(row.server, row.port, row.user, row.password);
        pressEnter();
        ASSERT_EQ(m_boxes.size(), 1) << row.key;
        EXPECT_EQ(m_boxes[0].text, text(row.key));
        EXPECT_TRUE(m_dialog->isVisible());
    }
    EXPECT_EQ(logins(), before);
    EXPECT_FALSE(QFileInfo::exists(configPath()));
}

// The port field takes a port number only, 1 to 65535: a key that is not a digit, a leading 0
// or a digit that would take the number past 65535 never shows.
TEST_F(LoginDialogTest, PortFieldTakesOnlyAPortNumber) {
    openDialog();
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"9000", "9000"},  {"9a0b0", "900"},  {"-80", "80"},      {"1234567", "12345"},
                 {"99999", "9999"}, {"65536", "6553"}, {"65535", "65535"}, {"70000", "7000"},
                 {"0", ""},         {"080", "80"},     {"1", "1"}};
    for (const auto& c : cases) {
        form()->portLE->clear();
        QTest::keyClicks(form()->portLE, QString::fromLatin1(c.typed));
        EXPECT_EQ(form()->portLE->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

// A remembered port outside 1..65535 is refused with the address-and-port text and reaches no
// server: not even the simulator's, whose port it names modulo 65536.
TEST_F(LoginDialogTest, ARememberedPortOutsideTheRangeIsRefused) {
    {
        CIniSettings ini(configPath());
        ini.setValue(QStringLiteral("Login_Info/ServerIP"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("Login_Info/ServerPort"),
                     QString::number(m_platform->Cms().Port() + 65536));
        ini.setValue(QStringLiteral("Login_Info/UserName"), QStringLiteral("admin"));
    }
    CLoginDlg* dialog = openDialog();
    type(form()->passwordLE, QStringLiteral("admin"));
    const size_t before = logins();
    clickLogin();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, text("Tip.Can't connect the server,check the ip address and port!"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(logins(), before);
}

TEST_F(LoginDialogTest, CheckBoxesAreCoupled) {
    openDialog();
    LocalSettings* settings = m_client->localSettings();
    clickBox(form()->autoCB);
    EXPECT_TRUE(form()->autoCB->isChecked());
    EXPECT_TRUE(form()->saveCB->isChecked());
    EXPECT_TRUE(settings->autoLogin);
    clickBox(form()->saveCB);
    EXPECT_FALSE(form()->saveCB->isChecked());
    EXPECT_FALSE(form()->autoCB->isChecked());
    EXPECT_FALSE(settings->autoLogin);
    clickBox(form()->saveCB);
    EXPECT_TRUE(form()->saveCB->isChecked());
    EXPECT_FALSE(form()->autoCB->isChecked());
}

TEST_F(LoginDialogTest, RememberedFieldsLoadAndAutoLoginTicksSave) {
    {
        CIniSettings ini(configPath());
        ini.setValue(QStringLiteral("Login_Info/ServerIP"), QStringLiteral("10.1.2.3"));
        ini.setValue(QStringLiteral("Login_Info/ServerPort"), QStringLiteral("9000"));
        ini.setValue(QStringLiteral("Login_Info/UserName"), QStringLiteral("op"));
        ini.setValue(QStringLiteral("Login_Info/Check"), false);
        ini.setValue(QStringLiteral("Login_Info/AutoLogin"), true);
        QByteArray stored;
        ASSERT_EQ(encryptPassword(QStringLiteral("secret"), stored), PasswordResult::Ok);
        ini.setValue(QStringLiteral("Login_Info/Password"), QString::fromLatin1(stored));
    }
    openDialog();
    EXPECT_EQ(form()->servaddrLE->text(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(form()->portLE->text(), QStringLiteral("9000"));
    EXPECT_EQ(form()->usernameLE->text(), QStringLiteral("op"));
    EXPECT_TRUE(form()->saveCB->isChecked());
    EXPECT_TRUE(form()->autoCB->isChecked());
    EXPECT_EQ(form()->passwordLE->text(), QStringLiteral("secret"));
}

// A login with the remembered fields: the file is written again only when a field differs from
// it (here "auto login" unticked), and then holds the new value beside the unchanged ones.
class RememberedLoginTest : public LoginFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(RememberedLoginTest, ALoginWritesTheRememberedFieldsOnlyWhenOneDiffers) {
    const bool untickAuto = GetParam();
    {
        CIniSettings ini(configPath());
        ini.setValue(QStringLiteral("Login_Info/ServerIP"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("Login_Info/ServerPort"), port());
        ini.setValue(QStringLiteral("Login_Info/UserName"), QStringLiteral("admin"));
        ini.setValue(QStringLiteral("Login_Info/Check"), true);
        ini.setValue(QStringLiteral("Login_Info/AutoLogin"), true);
        QByteArray stored;
        ASSERT_EQ(encryptPassword(QStringLiteral("admin"), stored), PasswordResult::Ok);
        ini.setValue(QStringLiteral("Login_Info/Password"), QString::fromLatin1(stored));
    }
    const ino_t before = inodeOf(configPath());
    ASSERT_NE(before, 0u);
    openDialog();
    if (untickAuto) {
        clickBox(form()->autoCB);
    }
    pressEnter();
    ASSERT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(inodeOf(configPath()) == before, !untickAuto);
    EXPECT_EQ(config("Login_Info/AutoLogin").toBool(), !untickAuto);
    EXPECT_TRUE(config("Login_Info/Check").toBool());
    EXPECT_EQ(config("Login_Info/UserName").toString(), QStringLiteral("admin"));
    EXPECT_EQ(rememberedPassword(), QStringLiteral("admin"));
}

INSTANTIATE_TEST_SUITE_P(NothingChangedOrAutoLoginUnticked, RememberedLoginTest, ::testing::Bool());

TEST_F(LoginDialogTest, OnlyTheTopBandDragsTheDialog) {
    CLoginDlg* dialog = openDialog();
    const int edge = dialog->height() * 17 / 100;
    const struct {
        int y;
        bool drags;
    } rows[] = {{edge, true}, {edge + 1, false}, {2, true}};
    for (const auto& row : rows) {
        const QPoint start = dialog->pos();
        QTest::mousePress(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(200, row.y));
        QTest::mouseMove(dialog, QPoint(230, row.y + 20));
        // Released where the pointer now is over the moved dialog.
        QTest::mouseRelease(dialog, Qt::LeftButton, Qt::NoModifier,
                            QPoint(230, row.y + 20) - (dialog->pos() - start));
        EXPECT_EQ(dialog->pos() != start, row.drags) << row.y;
        dialog->move(start);
    }
}

// The CMS holding the login's answer until the dialog has shown, with it held, that it works:
// the GUI thread runs its events while the login waits, a second press sends nothing and neither
// Cancel nor Escape closes it before the answer; the fields remembered are those sent, whatever
// was typed meanwhile.
TEST_F(LoginDialogTest, ALoginAnsweredLateNeverHoldsTheGuiThreadAndIsSentOnce) {
    CLoginDlg* dialog = openDialog();
    typeAll(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"), QStringLiteral("admin"));
    const size_t before = logins();
    m_platform->Cms().DelayAnswers(CYQOP_cuLogin, CSimServer::kHoldForever, -1);
    QTest::mouseClick(form()->loginBtn, Qt::LeftButton);
    ASSERT_TRUE(dialog->working()) << "the click returned before the answer";
    EXPECT_FALSE(form()->loginBtn->isEnabled());
    EXPECT_EQ(dialog->cursor().shape(), Qt::BusyCursor);
    dialog->onLoginClicked();  // as a second press would
    QTest::mouseClick(form()->cancelBtn, Qt::LeftButton);
    QTest::keyClick(form()->usernameLE, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    type(form()->usernameLE, QStringLiteral("typed"));
    EXPECT_EQ(sendral::test::AnswerEachAfter(
                  m_platform->Cms(), [&] { return !dialog->working(); },
                  [&](int) {
                      EXPECT_TRUE(dialog->working()) << "the answer is held";
                      EXPECT_TRUE(dialog->isVisible());
                  }),
              1);
    m_platform->Cms().ReleaseAnswers();
    ASSERT_TRUE(answered());
    EXPECT_EQ(logins(), before + 1);
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(config("Login_Info/UserName").toString(), QStringLiteral("admin"));
}

// The fields a login remembers are written off the GUI thread: with Config.ini's write held
// back the login is answered and the dialog closed while the write waits; a quit meanwhile waits
// for it, so the fields are in the file afterwards.
TEST_F(LoginDialogTest, TheRememberedFieldsAreWrittenOffTheGuiThreadAndAQuitWaitsForThem) {
    CLoginDlg* dialog = openDialog();
    typeAll(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"), QStringLiteral("admin"));
    clickBox(form()->saveCB);
    {
        sendral::test::HeldSettingsLock busy(configPath());
        ASSERT_TRUE(busy.held());
        QTest::mouseClick(form()->loginBtn, Qt::LeftButton);
        ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !dialog->working(); }));
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(m_client->settings()->loginSaveRunning()) << "the write waits, not the GUI";
        EXPECT_FALSE(config("Login_Info/UserName").isValid());
    }
    ASSERT_TRUE(answered());
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(config("Login_Info/UserName").toString(), QStringLiteral("admin"));
    EXPECT_EQ(rememberedPassword(), QStringLiteral("admin"));

    // A login that changes a field while the file is held, then a quit: the quit waits.
    openDialog();
    clickBox(form()->autoCB);
    ASSERT_TRUE(form()->autoCB->isChecked());
    sendral::test::HeldSettingsLock untilTheQuit(configPath(),
                                                 [] { return CServerCalls::ending(); });
    ASSERT_TRUE(untilTheQuit.held());
    QTest::mouseClick(form()->loginBtn, Qt::LeftButton);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !m_dialog->working(); }));
    ASSERT_TRUE(m_client->settings()->loginSaveRunning());
    m_dialog.reset();
    CClient::release();
    EXPECT_TRUE(config("Login_Info/AutoLogin").toBool());
}

// The dialog destroyed (its embedding window gone) while the login waits: its late answer reaches
// no dialog, shows nothing and writes nothing; the controller has logged in.
TEST_F(LoginDialogTest, ADialogGoneBeforeTheAnswerGetsNone) {
    CLoginDlg* dialog = openDialog();
    typeAll(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"), QStringLiteral("admin"));
    m_platform->Cms().DelayAnswers(CYQOP_cuLogin, CSimServer::kHoldForever);
    QTest::mouseClick(form()->loginBtn, Qt::LeftButton);
    ASSERT_TRUE(dialog->working());
    m_dialog.reset();
    m_platform->Cms().ReleaseAnswers(CYQOP_cuLogin);
    QSignalSpy answers(m_client, &CClient::loginAnswered);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return answers.count() == 1; }));
    EXPECT_GE(answers.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(configPath()));
}

// The host destroys its window, and the dialog with it, while the refusal's box is up: nothing
// touches the gone dialog once the box is answered.
TEST_F(LoginDialogTest, ADialogDestroyedWhileItsRefusalIsShownIsLeftAlone) {
    openDialog();
    typeAll(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"), QStringLiteral("wrong"));
    setModalBoxPresenter([this](const ModalBoxRequest& request) {
        m_boxes.append(request);
        m_dialog.reset();
        return ModalBoxButton::Ok;
    });
    QTest::mouseClick(form()->loginBtn, Qt::LeftButton);
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !m_dialog; }));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, text("Tip.User password error."));
}

// A second dialog (another embedding window's) pressed while the first one's login waits is
// told so and sends nothing; once the first has answered, the second logs in.
TEST_F(LoginDialogTest, ASecondDialogsLoginWhileOneRunsIsToldAndSendsNothing) {
    CLoginDlg* first = openDialog();
    typeAll(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"), QStringLiteral("admin"));
    CLoginDlg second(nullptr);
    const size_t before = logins();
    m_platform->Cms().DelayAnswers(CYQOP_cuLogin, CSimServer::kHoldForever);
    QTest::mouseClick(form()->loginBtn, Qt::LeftButton);
    ASSERT_TRUE(first->working());
    EXPECT_FALSE(second.startLogin(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"),
                                   QStringLiteral("admin")));
    EXPECT_FALSE(second.working());
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, text("Tip.LoginDlg.Login under way"));
    EXPECT_NE(m_boxes[0].text, QStringLiteral("Tip.LoginDlg.Login under way"));  // translated
    m_platform->Cms().ReleaseAnswers(CYQOP_cuLogin);
    ASSERT_TRUE(answered());
    EXPECT_EQ(logins(), before + 1);
}

TEST_F(LoginDialogTest, CancelRejects) {
    CLoginDlg* dialog = openDialog();
    QTest::mouseClick(form()->cancelBtn, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
}

// The desktop dialog closes as accepted after a login; inside a host window it has no cancel
// button, stays open and reports the login through logined(), and Escape still hides it.
struct LoginVariant {
    const char* name;
    bool embedded;
    bool cancelShown;
    bool openAfterLogin;
    int result;  // the dialog's result after the login (0: never accepted)
    int logined;
};

class LoginVariantTest : public LoginFixture, public ::testing::WithParamInterface<LoginVariant> {
protected:
    void SetUp() override {
        m_scope = std::make_unique<EmbeddedBuildScope>(GetParam().embedded);
        LoginFixture::SetUp();
    }
    void TearDown() override {
        LoginFixture::TearDown();
        m_scope.reset();
    }
    std::unique_ptr<EmbeddedBuildScope> m_scope;
};

TEST_P(LoginVariantTest, ALoginClosesOrReportsTheDialog) {
    const LoginVariant& v = GetParam();
    CLoginDlg* dialog = openDialog();
    EXPECT_EQ(form()->cancelBtn->isVisible(), v.cancelShown);
    QSignalSpy logined(dialog, &CLoginDlg::logined);

    // A refusal reports nothing either way.
    typeAll(QStringLiteral("127.0.0.1"), port(), QStringLiteral("admin"), QStringLiteral("wrong"));
    clickLogin();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(logined.count(), 0);
    EXPECT_TRUE(dialog->isVisible());

    const size_t before = logins();
    type(form()->passwordLE, QStringLiteral("admin"));
    clickLogin();
    EXPECT_EQ(logins(), before + 1);
    EXPECT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(logined.count(), v.logined);
    EXPECT_EQ(dialog->isVisible(), v.openAfterLogin);
    EXPECT_EQ(dialog->result(), v.result);
    EXPECT_EQ(config("Login_Info/UserName").toString(), QStringLiteral("admin"));

    // Escape hides the dialog (the embedding window then shows its background).
    dialog->show();
    ASSERT_TRUE(sendral::test::WaitExposed(dialog));
    QTest::keyClick(form()->usernameLE, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(logined.count(), v.logined);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, LoginVariantTest,
    ::testing::Values(LoginVariant{"Desktop", false, true, false, QDialog::Accepted, 0},
                      LoginVariant{"Embedded", true, false, true, 0, 1}),
    [](const ::testing::TestParamInfo<LoginVariant>& info) { return info.param.name; });
