// The change-password dialog as an operator uses it, against the real SDK and the simulated
// platform: every refusal of the input with the fields and the focus it leaves, and every
// answer of the platform with its message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "client/controller/Client.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/PasswordCipher.h"
#include "client/shell/pages/ModifyPWDlg.h"
#include "client/widgets/TitleBar.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/support/HeldAnswers.h"
#include "tests/support/HeldSettingsLock.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/TextInk.h"
#include "ui_CModifyPWDlg.h"

namespace {

using sendral::test::QtWaitUntil;

class PasswordDialogE2eTest : public cliente2e::ClientE2eTest {
protected:
    void SetUp() override {
        ClientE2eTest::SetUp();
        m_savedPasswordMs = Timeouts().passwordMs;
        Timeouts().passwordMs = 300;
    }
    void TearDown() override {
        m_platform->Cms().ReleaseAnswers();
        Timeouts().passwordMs = m_savedPasswordMs;
        ClientE2eTest::TearDown();
    }

    // The dialog shown and active, as the main window's button opens it.
    void open() {
        loggedIn();
        m_dialog = std::make_unique<CModifyPWDlg>(nullptr);
        m_dialog->show();
        QApplication::setActiveWindow(m_dialog.get());
        ASSERT_TRUE(sendral::test::WaitActive(m_dialog.get()));
    }

    void type(QLineEdit* box, const QString& text) {
        box->setFocus();
        QTest::keyClicks(box, text);
        ASSERT_EQ(box->text(), text);
    }

    // Types the three fields (empty ones are left alone), clicks OK and answers what the
    // dialog showed: the text of its only message box, which is of the given kind.
    QString submit(const QString& oldPassword, const QString& newPassword, const QString& confirm,
                   ModalBoxKind kind = ModalBoxKind::Warning) {
        Ui::CModifyPWDlg* form = m_dialog->form();
        for (QLineEdit* box : {form->m_leOldPsw, form->m_leNewPsw, form->m_leConfirmPsw}) {
            box->clear();
        }
        type(form->m_leOldPsw, oldPassword);
        type(form->m_leNewPsw, newPassword);
        type(form->m_leConfirmPsw, confirm);
        m_boxes.clear();
        QTest::mouseClick(form->m_btnOk, Qt::LeftButton);
        waitAnswered();
        if (m_boxes.size() != 1) {
            return QStringLiteral("<%1 boxes>").arg(m_boxes.size());
        }
        EXPECT_EQ(m_boxes[0].kind, kind);
        EXPECT_EQ(m_boxes[0].title, uiText("System.Prompt"));
        EXPECT_EQ(m_boxes[0].buttons, ModalBoxButtons(ModalBoxButton::Ok));
        EXPECT_EQ(m_boxes[0].defaultButton, ModalBoxButton::NoButton);
        EXPECT_EQ(m_boxes[0].parent, m_dialog.get());
        return m_boxes[0].text;
    }

    // The server's answer to the change came (or none was asked).
    void waitAnswered() {
        EXPECT_TRUE(QtWaitUntil([&] { return !m_dialog->working(); }));
    }

    size_t requests() { return m_platform->Cms().Log().Count(CYQOP_cuChangePassword); }
    QString configPath() const { return m_appDir + QStringLiteral("/Config.ini"); }
    // Config.ini as a login left it with "remember" ticked (or not): a changed password is kept
    // there while it is ticked.
    void keepPasswords(bool keep) {
        CIniSettings ini(configPath());
        ini.setValue(QStringLiteral("Login_Info/Check"), keep);
        ini.sync();
    }
    // The password Config.ini remembers, deciphered (empty when there is none or it does not
    // decipher).
    QString rememberedPassword() const {
        CIniSettings ini(configPath());
        QString password;
        if (decryptPassword(ini.value(QStringLiteral("Login_Info/Password")).toString().toLatin1(),
                            password) != PasswordResult::Ok) {
            password.clear();
        }
        return password;
    }
    QString fields() const {
        Ui::CModifyPWDlg* form = m_dialog->form();
        return form->m_leOldPsw->text() + QLatin1Char('|') + form->m_leNewPsw->text() +
               QLatin1Char('|') + form->m_leConfirmPsw->text();
    }
    QWidget* focused() const { return QApplication::focusWidget(); }

    std::unique_ptr<CModifyPWDlg> m_dialog;
    int m_savedPasswordMs = 0;
};

TEST_F(PasswordDialogE2eTest, FormTextsAndTitleComeFromTheUiTexts) {
    open();
    Ui::CModifyPWDlg* form = m_dialog->form();
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Client - Password"));
    EXPECT_EQ(m_dialog->titleBar()->title(), m_dialog->windowTitle());
    EXPECT_TRUE(sendral::test::drawsItsTitle(m_dialog->titleBar()));
    EXPECT_EQ(form->label->text(), uiText("Tool.Old Password"));
    EXPECT_EQ(form->label_2->text(), uiText("Tool.New Password"));
    EXPECT_EQ(form->label_3->text(), uiText("Tool.Confirm Password"));
    EXPECT_EQ(form->m_btnOk->text(), uiText("Tool.Confirm"));
    EXPECT_EQ(form->m_btnCancel->text(), uiText("Tool.Cancel"));
    for (const char* key : {"Tool.Old Password", "Tip.Password is not allow empty!",
                            "Tip.Failed to write new password to database!"}) {
        EXPECT_NE(uiText(key), QLatin1String(key)) << key;
    }
    for (QLineEdit* box : {form->m_leOldPsw, form->m_leNewPsw, form->m_leConfirmPsw}) {
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    }
    EXPECT_TRUE(m_dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// The input checks, in the order the dialog makes them; none of them reaches the platform.
TEST_F(PasswordDialogE2eTest, RefusedInputLeavesTheFieldsAndFocusAsDescribed) {
    open();
    Ui::CModifyPWDlg* form = m_dialog->form();
    const QString twenty(20, QLatin1Char('p'));
    const QString twentyOne(21, QLatin1Char('q'));

    // Empty new password: nothing is cleared, whatever the other fields hold.
    EXPECT_EQ(submit("admin", "", "abc"), uiText("Tip.Password is not allow empty!"));
    EXPECT_EQ(fields(), "admin||abc");

    // Any field over 20 characters: all three cleared, the focus on the old password.
    for (const auto& [oldPassword, newPassword, confirm] :
         {std::make_tuple(twentyOne, twenty, twenty),
          std::make_tuple(QString("admin"), twentyOne, twentyOne),
          std::make_tuple(QString("admin"), QString("n3w"), twentyOne)}) {
        EXPECT_EQ(submit(oldPassword, newPassword, confirm),
                  uiText("Tip.Input string is overload!"));
        EXPECT_EQ(fields(), "||");
        EXPECT_EQ(focused(), form->m_leOldPsw);
    }

    // Confirmation differs: only it is cleared, and it takes the focus.
    EXPECT_EQ(submit("admin", "n3w", "n3x"), uiText("Tip.Failed to confirm password!"));
    EXPECT_EQ(fields(), "admin|n3w|");
    EXPECT_EQ(focused(), form->m_leConfirmPsw);

    EXPECT_EQ(requests(), 0u);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_platform->Cms().Password("admin"), "admin");
}

// Every answer of the platform and its message; only success closes the dialog.
TEST_F(PasswordDialogE2eTest, ThePlatformsAnswersAndTheirMessages) {
    open();
    const QString twenty(20, QLatin1Char('p'));
    struct Case {
        const char* name;
        std::function<void(CSimCms&)> script;
        QString oldPassword;
        const char* message;
    };
    const Case cases[] = {
        // Exactly 20 characters pass the check; an empty old password is sent as it is.
        {"wrong old password", nullptr, QString(), "Tip.Invalid old password!"},
        {"database failure", [](CSimCms& cms) { cms.RefuseNext(CYQOP_cuChangePassword, 530); },
         "admin", "Tip.Failed to write new password to database!"},
        {"no answer in time",
         [](CSimCms& cms) { cms.DelayAnswers(CYQOP_cuChangePassword, CSimServer::kHoldForever); },
         "admin", "Tip.Password change outcome unknown"},
        {"another refusal", [](CSimCms& cms) { cms.RefuseNext(CYQOP_cuChangePassword, 500); },
         "admin", "Tip.Failed to modify password!"},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.script) {
            c.script(m_platform->Cms());
        }
        EXPECT_EQ(submit(c.oldPassword, twenty, twenty), uiText(c.message));
        EXPECT_EQ(requests(), ++sent);
        // The dialog stays open with the fields as they were.
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_EQ(fields(), c.oldPassword + "|" + twenty + "|" + twenty);
        m_platform->Cms().ReleaseAnswers();
    }
    // The held answer changed the password on the server after the dialog stopped waiting.
    ASSERT_TRUE(
        QtWaitUntil([&] { return m_platform->Cms().Password("admin") == twenty.toStdString(); }));

    // Success is told, not warned of.
    EXPECT_EQ(submit(twenty, "n3w", "n3w", ModalBoxKind::Information),
              uiText("Tip.Success to modify password!"));
    EXPECT_EQ(m_platform->Cms().Password("admin"), "n3w");
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

// A changed password replaces the one remembered for the automatic login only while the
// operator keeps it; otherwise Config.ini holds no password afterwards either.
TEST_F(PasswordDialogE2eTest, ASuccessfulChangeUpdatesTheRememberedPasswordWhenItIsKept) {
    open();
    QString password = "admin";
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        {
            CIniSettings ini(configPath());
            ini.remove(QStringLiteral("Login_Info/Password"));
            ini.sync();
        }
        keepPasswords(keep);
        const QString next = password + QStringLiteral("1");
        m_dialog->show();
        EXPECT_EQ(submit(password, next, next, ModalBoxKind::Information),
                  uiText("Tip.Success to modify password!"));
        ASSERT_EQ(m_platform->Cms().Password("admin"), next.toStdString());
        password = next;
        if (keep) {
            EXPECT_EQ(rememberedPassword(), next);
        } else {
            EXPECT_FALSE(
                CIniSettings(configPath()).value(QStringLiteral("Login_Info/Password")).isValid());
        }
    }
    // A failed change leaves the remembered password as it was.
    m_platform->Cms().RefuseNext(CYQOP_cuChangePassword, 500);
    EXPECT_EQ(submit(password, "other", "other"), uiText("Tip.Failed to modify password!"));
    EXPECT_EQ(rememberedPassword(), password);
}

// The change waits as long as a save does: answered after 2 s it is made and remembered. An
// answer that comes after the wait leaves the outcome unknown; when it comes, the remembered
// password follows the server, as the SDK's re-login does.
TEST_F(PasswordDialogE2eTest, ALateAnswerStillUpdatesTheRememberedPassword) {
    open();
    keepPasswords(true);
    Timeouts().passwordMs = SdkTimeouts().passwordMs;
    m_platform->Cms().DelayAnswers(CYQOP_cuChangePassword, 2000);
    EXPECT_EQ(submit("admin", "slow1", "slow1", ModalBoxKind::Information),
              uiText("Tip.Success to modify password!"));
    EXPECT_EQ(rememberedPassword(), QStringLiteral("slow1"));

    Timeouts().passwordMs = 300;
    m_dialog->show();
    m_platform->Cms().DelayAnswers(CYQOP_cuChangePassword, CSimServer::kHoldForever);
    EXPECT_EQ(submit("slow1", "late2", "late2"), uiText("Tip.Password change outcome unknown"));
    EXPECT_EQ(rememberedPassword(), QStringLiteral("slow1"));
    m_platform->Cms().ReleaseAnswers(CYQOP_cuChangePassword);
    ASSERT_TRUE(QtWaitUntil([&] { return rememberedPassword() == QStringLiteral("late2"); }));
    EXPECT_EQ(m_platform->Cms().Password("admin"), "late2");
}

// The password a change keeps is written off the GUI thread, whether its answer came in time or
// late: with Config.ini's write held back, the server has taken the change and the GUI thread
// still serves events while the write waits; the dialog's outcome comes once it is written.
TEST_F(PasswordDialogE2eTest, TheRememberedPasswordIsWrittenOffTheGuiThread) {
    open();
    keepPasswords(true);
    CClientSettings* settings = CClient::instance()->settings();
    {
        sendral::test::HeldSettingsLock busy(configPath());
        ASSERT_TRUE(busy.held());
        Ui::CModifyPWDlg* form = m_dialog->form();
        type(form->m_leOldPsw, QStringLiteral("admin"));
        type(form->m_leNewPsw, QStringLiteral("kept1"));
        type(form->m_leConfirmPsw, QStringLiteral("kept1"));
        m_boxes.clear();
        QTest::mouseClick(form->m_btnOk, Qt::LeftButton);
        ASSERT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Password("admin") == "kept1"; }));
        EXPECT_TRUE(settings->passwordChangeRunning()) << "the write waits, not the GUI thread";
        EXPECT_TRUE(m_dialog->working());
        EXPECT_TRUE(m_boxes.isEmpty());
    }
    waitAnswered();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, uiText("Tip.Success to modify password!"));
    EXPECT_EQ(rememberedPassword(), QStringLiteral("kept1"));

    // A late answer's password: the write runs on a worker as well.
    m_dialog->show();
    m_platform->Cms().DelayAnswers(CYQOP_cuChangePassword, CSimServer::kHoldForever);
    EXPECT_EQ(submit("kept1", "late1", "late1"), uiText("Tip.Password change outcome unknown"));
    {
        sendral::test::HeldSettingsLock busy(configPath());
        ASSERT_TRUE(busy.held());
        m_platform->Cms().ReleaseAnswers(CYQOP_cuChangePassword);
        ASSERT_TRUE(QtWaitUntil([&] { return settings->latePasswordSaveRunning(); }));
        EXPECT_EQ(rememberedPassword(), QStringLiteral("kept1"));
    }
    ASSERT_TRUE(QtWaitUntil([&] { return rememberedPassword() == QStringLiteral("late1"); }));
    EXPECT_EQ(m_platform->Cms().Password("admin"), "late1");
}

// The server holding its answer until the dialog has shown, with it held, that it works: the
// GUI thread runs its events while the change waits, a second OK sends nothing and neither
// Cancel nor Escape closes it before the answer; the password sent is the one remembered,
// whatever was typed meanwhile.
TEST_F(PasswordDialogE2eTest, AChangeAnsweredLateNeverHoldsTheGuiThreadAndIsSentOnce) {
    open();
    keepPasswords(true);
    Timeouts().passwordMs = SdkTimeouts().passwordMs;
    Ui::CModifyPWDlg* form = m_dialog->form();
    type(form->m_leOldPsw, "admin");
    type(form->m_leNewPsw, "n3w");
    type(form->m_leConfirmPsw, "n3w");
    m_platform->Cms().DelayAnswers(CYQOP_cuChangePassword, CSimServer::kHoldForever, -1);
    m_boxes.clear();
    QTest::mouseClick(form->m_btnOk, Qt::LeftButton);
    ASSERT_TRUE(m_dialog->working()) << "the click returned before the answer";
    EXPECT_FALSE(form->m_btnOk->isEnabled());
    EXPECT_FALSE(form->m_btnCancel->isEnabled());
    EXPECT_EQ(m_dialog->cursor().shape(), Qt::BusyCursor);
    m_dialog->OnBnClickedOk();  // as a second press would
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(m_dialog->isVisible());
    form->m_leNewPsw->clear();
    type(form->m_leNewPsw, "typed");
    EXPECT_EQ(sendral::test::AnswerEachAfter(
                  m_platform->Cms(), [&] { return !m_dialog->working(); },
                  [&](int) {
                      EXPECT_TRUE(m_dialog->working()) << "the answer is held";
                      EXPECT_TRUE(m_dialog->isVisible());
                  }),
              1);
    m_platform->Cms().ReleaseAnswers();
    waitAnswered();
    EXPECT_EQ(requests(), 1u);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Information);
    EXPECT_EQ(m_boxes[0].text, uiText("Tip.Success to modify password!"));
    EXPECT_EQ(m_platform->Cms().Password("admin"), "n3w");
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(rememberedPassword(), QStringLiteral("n3w"));
}

TEST_F(PasswordDialogE2eTest, CancelRejectsWithoutAskingThePlatform) {
    open();
    type(m_dialog->form()->m_leNewPsw, "n3w");
    QTest::mouseClick(m_dialog->form()->m_btnCancel, Qt::LeftButton);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_EQ(requests(), 0u);
    EXPECT_TRUE(m_boxes.isEmpty());
}

}  // namespace
