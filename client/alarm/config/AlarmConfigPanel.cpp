// The alarm configuration page: its form, the global settings, the device whose schedule shows,
// and the change marks that Apply uploads and Refresh drops.

#include "client/alarm/config/AlarmConfigPanel.h"

#include <QDir>
#include <QScopedValueRollback>

#include <utility>

#include "client/alarm/config/AlarmConfigRules.h"
#include "client/alarm/config/AlarmDefinedPanel.h"
#include "client/alarm/config/AlarmDefinedUnits.h"
#include "client/alarm/config/AlarmLinkPanel.h"
#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/WireText.h"
#include "client/foundation/widgets/FileChooser.h"
#include "client/widgets/DeviceFilterModels.h"
#include "client/widgets/DeviceTreeView.h"
#include "client/widgets/FilterWidget.h"
#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmGlobal.h"
#include "ui_CAlarmConfigPanel.h"

namespace {

// A period's begin or end; 0:00 when there is no period or it stores no time of day (a time
// edit given an invalid time would go on showing the one before).
QTime periodTime(const AlarmPeriod* period, bool begin) {
    if (!period) {
        return QTime(0, 0);
    }
    const QTime time = begin ? QTime(period->beginHour, period->beginMinute, 0)
                             : QTime(period->endHour, period->endMinute, 0);
    return time.isValid() ? time : QTime(0, 0);
}

}  // namespace

CAlarmConfigPanel::CAlarmConfigPanel(QWidget* parent)
    : QFrame(parent), m_ui(new Ui::CAlarmConfigPanel) {
    setObjectName(QStringLiteral("AlarmConfigPanel"));
    m_ui->setupUi(this);
    m_ui->verticalLayout->setAlignment(Qt::AlignTop);
    setTexts();
    buildDeviceColumn();
    const CInitLanguage* lang = CInitLanguage::instance();
    m_ui->m_cmbAlarmType->addItem(lang->getString(QStringLiteral("Alarm.Motion Detect")),
                                  kAlarmMotion);
    m_ui->m_cmbAlarmType->addItem(lang->getString(QStringLiteral("Alarm.OuterAlarm")),
                                  kAlarmExternal);
    m_ui->m_cmbAlarmType->addItem(lang->getString(QStringLiteral("Alarm.Video Cover")),
                                  kAlarmVideoCover);
    m_ui->m_cmbAlarmType->addItem(lang->getString(QStringLiteral("Alarm.Video Lose")),
                                  kAlarmVideoLost);
    m_ui->m_cmbAlarmType->addItem(lang->getString(QStringLiteral("Alarm.Video Analyze")),
                                  kAlarmVideoAnalysis);
    m_ui->m_cmbAlarmType->setCurrentIndex(0);
    m_ui->m_btnVoiceBrowse->setObjectName(QStringLiteral("BtnNormal"));
    m_ui->m_btnApply->setObjectName(QStringLiteral("BtnBottom"));
    m_ui->m_btnDefault->setObjectName(QStringLiteral("BtnBottom"));
    connectControls();
    // A call of the documents may run already, started by a page closed since.
    showWorking(working());
}

CAlarmConfigPanel::~CAlarmConfigPanel() {
    delete m_ui;
}

void CAlarmConfigPanel::setTexts() {
    const CInitLanguage* lang = CInitLanguage::instance();
    m_ui->m_lbBaseCfg->setText(lang->getString(QStringLiteral("Alarm.GlobalConfig")));
    m_ui->m_ckbAutoCover->setText(
        lang->getString(QStringLiteral("Alarm.Cover Previous alarm when has new alarm")));
    m_ui->m_lbDaytime->setText(lang->getString(QStringLiteral("Alarm.DayTime")));
    m_ui->m_nighttime->setText(lang->getString(QStringLiteral("Alarm.Night")));
    m_ui->m_lbAlarmType->setText(lang->getString(QStringLiteral("Alarm.Alarm Type")));
    m_ui->m_ckbEnable->setText(lang->getString(QStringLiteral("Alarm.Enable")));
    m_ui->m_ckbMusic->setText(lang->getString(QStringLiteral("Alarm.Enable Sound")));
    m_ui->m_btnApply->setText(lang->getString(QStringLiteral("Alarm.Apply")));
    m_ui->m_btnDefault->setText(lang->getString(QStringLiteral("Refresh")));
}

void CAlarmConfigPanel::buildDeviceColumn() {
    m_filter = new FilterWidget(m_ui->LeftWidget, 1);
    m_tree = new CMyFilterTreeView(m_ui->LeftWidget);
    m_proxy = new CMyModeProxyModel(0, this);
    m_proxy->setSourceModel(CClient::instance()->getDeviceModel());
    m_tree->setModel(m_proxy);
    m_tree->setHeaderHidden(true);
    m_tree->expand();
    m_tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_tree->setStyleSheet(
        QStringLiteral("QTreeView{border:0px;}QHeaderView::section{height:22px;width:13;}"));
    m_tree->setFixedWidth(180);
    m_ui->m_layLeft->addWidget(m_filter);
    m_ui->m_layLeft->addWidget(m_tree);
}

void CAlarmConfigPanel::connectControls() {
    connect(m_filter, &FilterWidget::filterChanged, m_tree, &CMyFilterTreeView::searchActived);
    connect(CClient::instance(), &CClient::expand, m_tree,
            QOverload<>::of(&CMyFilterTreeView::expand));
    connect(m_tree, &QAbstractItemView::pressed, this, &CAlarmConfigPanel::onTreePressed);
    connect(m_ui->m_ckbAutoCover, &QCheckBox::clicked, this,
            &CAlarmConfigPanel::onAutoCoverChanged);
    connect(m_ui->m_teDayStart, &QTimeEdit::timeChanged, this,
            &CAlarmConfigPanel::onDayStartChanged);
    connect(m_ui->m_teDayEnd, &QTimeEdit::timeChanged, this, &CAlarmConfigPanel::onDayEndChanged);
    connect(m_ui->m_teNightStart, &QTimeEdit::timeChanged, this,
            &CAlarmConfigPanel::onNightStartChanged);
    connect(m_ui->m_teNightEnd, &QTimeEdit::timeChanged, this,
            &CAlarmConfigPanel::onNightEndChanged);
    connect(m_ui->m_cmbAlarmType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmConfigPanel::onAlarmTypeChanged);
    connect(m_ui->m_ckbEnable, &QCheckBox::clicked, this, &CAlarmConfigPanel::onAlarmEnableChanged);
    connect(m_ui->m_ckbMusic, &QCheckBox::clicked, this,
            &CAlarmConfigPanel::onAlarmVoiceEnableChanged);
    connect(m_ui->m_btnVoiceBrowse, &QToolButton::clicked, this, &CAlarmConfigPanel::onBrowseVoice);
    connect(m_ui->m_leMusicPath, &QLineEdit::textChanged, this,
            &CAlarmConfigPanel::onAlarmVoicePathChanged);
    connect(m_ui->m_definedTable, &CAlarmDefinedPanel::definedStatusChanged, this,
            &CAlarmConfigPanel::onDefinedChanged);
    connect(m_ui->m_definedTable, &CAlarmDefinedPanel::configureChanged, this,
            &CAlarmConfigPanel::onConfigureChagned);
    connect(m_ui->m_btnApply, &QToolButton::clicked, this, &CAlarmConfigPanel::onApply);
    connect(m_ui->m_btnDefault, &QToolButton::clicked, this, &CAlarmConfigPanel::onRefresh);
    connect(CClient::instance(), &CClient::alarmCfgUpdated, this, &CAlarmConfigPanel::onUpdateCfg);
    CClientDocuments* documents = CClient::instance()->documents();
    connect(documents, &CClientDocuments::alarmReloaded, this, &CAlarmConfigPanel::onReloaded);
    connect(documents, &CClientDocuments::alarmSaveFinished, this,
            &CAlarmConfigPanel::onSaveFinished);
}

CAlarmDefinedPanel* CAlarmConfigPanel::schedulePanel() const {
    return m_ui->m_definedTable;
}
QCheckBox* CAlarmConfigPanel::autoCoverBox() const {
    return m_ui->m_ckbAutoCover;
}
QTimeEdit* CAlarmConfigPanel::dayStartEdit() const {
    return m_ui->m_teDayStart;
}
QTimeEdit* CAlarmConfigPanel::dayEndEdit() const {
    return m_ui->m_teDayEnd;
}
QTimeEdit* CAlarmConfigPanel::nightStartEdit() const {
    return m_ui->m_teNightStart;
}
QTimeEdit* CAlarmConfigPanel::nightEndEdit() const {
    return m_ui->m_teNightEnd;
}
QComboBox* CAlarmConfigPanel::alarmTypeBox() const {
    return m_ui->m_cmbAlarmType;
}
QCheckBox* CAlarmConfigPanel::enableBox() const {
    return m_ui->m_ckbEnable;
}
QCheckBox* CAlarmConfigPanel::soundBox() const {
    return m_ui->m_ckbMusic;
}
QLineEdit* CAlarmConfigPanel::soundPathEdit() const {
    return m_ui->m_leMusicPath;
}
QToolButton* CAlarmConfigPanel::browseButton() const {
    return m_ui->m_btnVoiceBrowse;
}
QToolButton* CAlarmConfigPanel::applyButton() const {
    return m_ui->m_btnApply;
}
QToolButton* CAlarmConfigPanel::refreshButton() const {
    return m_ui->m_btnDefault;
}

bool CAlarmConfigPanel::working() const {
    return CClient::instance()->documents()->alarmCallRunning();
}

bool CAlarmConfigPanel::globalChanged() const {
    return CClient::instance()->documents()->alarmEdited(AlarmBlock::Global);
}
bool CAlarmConfigPanel::scheduleChanged() const {
    return CClient::instance()->documents()->alarmEdited(AlarmBlock::Enable);
}
bool CAlarmConfigPanel::linkageChanged() const {
    return CClient::instance()->documents()->alarmEdited(AlarmBlock::Link);
}

void CAlarmConfigPanel::markEdited(int block) {
    if (!m_loading) {
        CClient::instance()->documents()->setAlarmEdited(static_cast<AlarmBlock>(block), true);
    }
}

int CAlarmConfigPanel::selectedKind() const {
    return m_ui->m_cmbAlarmType->currentData().toInt();
}

// ---- showing the documents -------------------------------------------------------------------

void CAlarmConfigPanel::showGlobalSettings() {
    // Only the edits the operator makes count: the refill raises no mark and clears none.
    const QScopedValueRollback<bool> loading(m_loading, true);
    XMLAlarmGlobalParser* global = CClient::instance()->documents()->alarmGlobal();
    m_ui->m_ckbAutoCover->setChecked(global->GetCoverPrevious() != 0);
    m_ui->m_teDayStart->setTime(periodTime(global->GetPeriod(0), true));
    m_ui->m_teDayEnd->setTime(periodTime(global->GetPeriod(0), false));
    m_ui->m_teNightStart->setTime(periodTime(global->GetPeriod(1), true));
    m_ui->m_teNightEnd->setTime(periodTime(global->GetPeriod(1), false));
    showNotice(selectedKind());
}

void CAlarmConfigPanel::showNotice(int kind) {
    const AlarmNotice* notice =
        CClient::instance()->documents()->alarmGlobal()->FindNotice(static_cast<uint8_t>(kind));
    if (!notice) {
        return;
    }
    const QScopedValueRollback<bool> loading(m_loading, true);
    m_ui->m_ckbEnable->setChecked(notice->view != 0);
    m_ui->m_ckbMusic->setChecked(notice->sound != 0);
    m_ui->m_leMusicPath->setText(CClient::instance()->alarmSoundFiles()[kind]);
}

void CAlarmConfigPanel::showDeviceSchedule(const QString& deviceId) {
    const QScopedValueRollback<bool> loading(m_loading, true);
    const AlarmEnableDevice* record = CClient::instance()->documents()->alarmEnable()->FindDevice(
        toGb18030(deviceId).constData());
    m_ui->m_definedTable->setDevice(deviceId, record);
}

void CAlarmConfigPanel::showEvent(QShowEvent* event) {
    // The page first shows what the server holds now, not the copy the login took: another desk
    // may have saved since.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Refused while a call of the documents runs: the read follows it (onSaveFinished), or
        // is that call (onReloaded).
        m_readPending = !CClient::instance()->documents()->startAlarmReload();
        showWorking(true);
    }
    showGlobalSettings();
    QFrame::showEvent(event);
}

void CAlarmConfigPanel::onTreePressed(const QModelIndex& index) {
    const int type = index.data(itemrole::NodeType).toInt();
    if (type != nodetype::Device && type != nodetype::SingleNodeDevice) {
        return;
    }
    m_deviceId = index.data(itemrole::NodeId).toString();
    showDeviceSchedule(m_deviceId);
}

void CAlarmConfigPanel::onUpdateCfg() {
    // A load replaced the documents without edits and kept the marked ones: every control shows
    // what they hold now, and the marks stay as they are.
    showGlobalSettings();
    const QScopedValueRollback<bool> loading(m_loading, true);
    const AlarmEnableDevice* record =
        m_deviceId.isEmpty() ? nullptr
                             : CClient::instance()->documents()->alarmEnable()->FindDevice(
                                   toGb18030(m_deviceId).constData());
    m_ui->m_definedTable->refresh(m_deviceId, record);
}

void CAlarmConfigPanel::updateMusicPath() {
    CClient* client = CClient::instance();
    client->loadAlarmSoundPaths();
    const QScopedValueRollback<bool> loading(m_loading, true);
    m_ui->m_leMusicPath->setText(client->alarmSoundFiles()[selectedKind()]);
}

// ---- edits -----------------------------------------------------------------------------------

void CAlarmConfigPanel::onGlobalChanged() {
    markEdited(codeOf(AlarmBlock::Global));
}

void CAlarmConfigPanel::onAutoCoverChanged(bool checked) {
    CClient::instance()->documents()->alarmGlobal()->SetCoverPrevious(checked ? 1 : 0);
    onGlobalChanged();
}

void CAlarmConfigPanel::storePeriodTime(int period, bool begin, const QTimeEdit* edit) {
    if (m_loading) {
        return;
    }
    AlarmPeriod* stored = CClient::instance()->documents()->alarmGlobal()->GetPeriod(period);
    if (!stored) {
        return;
    }
    const QTime time = edit->time();
    (begin ? stored->beginHour : stored->endHour) = time.hour();
    (begin ? stored->beginMinute : stored->endMinute) = time.minute();
    onGlobalChanged();
}

void CAlarmConfigPanel::onDayStartChanged() {
    storePeriodTime(0, true, m_ui->m_teDayStart);
}
void CAlarmConfigPanel::onDayEndChanged() {
    storePeriodTime(0, false, m_ui->m_teDayEnd);
}
void CAlarmConfigPanel::onNightStartChanged() {
    storePeriodTime(1, true, m_ui->m_teNightStart);
}
void CAlarmConfigPanel::onNightEndChanged() {
    storePeriodTime(1, false, m_ui->m_teNightEnd);
}

void CAlarmConfigPanel::onAlarmTypeChanged(int index) {
    showNotice(m_ui->m_cmbAlarmType->itemData(index).toInt());
}

void CAlarmConfigPanel::onAlarmEnableChanged(bool checked) {
    if (AlarmNotice* notice = CClient::instance()->documents()->alarmGlobal()->FindNotice(
            static_cast<uint8_t>(selectedKind()))) {
        notice->view = checked ? 1 : 0;
        onGlobalChanged();
    }
}

void CAlarmConfigPanel::onAlarmVoiceEnableChanged(bool checked) {
    if (AlarmNotice* notice = CClient::instance()->documents()->alarmGlobal()->FindNotice(
            static_cast<uint8_t>(selectedKind()))) {
        notice->sound = checked ? 1 : 0;
        onGlobalChanged();
    }
}

void CAlarmConfigPanel::onBrowseVoice() {
    const QString path = chooseOpenFile(
        this, CInitLanguage::instance()->getString(QStringLiteral("Preview Directory")),
        QDir::currentPath(), QStringLiteral("*.wav"));
    if (!path.isEmpty()) {
        m_ui->m_leMusicPath->setText(path);
    }
}

void CAlarmConfigPanel::onAlarmVoicePathChanged() {
    const int kind = selectedKind();
    if (m_loading ||
        !CClient::instance()->documents()->alarmGlobal()->FindNotice(static_cast<uint8_t>(kind))) {
        return;
    }
    CClient::instance()->alarmSoundFiles()[kind] = m_ui->m_leMusicPath->text();
    onGlobalChanged();
}

void CAlarmConfigPanel::onDefinedChanged(const QString& channelId, int kind, int status) {
    if (m_loading) {
        return;
    }
    const CChannel* channel = findChannel(channelId);
    if (!channel) {
        return;
    }
    XMLAlarmEnableParser* schedule = CClient::instance()->documents()->alarmEnable();
    const QByteArray deviceId = toGb18030(channel->deviceId);
    AlarmEnableDevice* record = schedule->FindDevice(deviceId.constData());
    const bool kept = alarmconfig::keepsChoice(kind, channel->number);
    if (kept && !record) {
        record = schedule->AddDevice(deviceId.constData());
    }
    if (kept && alarmconfig::writeChoice(record, kind, channel->number, status)) {
        markEdited(codeOf(AlarmBlock::Enable));
        return;
    }
    // The record has no place for this channel or input: no record is added for it, and the
    // box shows again what is stored rather than a choice that is not kept.
    if (CAlarmChnlDefinedUint* row = m_ui->m_definedTable->row(channelId)) {
        row->showStoredChoice(kind, record);
    }
}

void CAlarmConfigPanel::onConfigureChagned(int type) {
    CClient::instance()->documents()->setAlarmEdited(
        type == codeOf(AlarmBlock::Enable) ? AlarmBlock::Enable : AlarmBlock::Link, true);
}

// ---- upload and reload -----------------------------------------------------------------------

void CAlarmConfigPanel::onApply() {
    // The Apply button takes no focus: a stay still being typed is taken first.
    m_ui->m_definedTable->linkPanel()->takeTypedValues();
    CClient* client = CClient::instance();
    const AlarmBlock blocks[] = {AlarmBlock::Global, AlarmBlock::Enable, AlarmBlock::Link};
    QList<AlarmBlock> marked;
    for (AlarmBlock block : blocks) {
        if (client->documents()->alarmEdited(block)) {
            marked << block;
        }
    }
    // Each document that uploads loses its mark, so that the next Apply retries only a failed
    // one. All three go as one combined save with one box; otherwise only the first document
    // uploaded reports success, and every failure reports itself.
    if (client->documents()->startAlarmSave(marked)) {
        showWorking(true);
    }
}

void CAlarmConfigPanel::onRefresh() {
    // What was not applied is dropped from each document whose block is read again, and its
    // alarmCfgUpdated() shows them; a document that cannot be read keeps its edits and mark.
    if (CClient::instance()->documents()->startAlarmReload()) {
        showWorking(true);
    }
}

void CAlarmConfigPanel::onSaveFinished() {
    if (std::exchange(m_readPending, false) &&
        CClient::instance()->documents()->startAlarmReload()) {
        return;  // its answer ends in onReloaded
    }
    showWorking(false);
}

void CAlarmConfigPanel::onReloaded(const QList<AlarmBlock>& read) {
    // A read that ran when the page first showed brought what the server holds.
    m_readPending = false;
    showWorking(false);
    // The sound files go to sound.ini with the global settings, so they are read again only
    // with them: otherwise a file chosen but not applied would be lost while the global
    // settings still counted as edited.
    if (read.contains(AlarmBlock::Global)) {
        updateMusicPath();
    }
}

void CAlarmConfigPanel::showWorking(bool working) {
    m_ui->m_btnApply->setEnabled(!working);
    m_ui->m_btnDefault->setEnabled(!working);
    if (working) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}
