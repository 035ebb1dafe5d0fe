// The local configuration page as an operator uses it: what it shows of the controller's local
// settings, what Apply stores and writes, the record length it refuses, the stream options that
// depend on each other, the folders it takes, the autostart entry, a save that failed and the
// language change that applies at the next start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "client/controller/Client.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/widgets/FileChooser.h"
#include "client/shell/pages/LocalConfigPanel.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/support/HeldSettingsLock.h"
#include "tests/support/QtWaitUntil.h"

namespace {

class LocalConfigPanelTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        m_previousChooser = setFileChooserPresenter([this](const FileChooserRequest& r) {
            m_chooserRequests.append(r);
            return m_chosen;
        });
        settings()->version = QStringLiteral("V3.00.T.20260101");
    }
    void TearDown() override {
        m_page.reset();
        CClient::release();
        setFileChooserPresenter(m_previousChooser);
        ControllerFixture::TearDown();
    }

    static LocalSettings* settings() { return CClient::instance()->localSettings(); }

    CLocalConfigPanel& page() {
        if (!m_page) {
            m_page = std::make_unique<CLocalConfigPanel>(nullptr);
            m_page->show();
            EXPECT_TRUE(sendral::test::WaitExposed(m_page.get()));
        }
        return *m_page;
    }

    // A click on the box's indicator, where a person ticks it.
    static void tick(QAbstractButton* box) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    }

    void typeRecordLength(const QString& text) {
        page().m_leRecordLength->clear();
        QTest::keyClicks(page().m_leRecordLength, text);
    }

    // Clicks Apply, waits for the save's outcome and answers the texts of the boxes it showed.
    QStringList apply() {
        m_boxes.clear();
        QTest::mouseClick(page().m_btnApply, Qt::LeftButton);
        EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return !page().saving(); }));
        QStringList texts;
        for (const ModalBoxRequest& box : m_boxes) {
            EXPECT_EQ(box.title, uiText("System.Prompt"));
            EXPECT_EQ(box.parent, m_page.get());
            texts << box.text;
        }
        return texts;
    }

    QString configValue(const QString& key) const {
        CIniSettings ini(m_appDir + QStringLiteral("/Config.ini"));
        return ini.value(key).toString();
    }

    std::unique_ptr<CLocalConfigPanel> m_page;
    QVector<FileChooserRequest> m_chooserRequests;
    QString m_chosen;
    FileChooserPresenter m_previousChooser;
};

TEST_F(LocalConfigPanelTest, ShowsTheSettingsWithTheUiTexts) {
    settings()->recordSize = 90;
    settings()->picPath = QStringLiteral("/data/pictures");
    settings()->recordPath = QStringLiteral("/data/records");
    settings()->resumeLastTask = true;
    CLocalConfigPanel& p = page();
    EXPECT_EQ(p.m_leRecordLength->text(), "1");
    EXPECT_EQ(p.m_lePicturePath->text(), "/data/pictures");
    EXPECT_EQ(p.m_leHandleRdPath->text(), "/data/records");
    EXPECT_FALSE(p.m_lePicturePath->isEnabled());
    EXPECT_TRUE(p.m_ckbRecoveryPreview->isChecked());
    // Both version labels show the stored version text.
    EXPECT_EQ(p.m_lbAppViersion->text(), "V3.00.T.20260101");
    EXPECT_EQ(p.m_lbSDkVersion->text(), "V3.00.T.20260101");
    EXPECT_EQ(p.m_cmblanguage->currentText(), "English");
    EXPECT_EQ(p.m_cmblanguage->count(), CInitLanguage::instance()->languages().size());
    EXPECT_GE(p.m_cmblanguage->count(), 2);
    EXPECT_EQ(p.m_ckbSingle_Multy->text(), uiText("SingleMulty"));
    EXPECT_EQ(p.m_lbRecordLength->text(), uiText("LocalSet.RecordMaxSize:"));
    EXPECT_NE(uiText("LocalSet.RecordMaxSize:"), QLatin1String("LocalSet.RecordMaxSize:"));
    EXPECT_EQ(p.m_btnApply->text(), uiText("Apply"));
    EXPECT_EQ(p.m_btnApply->objectName(), "BtnBottom");
    EXPECT_EQ(p.m_btnDefault->objectName(), "BtnBottom");
    for (QWidget* hidden : std::initializer_list<QWidget*>{p.m_ckAutoLogin, p.m_ckbAlarmReport,
                                                           p.m_cmbProtocol, p.m_lbProtocol}) {
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    }
    // The alarm video switch is in view: without it no linked camera can ever open.
    EXPECT_TRUE(p.m_ckbAlarmVideo->isVisible());
    EXPECT_EQ(p.m_ckbAlarmVideo->text(), uiText("Alarm.ShowDialog"));
    EXPECT_EQ(p.objectName(), "CLocalConfigPanel");
}

// The record length typed in minutes, stored in seconds; what the page refuses is neither
// stored nor written.
TEST_F(LocalConfigPanelTest, ApplyStoresTheRecordLengthAndRefusesOutOfRange) {
    struct Case {
        QString typed;
        quint32 storedSeconds;  // 0: refused
    };
    const Case cases[] = {{"120", 7200}, {"1", 60},  {"45", 2700}, {"0", 0},
                          {"", 0},       {"121", 0}, {"999", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        settings()->recordSize = 300;
        QFile::remove(m_appDir + QStringLiteral("/Config.ini"));
        typeRecordLength(c.typed);
        // The validator lets these through (as intermediate input).
        ASSERT_EQ(page().m_leRecordLength->text(), c.typed);
        const QStringList shown = apply();
        if (c.storedSeconds) {
            EXPECT_EQ(shown, QStringList{uiText("Tip.Save success!")});
            EXPECT_EQ(settings()->recordSize, c.storedSeconds);
            EXPECT_EQ(configValue("LocalSet_Info/RecordSize"), QString::number(c.storedSeconds));
        } else {
            EXPECT_EQ(
                shown,
                QStringList{uiText("Tip.Record size must be greater than 1 minute,save failed")});
            EXPECT_EQ(page().m_leRecordLength->text(), "1");
            EXPECT_EQ(settings()->recordSize, 300u);
            EXPECT_FALSE(QFile::exists(m_appDir + QStringLiteral("/Config.ini")));
        }
    }
}

// Config.ini is written off the GUI thread: while its save waits for the file (another writer
// holds it), Apply returns, the page shows that it works and starts no second save, and the
// settings are put to use only once written, and only those it wrote (the mail flags, saved by
// their dialog meanwhile, stay). A quit while a save runs waits for it: the file holds the new
// value once the controller is released.
TEST_F(LocalConfigPanelTest, ApplyWritesOffTheGuiThreadAndAQuitWaitsForIt) {
    const QString config = m_appDir + QStringLiteral("/Config.ini");
    settings()->recordSize = 300;
    {
        sendral::test::HeldSettingsLock busy(config);
        ASSERT_TRUE(busy.held());
        typeRecordLength("7");
        m_boxes.clear();
        QTest::mouseClick(page().m_btnApply, Qt::LeftButton);
        EXPECT_TRUE(page().saving());
        EXPECT_FALSE(page().m_btnApply->isEnabled());
        EXPECT_EQ(settings()->recordSize, 300u);
        page().applySettings();
        EXPECT_TRUE(m_boxes.isEmpty());
        // The mail dialog's save puts its flags to use meanwhile.
        settings()->alarmEmail = !settings()->alarmEmail;
    }
    const bool alarmEmail = settings()->alarmEmail;
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !page().saving(); }));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, uiText("Tip.Save success!"));
    EXPECT_TRUE(page().m_btnApply->isEnabled());
    EXPECT_EQ(settings()->recordSize, 420u);
    EXPECT_EQ(settings()->alarmEmail, alarmEmail)
        << "the mail flags stay as the mail save left them";
    EXPECT_EQ(configValue("LocalSet_Info/RecordSize"), QStringLiteral("420"));

    sendral::test::HeldSettingsLock untilTheQuit(config, [] { return CServerCalls::ending(); });
    ASSERT_TRUE(untilTheQuit.held());
    typeRecordLength("8");
    QTest::mouseClick(page().m_btnApply, Qt::LeftButton);
    ASSERT_TRUE(page().saving());
    CClient::release();
    EXPECT_EQ(configValue("LocalSet_Info/RecordSize"), QStringLiteral("480"));
}

TEST_F(LocalConfigPanelTest, NinetySecondsShowAsOneMinuteAndApplyAsSixty) {
    settings()->recordSize = 90;
    EXPECT_EQ(page().m_leRecordLength->text(), "1");
    EXPECT_EQ(apply(), QStringList{uiText("Tip.Save success!")});
    EXPECT_EQ(settings()->recordSize, 60u);
}

TEST_F(LocalConfigPanelTest, ApplyStoresTheBoxesAndLeavesTheAlarmReport) {
    settings()->alarmReport = false;
    settings()->alarmVideo = false;
    CLocalConfigPanel& p = page();
    tick(p.m_ckbRecoveryPreview);
    tick(p.m_ckbUseSubStream);
    tick(p.m_ckbAlarmVideo);
    p.m_ckbAlarmReport->setChecked(true);
    EXPECT_EQ(apply(), QStringList{uiText("Tip.Save success!")});
    EXPECT_TRUE(settings()->resumeLastTask);
    EXPECT_TRUE(settings()->useAccessory);
    EXPECT_TRUE(settings()->alarmVideo) << "the alarm pop-up reads it at the next alarm";
    EXPECT_FALSE(settings()->alarmReport);
    EXPECT_EQ(configValue("LocalSet_Info/ResumeLastTask"), "true");
    EXPECT_EQ(configValue("LocalSet_Info/UseAccessory"), "true");
    EXPECT_EQ(configValue("LocalSet_Info/AlarmVideo"), "true");
    // Edits that were not applied are dropped when the page is shown again ("SetDefault" too).
    tick(p.m_ckbRecoveryPreview);
    EXPECT_FALSE(p.m_ckbRecoveryPreview->isChecked());
    p.hide();
    p.show();
    EXPECT_TRUE(p.m_ckbRecoveryPreview->isChecked());
    tick(p.m_ckbRecoveryPreview);
    QTest::mouseClick(p.m_btnDefault, Qt::LeftButton);
    EXPECT_TRUE(p.m_ckbRecoveryPreview->isChecked());
}

// Main stream for one window and sub stream for several implies the sub stream box.
TEST_F(LocalConfigPanelTest, SingleMultiCouplesTheSubStreamBox) {
    settings()->singleMulty = true;
    settings()->useAccessory = false;
    CLocalConfigPanel& p = page();
    // Showing the page sets the sub-stream field in memory only.
    EXPECT_TRUE(settings()->useAccessory);
    EXPECT_TRUE(p.m_ckbUseSubStream->isChecked());
    EXPECT_FALSE(p.m_ckbUseSubStream->isEnabled());
    EXPECT_TRUE(p.m_ckbSingle_Multy->isChecked());
    // Unticking single/multi leaves the sub-stream box ticked, now editable.
    tick(p.m_ckbSingle_Multy);
    EXPECT_TRUE(p.m_ckbUseSubStream->isChecked());
    EXPECT_TRUE(p.m_ckbUseSubStream->isEnabled());
    tick(p.m_ckbUseSubStream);
    EXPECT_FALSE(p.m_ckbUseSubStream->isChecked());
    // Ticking it again ticks and locks the sub-stream box.
    tick(p.m_ckbSingle_Multy);
    EXPECT_TRUE(p.m_ckbUseSubStream->isChecked());
    EXPECT_FALSE(p.m_ckbUseSubStream->isEnabled());
    EXPECT_EQ(apply(), QStringList{uiText("Tip.Save success!")});
    EXPECT_TRUE(settings()->singleMulty);
    EXPECT_TRUE(settings()->useAccessory);
}

// Folders are counted in bytes of their file-system name, with room for the file names they
// hold: the longest one taken leaves that room in the SDK's 255 bytes; one byte more, or the
// same count of characters that take two bytes each, is refused.
TEST_F(LocalConfigPanelTest, FoldersAreTakenByTheirLengthInBytes) {
    settings()->picPath = QStringLiteral("/old/pictures");
    settings()->recordPath = QStringLiteral("/old/records");
    CLocalConfigPanel& p = page();
    const QString fits =
        QLatin1Char('/') + QString(CLocalConfigPanel::kMaxFolderBytes - 1, QLatin1Char('f'));
    ASSERT_EQ(QFile::encodeName(fits).size() + CLocalConfigPanel::kFileNameRoom, 255);
    const QString wide = QLatin1Char('/') + QString(fits.size() - 1, QChar(0x00e9));
    ASSERT_EQ(wide.size(), fits.size());
    ASSERT_GT(QFile::encodeName(wide).size(), CLocalConfigPanel::kMaxFolderBytes);
    const QString tooLongs[] = {fits + QLatin1Char('g'), wide};
    struct Case {
        QToolButton* button;
        QLineEdit* box;
        const char* tooLongKey;
        QString old;
    };
    const Case cases[] = {
        {p.m_btnPicturePreview, p.m_lePicturePath, "Picture dir too long, please select new dir",
         "/old/pictures"},
        {p.m_btnHandlePreview, p.m_leHandleRdPath, "Record dir too long, please select new dir",
         "/old/records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooLongKey);
        m_boxes.clear();
        m_chosen = QString();  // cancelled
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(c.box->text(), c.old);
        for (const QString& tooLong : tooLongs) {
            m_chosen = tooLong;
            QTest::mouseClick(c.button, Qt::LeftButton);
            EXPECT_EQ(c.box->text(), c.old);
        }
        ASSERT_EQ(m_boxes.size(), 2);
        EXPECT_EQ(m_boxes[1].text, uiText(c.tooLongKey));
        EXPECT_NE(m_boxes[1].text, QLatin1String(c.tooLongKey));
        m_chosen = fits;
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(c.box->text(), fits);
        EXPECT_EQ(m_boxes.size(), 2);
    }
    ASSERT_EQ(m_chooserRequests.size(), 8);
    EXPECT_EQ(m_chooserRequests[0].kind, FileChooserKind::Folder);
    EXPECT_EQ(m_chooserRequests[0].title, uiText("Preview Directory"));
    EXPECT_EQ(m_chooserRequests[0].start, QDir::currentPath());
    EXPECT_EQ(m_chooserRequests[0].parent, &p);
    // Nothing is stored until Apply.
    EXPECT_EQ(settings()->picPath, "/old/pictures");
    apply();
    EXPECT_EQ(settings()->picPath, fits);
    EXPECT_EQ(settings()->recordPath, fits);
    EXPECT_EQ(configValue("LocalSet_Info/PicPath"), fits);
}

// Start with the session is the autostart entry under $XDG_CONFIG_HOME (a temporary folder).
TEST_F(LocalConfigPanelTest, AutoStartWritesAndRemovesTheAutostartEntry) {
    const QString entry = m_temp.path() + QStringLiteral("/xdg/autostart/Client.desktop");
    ASSERT_EQ(localsettings::autoStartFile(), entry);
    const QString program = QCoreApplication::applicationFilePath();
    CLocalConfigPanel& p = page();
    EXPECT_FALSE(p.m_ckbAutoStart->isChecked());

    tick(p.m_ckbAutoStart);
    apply();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\nExec=\"" + program.toUtf8() + "\"\n"));
    file.close();
    EXPECT_TRUE(localsettings::autoStartRegistered(program));
    EXPECT_TRUE(settings()->autoStart);
    EXPECT_EQ(configValue("LocalSet_Info/AutoStart"), "true");

    // Unticked: the entry goes even when it names another program.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Desktop Entry]\nType=Application\nExec=\"/opt/other/Client\"\n");
    file.close();
    tick(p.m_ckbAutoStart);
    apply();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(settings()->autoStart);
}

TEST_F(LocalConfigPanelTest, ApplyWithoutALanguageChangeNeverAsksForARestart) {
    CLocalConfigPanel& p = page();
    tick(p.m_ckbRecoveryPreview);
    typeRecordLength("7");
    EXPECT_EQ(apply(), QStringList{uiText("Tip.Save success!")});
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].buttons, ModalBoxButtons(ModalBoxButton::Ok));
}

// A new language is stored and told to apply at the next start; no restart is offered (the
// program keeps running).
TEST_F(LocalConfigPanelTest, LanguageChangeIsStoredWithoutARestart) {
    CLocalConfigPanel& p = page();
    const int chinese = p.m_cmblanguage->findText(QStringLiteral("Chinese"));
    ASSERT_GE(chinese, 0);
    p.m_cmblanguage->setCurrentIndex(chinese);
    const QString told = uiText("Tip.Save success!") + QLatin1Char('\n') +
                         uiText("Tip.Language&some changed will be in effect after the restart!");
    EXPECT_EQ(apply(), QStringList{told});
    EXPECT_EQ(m_boxes[0].buttons, ModalBoxButtons(ModalBoxButton::Ok));
    EXPECT_EQ(settings()->language, "Chinese");
    EXPECT_EQ(configValue("skin/Language"), "Chinese");
    EXPECT_TRUE(p.isVisible());
}

// Config.ini cannot be written (a folder stands in its place): Apply says so, never "saved",
// offers no restart even for a new language, and puts none of the new values to use (new
// recordings keep going to the folder the next start knows).
TEST_F(LocalConfigPanelTest, ApplyShowsASaveThatFailed) {
    settings()->recordPath = QStringLiteral("/old/records");
    settings()->recordSize = 300;
    const QString language = settings()->language;
    CLocalConfigPanel& p = page();
    const QString config = m_appDir + QStringLiteral("/Config.ini");
    QFile::remove(config);
    ASSERT_TRUE(QDir().mkpath(config));
    p.m_cmblanguage->setCurrentIndex(p.m_cmblanguage->findText(QStringLiteral("Chinese")));
    p.m_leHandleRdPath->setText(QStringLiteral("/new/records"));
    typeRecordLength("7");
    tick(p.m_ckbRecoveryPreview);
    tick(p.m_ckbUseSubStream);
    EXPECT_EQ(apply(), QStringList{uiText("Tip.Save failed!")});
    EXPECT_NE(uiText("Tip.Save failed!"), QLatin1String("Tip.Save failed!"));
    EXPECT_EQ(m_boxes[0].buttons, ModalBoxButtons(ModalBoxButton::Ok));
    EXPECT_TRUE(QFileInfo(config).isDir());
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(settings()->recordPath, QStringLiteral("/old/records"));
    EXPECT_EQ(settings()->recordSize, 300u);
    EXPECT_EQ(settings()->language, language);
    EXPECT_FALSE(settings()->resumeLastTask);
    EXPECT_FALSE(settings()->useAccessory);
}

// The autostart entry cannot be written (a file stands where its folder goes): the settings are
// saved, and the page says the start with the session was not set, never plain "saved"; the
// flag and the box show that the program does not start with the session.
TEST_F(LocalConfigPanelTest, ApplyShowsAnAutoStartEntryThatFailed) {
    const QString folder = QFileInfo(localsettings::autoStartFile()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CLocalConfigPanel& p = page();
    tick(p.m_ckbAutoStart);
    tick(p.m_ckbRecoveryPreview);
    const QString told = uiText("Tip.Start with the OS failed!");
    EXPECT_NE(told, QLatin1String("Tip.Start with the OS failed!"));
    EXPECT_EQ(apply(), QStringList{told});
    EXPECT_FALSE(settings()->autoStart);
    EXPECT_FALSE(p.m_ckbAutoStart->isChecked());
    EXPECT_TRUE(settings()->resumeLastTask) << "the rest was saved and is in use";
    EXPECT_EQ(configValue("LocalSet_Info/ResumeLastTask"), "true");
}

// A stored language that no item has leaves the selection as it is; applying stores the shown
// item and tells that it applies at the next start.
TEST_F(LocalConfigPanelTest, UnknownStoredLanguageCountsAsAChange) {
    settings()->language = QStringLiteral("Klingon");
    CLocalConfigPanel& p = page();
    const QString shown = p.m_cmblanguage->currentText();
    EXPECT_FALSE(shown.isEmpty());
    apply();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].text.endsWith(
        uiText("Tip.Language&some changed will be in effect after the restart!")));
    EXPECT_EQ(settings()->language, shown);
}

}  // namespace
