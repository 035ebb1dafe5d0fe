// The local settings page: texts, current values, checked saving, folders, the auto-start entry.

#include "client/shell/pages/LocalConfigPanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIntValidator>

#include "client/controller/Client.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/widgets/FileChooser.h"

namespace {

// Shows an information box under the translated "System.Prompt" title and returns the button
// chosen. The message must already be translated.
ModalBoxButton inform(QWidget* parent, const QString& message,
                      ModalBoxButtons buttons = ModalBoxButton::Ok,
                      ModalBoxButton defaultButton = ModalBoxButton::NoButton) {
    ModalBoxRequest box;
    box.kind = ModalBoxKind::Information;
    box.title = uiText("System.Prompt");
    box.text = message;
    box.buttons = buttons;
    box.defaultButton = defaultButton;
    box.parent = parent;
    return askModalBox(box);
}

// QLabel and QAbstractButton share no base class with setText(), hence the two casts. A widget of
// another kind is left unchanged.
void setWidgetText(QWidget* widget, const QString& value) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    }
}

}  // namespace

// The order matters: the language list must be filled before initSettings() looks up the stored
// language in it.
CLocalConfigPanel::CLocalConfigPanel(QWidget* parent) : QFrame(parent) {
    setupUi(this);
    m_leRecordLength->setValidator(new QIntValidator(1, kMaxRecordMinutes, this));
    mainLayout->setAlignment(Qt::AlignTop);
    for (const LanguageFileInfo& language : CInitLanguage::instance()->languages()) {
        m_cmblanguage->addItem(language.language);
    }
    m_cmbProtocol->addItem(uiText("LoccalSet.UDP"));
    m_cmbProtocol->addItem(uiText("LoccalSet.TCP"));
    // The protocol choice is filled but hidden, and neither initSettings() nor applySettings()
    // touches it.
    m_lbProtocol->hide();
    m_cmbProtocol->hide();
    initText();
    initSettings();
    connect(m_btnApply, &QAbstractButton::clicked, this, &CLocalConfigPanel::applySettings);
    connect(CClient::instance()->settings(), &CClientSettings::localSettingsSaved, this,
            &CLocalConfigPanel::savedSettings);
    connect(m_btnDefault, &QAbstractButton::clicked, this, &CLocalConfigPanel::initSettings);
    // clicked, unlike toggled, is not emitted by setChecked(), so initSettings() can set this box
    // without running onSingalMulty(). That is why initSettings() sets the state of the sub-stream
    // box itself.
    connect(m_ckbSingle_Multy, &QAbstractButton::clicked, this, &CLocalConfigPanel::onSingalMulty);
    m_btnApply->setObjectName(QStringLiteral("BtnBottom"));
    m_btnDefault->setObjectName(QStringLiteral("BtnBottom"));
    m_lbSDkVersion->setText(CClient::instance()->getVersion());
    // The alarm video switch stays in view: with it off no linked camera opens, so hiding it
    // would leave the linkage out of reach.
    m_ckAutoLogin->hide();
    // A hidden box still takes part in loading: initSettings() fills it, and applySettings()
    // writes the auto-login box back as it was loaded.
    m_ckbAlarmReport->hide();
}

CLocalConfigPanel::~CLocalConfigPanel() = default;

// Pairs each widget with its text key; a new label or button of the page needs a row here to get
// its text in the interface language.
void CLocalConfigPanel::initText() {
    const std::pair<QWidget*, const char*> texts[] = {
        {m_lbBaseCfg, "LocalSet.NomalSet"},
        {m_lbLanguage, "LocalSet.Language"},
        {m_ckbAutoStart, "Sys.Start with the OS"},
        {m_ckAutoLogin, "Sys.AutoLogin"},
        {m_ckbAlarmVideo, "Alarm.ShowDialog"},
        {m_ckbAlarmReport, "Alarm.ShowReport"},
        {m_lbPreviewTap, "LocalSet.PreviewSet"},
        {m_ckbRecoveryPreview, "Sys.Restore the preview"},
        {m_ckbUseSubStream, "Sys.UseAccessoryDefault"},
        {m_ckbSingle_Multy, "SingleMulty"},
        {m_lbPathCfg, "LocalSet.PathSet"},
        {m_lbPicturePath, "Sys.PicturePath:"},
        {m_lbHandleRdPath, "Sys.HandleRecordingPath:"},
        {m_lbProtocolCfg, "LocalSet.ProtoclSet"},
        {m_lbProtocol, "LocalSet.Protocl"},
        {m_lbRecordLength, "LocalSet.RecordMaxSize:"},
        {m_lbMinite, "LocalSet.Min"},
        {m_lbVersion, "Sys.Version"},
        {m_lbApp, "Sys.AppVersion"},
        {m_lbSDk, "Sys.SDkVersion"},
        {m_btnApply, "Apply"},
        {m_btnDefault, "SetDefault"},
    };
    for (const auto& [widget, key] : texts) {
        setWidgetText(widget, uiText(key));
    }
}

// Loads the controller's record into the widgets, replacing edits not yet applied. It runs at
// construction, on the default button and at each show event.
void CLocalConfigPanel::initSettings() {
    LocalSettings* settings = CClient::instance()->localSettings();
    // findText() gives -1 for a language that is not in the list; the selection then stays as it
    // is.
    const int language = m_cmblanguage->findText(settings->language, Qt::MatchExactly);
    if (language >= 0) {
        m_cmblanguage->setCurrentIndex(language);
    }
    m_lbAppViersion->setText(settings->version);
    m_ckbAutoStart->setChecked(settings->autoStart);
    m_ckAutoLogin->setChecked(settings->autoLogin);
    m_ckbRecoveryPreview->setChecked(settings->resumeLastTask);
    m_lePicturePath->setText(settings->picPath);
    m_leHandleRdPath->setText(settings->recordPath);
    // The record holds seconds and the page whole minutes, rounded down: 600 shows as 10, 90 as 1.
    m_leRecordLength->setText(QString::number(settings->recordSize / 60));
    m_ckbAlarmVideo->setChecked(settings->alarmVideo);
    m_ckbAlarmReport->setChecked(settings->alarmReport);
    // singleMulty implies useAccessory. The rule is applied to the controller's own record, not
    // just to the check box, so it takes effect without Apply.
    if (settings->singleMulty) {
        settings->useAccessory = true;
    }
    m_ckbUseSubStream->setChecked(settings->useAccessory);
    m_ckbSingle_Multy->setChecked(settings->singleMulty);
    // While singleMulty is on, the sub-stream box stays ticked and locked.
    m_ckbUseSubStream->setEnabled(!settings->singleMulty);
}

// Keeps the sub-stream box in step while the operator edits; the record itself is not changed
// here.
void CLocalConfigPanel::onSingalMulty(bool checked) {
    if (checked) {
        m_ckbUseSubStream->setChecked(true);
        m_ckbUseSubStream->setEnabled(false);
    } else {
        // Goes back to the value in the record, not to the tick seen before the click. If the
        // record has singleMulty on, initSettings() has already set useAccessory to true, so the
        // box stays ticked and is only unlocked.
        m_ckbUseSubStream->setChecked(CClient::instance()->localSettings()->useAccessory);
        m_ckbUseSubStream->setEnabled(true);
    }
}

void CLocalConfigPanel::applySettings() {
    // Only whole minutes from 1 to 120 are taken: the validator lets longer numbers through as
    // intermediate input, and they are refused as 0 is.
    bool isNumber = false;
    const uint minutes = m_leRecordLength->text().toUInt(&isNumber, 10);
    // Empty or non-numeric text clears isNumber. Of the numbers, 0 and 121 are refused, while 1
    // and 120 pass. Nothing is saved on refusal, and the field goes back to 1.
    if (!isNumber || minutes == 0 || minutes > kMaxRecordMinutes) {
        inform(this, uiText("Tip.Record size must be greater than 1 minute,save failed"));
        m_leRecordLength->setText(QStringLiteral("1"));
        return;
    }
    // The page's values are put to use only once they are stored.
    LocalSettings* settings = CClient::instance()->localSettings();
    // Starting from a copy keeps the fields that the page does not write, such as alarmReport and
    // version, and leaves the live record alone if the save fails.
    LocalSettings wanted = *settings;
    // Back to seconds: 120 minutes become 7200.
    wanted.recordSize = minutes * 60;
    wanted.language = m_cmblanguage->currentText();
    // Compared before the save starts, because the record may already hold the new language when
    // the answer arrives.
    const bool languageChanged = wanted.language != settings->language;
    wanted.autoStart = m_ckbAutoStart->isChecked();
    wanted.autoLogin = m_ckAutoLogin->isChecked();
    wanted.resumeLastTask = m_ckbRecoveryPreview->isChecked();
    wanted.useAccessory = m_ckbUseSubStream->isChecked();
    wanted.singleMulty = m_ckbSingle_Multy->isChecked();
    wanted.picPath = m_lePicturePath->text();
    wanted.recordPath = m_leHandleRdPath->text();
    wanted.alarmVideo = m_ckbAlarmVideo->isChecked();
    // Written off the GUI thread; the page waits for the outcome (savedSettings) with Apply off.
    if (!CClient::instance()->settings()->startLocalSettingsSave(
            wanted, QCoreApplication::applicationFilePath())) {
        // No save was started, so no answer is awaited and Apply stays enabled.
        return;
    }
    // savedSettings() ignores an answer that finds this flag false, so the answer has to be
    // delivered after this line, or Apply would stay off.
    m_saving = true;
    m_languageChanged = languageChanged;
    m_btnApply->setEnabled(false);
    setCursor(Qt::BusyCursor);
}

// Ends the wait that applySettings() began and tells the outcome in a single box.
void CLocalConfigPanel::savedSettings(bool saved, bool autoStartSet) {
    // The signal comes from the controller's shared settings object, so a save that this page did
    // not start is ignored here.
    if (!m_saving) {
        return;
    }
    // The waiting state is undone before any box opens, so both success and failure leave the page
    // usable.
    m_saving = false;
    m_btnApply->setEnabled(true);
    unsetCursor();
    // The widgets keep the operator's entries, so Apply can be tried again.
    if (!saved) {
        inform(this, uiText("Tip.Save failed!"));
        return;
    }
    QString told = uiText("Tip.Save success!");
    if (!autoStartSet) {
        // The entry decides whether the program starts with the session: the box shows what it
        // says now.
        m_ckbAutoStart->setChecked(CClient::instance()->localSettings()->autoStart);
        // Replaces the success text although the other settings were stored; the language notice
        // below is still added to it.
        told = uiText("Tip.Start with the OS failed!");
    }
    if (!m_languageChanged) {
        inform(this, told);
        return;
    }
    // No restart is offered: the operator restarts when it suits, in the language now stored.
    inform(this, QStringLiteral("%1\n%2").arg(told, uiText("Tip.Language&some changed will be in "
                                                           "effect after the restart!")));
}

// The chosen folder only goes into the box; it reaches the record through Apply. A cancelled
// choice comes back empty and changes nothing.
void CLocalConfigPanel::browseFolder(QLineEdit* box, const char* tooLongKey) {
    const QString folder = chooseFolder(this, uiText("Preview Directory"), QDir::currentPath());
    if (folder.isEmpty()) {
        return;
    }
    // Measured in encoded bytes, not characters. The limit is 255 - 100 = 155, so 60 characters of
    // three bytes each make 180 and are refused, while exactly 155 bytes pass.
    if (QFile::encodeName(folder).size() > kMaxFolderBytes) {
        inform(this, uiText(tooLongKey));
        return;
    }
    box->setText(folder);
}

// Connected by its name: setupUi() matches on_<object name>_<signal>, so renaming the button or
// this slot breaks the link without a compile error.
void CLocalConfigPanel::on_m_btnPicturePreview_clicked() {
    browseFolder(m_lePicturePath, "Picture dir too long, please select new dir");
}

void CLocalConfigPanel::on_m_btnHandlePreview_clicked() {
    browseFolder(m_leHandleRdPath, "Record dir too long, please select new dir");
}

// The page is refreshed whenever it is shown, so it picks up changes made to the record meanwhile
// and drops edits that were not applied.
void CLocalConfigPanel::showEvent(QShowEvent* event) {
    initSettings();
    QFrame::showEvent(event);
}

bool CLocalConfigPanel::eventFilter(QObject* watched, QEvent* event) {
    return QFrame::eventFilter(watched, event);
}
