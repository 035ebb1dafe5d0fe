// The linkage editor: policies added from the device tree, edited in the bar above the table
// and deleted by their row's button, each written into the controller's linkage document.

#include "client/alarm/config/AlarmLinkPanel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <cstring>

#include "client/alarm/config/AlarmConfigRules.h"
#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/Skin.h"
#include "client/foundation/WireText.h"
#include "client/widgets/DeviceFilterModels.h"
#include "client/widgets/DeviceTreeView.h"
#include "client/widgets/ElidedText.h"
#include "common/xml/AlarmCommon.h"
#include "common/xml/AlarmLink.h"
#include "ui_CAlarmLinkPanel.h"

namespace {

constexpr int kLinkageBlock = codeOf(AlarmBlock::Link);

// The editor reads in the skin's colours: the skin paints every plain widget in its dark window
// colour, so a light panel's dark texts (the editor's first look) would be dark on dark. The
// delete buttons take the skin's text colour.
const char kAddedButtonStyle[] = "QPushButton{border:0px;background:rgba(0,0,0,0);}";
const char kLoadedButtonStyle[] =
    "QPushButton{border:0px solid white;background:rgba(0,0,0,0);}"
    "QPushButton:hover{color:blue;}";

// The name a policy's camera shows: a single-channel device by its own name, a channel as
// "<device>_<channel>".
QString cameraName(const QString& cameraId) {
    CClient* client = CClient::instance();
    if (client->isSingleChannelDevice(cameraId)) {
        return client->getDeviceName(cameraId);
    }
    return QStringLiteral("%1_%2").arg(client->getDeviceNameOfChannel(cameraId),
                                       client->getChannelName(cameraId));
}

QTableWidgetItem* centred(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

}  // namespace

CAlarmLinkPanel::CAlarmLinkPanel(QWidget* parent) : QFrame(parent), m_ui(new Ui::CAlarmLinkPanel) {
    m_ui->setupUi(this);
    setTexts();
    auto* channels = new CMyModeProxyModel(CMyModeProxyModel::Channels, this);
    channels->setSourceModel(CClient::instance()->getDeviceModel());
    m_ui->m_deviceTree->setModel(channels);
    m_ui->m_deviceTree->setHeaderHidden(true);
    // The tree keeps the skin's dark background, on which its light names read, and its column
    // as wide as its longest name: a name longer than the tree scrolls into view, never cut.
    m_ui->m_deviceTree->header()->setStretchLastSection(false);
    m_ui->m_deviceTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_ui->m_deviceTree->setStyleSheet(m_ui->m_deviceTree->styleSheet() +
                                      QStringLiteral("color:%1;").arg(skinTextColor().name()));
    m_ui->m_deviceTree->expand();
    m_ui->m_linkList->setColumnWidth(CameraIdColumn, 140);
    m_ui->m_linkList->setColumnWidth(CameraNameColumn, 180);
    m_ui->m_linkList->verticalHeader()->hide();
    // Linked cameras of one vehicle differ by their names' ends: a name is one line, cut in
    // its middle (a wrapped name would be cut at the end of its first line).
    m_ui->m_linkList->setWordWrap(false);
    m_ui->m_linkList->setTextElideMode(elidedtext::kNameCut);
    // Done before the signals are connected, so filling the kind box does not start a load while
    // there is no source.
    changeAlarmTypeCmb(nodetype::Channel);
    // Mouse presses on the cells go to the table's viewport, not to the table, so the filter sits
    // there.
    m_ui->m_linkList->viewport()->installEventFilter(this);
    connect(m_ui->m_cmbAlarmType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmLinkPanel::onPolicyAlarmType);
    connect(m_ui->m_deviceTree, &QAbstractItemView::doubleClicked, this,
            &CAlarmLinkPanel::onTreeDoubleClicked);
    connect(m_ui->m_linkList, &QTableWidget::cellEntered, this,
            &CAlarmLinkPanel::onLinkListClicked);
    // Unlike currentIndexChanged, activated comes only from the operator's pick and not from
    // setCurrentIndex.
    connect(m_ui->m_cmbWndNo, QOverload<int>::of(&QComboBox::activated), this,
            &CAlarmLinkPanel::onWndnoChanged);
    connect(m_ui->m_editStayTime, &QSpinBox::textChanged, this,
            &CAlarmLinkPanel::onStayTimeChanged);
    connect(m_ui->m_spPreset, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CAlarmLinkPanel::onPresetChanged);
    // What the operator typed is remembered, so that confirming it stores it even where it
    // changed no value (a stored value outside the range shows clamped).
    connect(m_ui->m_editStayTime->findChild<QLineEdit*>(), &QLineEdit::textEdited, this,
            [this] { m_stayTyped = true; });
    connect(m_ui->m_spPreset->findChild<QLineEdit*>(), &QLineEdit::textEdited, this,
            [this] { m_presetTyped = true; });
    connect(m_ui->m_editStayTime, &QAbstractSpinBox::editingFinished, this,
            &CAlarmLinkPanel::storeTypedValues);
    connect(m_ui->m_spPreset, &QAbstractSpinBox::editingFinished, this,
            &CAlarmLinkPanel::storeTypedValues);
}

CAlarmLinkPanel::~CAlarmLinkPanel() {
    delete m_ui;
}

void CAlarmLinkPanel::setTexts() {
    const CInitLanguage* lang = CInitLanguage::instance();
    m_ui->m_lbAlarmType->setText(lang->getString(QStringLiteral("Alarm.Alarm Type")));
    m_ui->m_lbLinkParams->setText(lang->getString(QStringLiteral("Alarm.LinkParams")));
    m_ui->m_lbWndNo->setText(lang->getString(QStringLiteral("Alarm.Wnd")));
    m_ui->m_lbStayTime->setText(lang->getString(QStringLiteral("Alarm.Staytime")));
    m_ui->m_lbPreset->setText(lang->getString(QStringLiteral("Alarm.PresetPoint")));
    // Entry 0 is the automatic window; after it the index equals the number shown, one more than
    // the policy's 0-based window: entry 3 is stored as window 2.
    m_ui->m_cmbWndNo->addItem(lang->getString(QStringLiteral("Alarm.AutoWnd")));
    for (int window = 1; window <= alarmconfig::kLinkWindows; ++window) {
        m_ui->m_cmbWndNo->addItem(QString::number(window));
    }
    m_ui->m_cmbWndNo->setCurrentIndex(0);
    m_ui->m_spPreset->setRange(alarmconfig::kPresetMin, alarmconfig::kPresetMax);
    m_ui->m_editStayTime->setRange(alarmconfig::kStayMin, alarmconfig::kStayMax);
    // The stay is taken when the operator has finished typing it (Enter, leaving the box, or a
    // step key), not at every digit; a number below the range is taken as its minimum.
    m_ui->m_editStayTime->setKeyboardTracking(false);
    m_ui->m_editStayTime->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_ui->m_linkList->setHorizontalHeaderLabels(
        {lang->getString(QStringLiteral("Alarm.CameraID")),
         lang->getString(QStringLiteral("Alarm.CameraName")),
         lang->getString(QStringLiteral("Alarm.Wnd")),
         lang->getString(QStringLiteral("Alarm.PresetPoint")),
         lang->getString(QStringLiteral("Alarm.Staytime")), QString()});
}

QComboBox* CAlarmLinkPanel::kindBox() const {
    return m_ui->m_cmbAlarmType;
}
QComboBox* CAlarmLinkPanel::windowBox() const {
    return m_ui->m_cmbWndNo;
}
QSpinBox* CAlarmLinkPanel::stayBox() const {
    return m_ui->m_editStayTime;
}
QSpinBox* CAlarmLinkPanel::presetBox() const {
    return m_ui->m_spPreset;
}
QTableWidget* CAlarmLinkPanel::policyTable() const {
    return m_ui->m_linkList;
}
CMyFilterTreeView* CAlarmLinkPanel::deviceTree() const {
    return m_ui->m_deviceTree;
}

XMLAlarmLinkParser* CAlarmLinkPanel::document() const {
    return CClient::instance()->documents()->alarmLink();
}

int CAlarmLinkPanel::selectedKind() const {
    return m_ui->m_cmbAlarmType->currentData().toInt();
}

// An unknown id leaves the editor on its earlier source. Typed values not stored yet are dropped
// at the end, so a caller that wants them kept calls takeTypedValues first, as
// CAlarmDefineDrawer::setCurrentItem does.
void CAlarmLinkPanel::setAlarmSource(const QString& id) {
    const CChannel* channel = findChannel(id);
    if (!channel) {
        return;
    }
    const bool input = channel->isAlarmChannel();
    // The linkage of a single-channel device's camera is filed under the device id; an alarm input
    // keeps its own id even on such a device.
    m_sourceId = !input && CClient::instance()->isSingleChannelDevice(channel->deviceId)
                     ? channel->deviceId
                     : id;
    // m_sourceId has to be set before this, because putting the kind box back to its first entry
    // can run onPolicyAlarmType, which loads for m_sourceId. The loadPolicies below then finds the
    // same device and kind and returns early.
    changeAlarmTypeCmb(input ? nodetype::AlarmInput : channel->type);
    loadPolicies(m_sourceId);
    // The table may be the one shown before (the same source again): no row is current now.
    m_currentRow = -1;
    m_stayTyped = false;
    m_presetTyped = false;
    m_ui->m_linkList->clearSelection();
    m_ui->m_linkList->setCurrentCell(-1, -1);
}

// Makes both boxes read their text now. A changed value goes out through onStayTimeChanged or
// onPresetChanged, and the rest is left to storeTypedValues. It must run while m_currentRow and
// m_policies still belong to the row that was edited.
void CAlarmLinkPanel::takeTypedValues() {
    m_ui->m_editStayTime->interpretText();
    m_ui->m_spPreset->interpretText();
    storeTypedValues();
}

// Writes a value only if the operator typed in its box, because a box may show a clamped number
// the policy does not hold. A stay of 5 shows as 10: left alone it remains 5, but typing 10 and
// pressing Enter stores 10, although the box's value never changed.
void CAlarmLinkPanel::storeTypedValues() {
    AlarmLinkPolicy policy;
    const int stay = m_ui->m_editStayTime->value();
    if (m_stayTyped && currentPolicy(&policy) && policy.stay != stay) {
        policy.stay = static_cast<uint16_t>(stay);
        storeCurrentPolicy(policy, StayColumn, QString::number(stay));
    }
    const int preset = m_ui->m_spPreset->value();
    // The policy is read again, so the preset is laid over a stay stored just above and not over
    // an older copy.
    if (m_presetTyped && currentPolicy(&policy) && policy.prePoint != preset) {
        policy.prePoint = static_cast<uint8_t>(preset);
        storeCurrentPolicy(policy, PresetColumn, QString::number(preset));
    }
    m_stayTyped = false;
    m_presetTyped = false;
}

void CAlarmLinkPanel::refresh() {
    // A reload of the document freed the records remembered here.
    m_device = nullptr;
    // With the device forgotten, loadPolicies cannot take its same-device shortcut, even if the
    // reloaded record came to lie at the old address.
    m_policies = nullptr;
    m_kind = 0;
    loadPolicies(m_sourceId);
}

void CAlarmLinkPanel::changeAlarmTypeCmb(int nodeType) {
    QComboBox* box = m_ui->m_cmbAlarmType;
    const CInitLanguage* lang = CInitLanguage::instance();
    if (nodeType == nodetype::AlarmInput) {
        // The number of entries tells which list the box holds: 1 for an alarm input, 4 for a
        // camera. A list that gains or loses a kind needs its count changed here too.
        if (box->count() != 1) {
            // Without the blocker, clear and the first addItem would change the index and start
            // loads for a half-filled box.
            const QSignalBlocker quiet(box);
            box->clear();
            box->addItem(lang->getString(QStringLiteral("Alarm.OuterAlarm")), kAlarmExternal);
        }
    } else if (box->count() != 4) {
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItem(lang->getString(QStringLiteral("Alarm.Motion Detect")), kAlarmMotion);
        box->addItem(lang->getString(QStringLiteral("Alarm.Video Cover")), kAlarmVideoCover);
        box->addItem(lang->getString(QStringLiteral("Alarm.Video Lose")), kAlarmVideoLost);
        box->addItem(lang->getString(QStringLiteral("Alarm.Video Analyze")), kAlarmVideoAnalysis);
    }
    // Not blocked: a box just refilled is at 0 already and stays quiet, but a camera box left on
    // entry 2 goes back to 0 and reloads the table for the first kind.
    box->setCurrentIndex(0);
}

void CAlarmLinkPanel::onPolicyAlarmType(int index) {
    if (index >= 0) {
        loadPolicies(m_sourceId);
    }
}

// Shows the source's policies of the selected kind and keeps pointers to their records in m_device
// and m_policies. It creates nothing: a source without a record, or a record without the kind,
// gives an empty table, and ensurePolicyList adds what is missing when a policy is added.
void CAlarmLinkPanel::loadPolicies(const QString& id) {
    AlarmLinkDevice* device = id.isEmpty() ? nullptr : document()->FindDevice(toGb18030(id));
    const int kind = selectedKind();
    if (!device) {
        clearTable();
        m_policies = nullptr;
        m_device = nullptr;
        return;
    }
    // Policies added or deleted since the load were changed in the table along with the list, so
    // the rows still match and can stay.
    if (device == m_device && kind == m_kind) {
        return;
    }
    m_device = device;
    m_kind = kind;
    clearTable();
    m_policies = device->FindType(static_cast<uint8_t>(kind));
    if (!m_policies) {
        return;
    }
    AlarmLinkPolicy policy;
    for (int r = m_policies->GetFirstPolicy(&policy); r == 0;
         r = m_policies->GetNextPolicy(&policy)) {
        appendRow(policy, true);
    }
}

// The row index and the typed marks go with the rows; if kept, they could send a typed value into
// a policy loaded later.
void CAlarmLinkPanel::clearTable() {
    m_ui->m_linkList->setRowCount(0);
    m_currentRow = -1;
    m_stayTyped = false;
    m_presetTyped = false;
}

void CAlarmLinkPanel::appendRow(const AlarmLinkPolicy& policy, bool loaded) {
    QTableWidget* table = m_ui->m_linkList;
    const QString cameraId =
        fromGb18030(policy.cameraId, static_cast<int>(sizeof(policy.cameraId)));
    const int row = table->rowCount();
    table->insertRow(row);
    QTableWidgetItem* idItem = centred(cameraId);
    idItem->setData(itemrole::NodeId, cameraId);
    table->setItem(row, CameraIdColumn, idItem);
    table->setItem(row, CameraNameColumn, centred(cameraName(cameraId)));
    // Shown 1-based, so window 0 reads 1. onLinkListClicked turns the window, preset and stay
    // cells back into numbers, so their texts have to stay plain digits.
    table->setItem(row, WindowColumn, centred(QString::number(policy.window + 1)));
    table->setItem(row, PresetColumn, centred(QString::number(policy.prePoint)));
    table->setItem(row, StayColumn, centred(QString::number(policy.stay)));
    auto* button =
        new QPushButton(CInitLanguage::instance()->getString(QStringLiteral("Alarm.Delete")));
    button->setFlat(true);
    button->setStyleSheet(QLatin1String(loaded ? kLoadedButtonStyle : kAddedButtonStyle));
    // No row number is bound to the button, because deleting a row above it would make that number
    // stale; onDeletePolicy finds the row by its sender.
    connect(button, &QPushButton::clicked, this, &CAlarmLinkPanel::onDeletePolicy);
    table->setCellWidget(row, DeleteColumn, button);
}

// Gives the 0-based window for a policy about to be added, or -1 after telling the operator why
// there is none. With windows 0, 1 and 3 in use, the automatic entry yields 2, while entry 4 asks
// for window 3 and is refused.
int CAlarmLinkPanel::windowForNewPolicy() {
    const int index = m_ui->m_cmbWndNo->currentIndex();
    if (index >= 1) {
        if (alarmconfig::windowUsed(m_policies, index - 1)) {
            showPromptBox(this, QStringLiteral("Tip.Current window exists!"));
            return -1;
        }
        return index - 1;
    }
    const int window = alarmconfig::firstFreeWindow(m_policies);
    if (window < 0) {
        showPromptBox(this, QStringLiteral("Tip.All windows are exist!"));
    }
    return window;
}

// Returns the list of the selected kind, creating the device record and the kind entry where they
// are missing; null without a source or when an entry could not be added. m_device and m_kind are
// set along with the list, so a later loadPolicies sees that the table already shows it.
AlarmLinkType* CAlarmLinkPanel::ensurePolicyList() {
    if (m_policies) {
        return m_policies;
    }
    if (!m_device) {
        if (m_sourceId.isEmpty()) {
            return nullptr;
        }
        const QByteArray source = toGb18030(m_sourceId);
        m_device = document()->FindDevice(source);
        if (!m_device) {
            m_device = document()->AddDevice(source);
        }
        if (!m_device) {
            return nullptr;
        }
    }
    const auto kind = static_cast<uint8_t>(selectedKind());
    m_kind = kind;
    m_policies = m_device->FindType(kind);
    if (!m_policies) {
        m_policies = m_device->AddType(kind);
    }
    return m_policies;
}

void CAlarmLinkPanel::onTreeDoubleClicked(const QModelIndex& index) {
    const int type = index.data(itemrole::NodeType).toInt();
    if (type != nodetype::Channel && type != nodetype::ChannelType1 &&
        type != nodetype::SingleNodeDevice) {
        return;
    }
    const QString nodeId = index.data(itemrole::NodeId).toString();
    CClient* client = CClient::instance();
    // A single-node device lists no channel row: its own row is its camera, under its own id.
    const QString deviceId =
        type == nodetype::SingleNodeDevice ? nodeId : client->getDeviceIdOfChannel(nodeId);
    // A single-channel device is again named by its device id, the form cameraName expects, so
    // HasPolicy meets the same camera under one id.
    const QString cameraId = client->isSingleChannelDevice(deviceId) ? deviceId : nodeId;
    // Chosen before ensurePolicyList runs, so a refused window leaves no empty device or kind
    // entry in the document.
    const int window = windowForNewPolicy();
    if (window < 0) {
        return;
    }
    AlarmLinkPolicy policy;
    // One byte less than the field in both calls: the copy stays off the last byte, the place of
    // the terminating zero.
    const QByteArray camera = toGb18030Field(cameraId, sizeof(policy.cameraId) - 1);
    std::strncpy(policy.cameraId, camera.constData(), sizeof(policy.cameraId) - 1);
    // A stay still being typed is taken as the box would take it, never below its minimum.
    m_ui->m_editStayTime->interpretText();
    policy.stay = static_cast<uint16_t>(m_ui->m_editStayTime->value());
    policy.window = static_cast<uint8_t>(window);
    policy.prePoint = static_cast<uint8_t>(m_ui->m_spPreset->value());
    AlarmLinkType* policies = ensurePolicyList();
    if (!policies) {
        return;
    }
    // The camera id is the key of a list: currentPolicy and onDeletePolicy look a policy up by it
    // alone, so a camera may appear only once per source and kind.
    if (policies->HasPolicy(policy.cameraId)) {
        showPromptBox(this, QStringLiteral("Tip.This policy is exist!"));
        return;
    }
    policies->AddPolicy(policy);
    appendRow(policy, false);
    emit configureChanged(kLinkageBlock);
}

// A press on a cell makes its row current and is then passed on, so the table still handles it. A
// press outside the cells ends the editing of a row and is swallowed; the boxes then only supply
// the values for the next policy added.
bool CAlarmLinkPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->m_linkList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->pos();
        const QModelIndex index = m_ui->m_linkList->indexAt(at);
        if (!index.isValid()) {
            m_ui->m_linkList->clearSelection();
            m_currentRow = -1;
            return true;
        }
        onLinkListClicked(index.row(), index.column());
    }
    return QFrame::eventFilter(watched, event);
}

void CAlarmLinkPanel::onLinkListClicked(int row, int) {
    QTableWidget* table = m_ui->m_linkList;
    if (row < 0 || row >= table->rowCount()) {
        return;
    }
    m_currentRow = row;
    m_stayTyped = false;
    m_presetTyped = false;
    // The editors show the row; a value outside an editor's range shows clamped, and the
    // policy itself keeps what it holds (a preset of 255 stays "none").
    const int window = table->item(row, WindowColumn)->text().toInt();
    {
        // Unblocked, setValue would look like an edit of the row just chosen: a preset of 255
        // shows as 254, and onPresetChanged would write 254 into the policy.
        const QSignalBlocker quietWindow(m_ui->m_cmbWndNo);
        const QSignalBlocker quietStay(m_ui->m_editStayTime);
        const QSignalBlocker quietPreset(m_ui->m_spPreset);
        m_ui->m_cmbWndNo->setCurrentIndex(
            window >= 1 && window <= alarmconfig::kLinkWindows ? window : 0);
        m_ui->m_editStayTime->setValue(table->item(row, StayColumn)->text().toInt());
        m_ui->m_spPreset->setValue(table->item(row, PresetColumn)->text().toInt());
    }
    emit configureChanged(kLinkageBlock);
}

// Copies out the policy of the current row, found by camera id and not by position. Callers change
// the copy and give it to storeCurrentPolicy; false means that no row is current, no list is
// loaded or the lookup failed.
bool CAlarmLinkPanel::currentPolicy(AlarmLinkPolicy* policy) const {
    QTableWidget* table = m_ui->m_linkList;
    if (m_currentRow < 0 || m_currentRow >= table->rowCount() || !m_policies) {
        return false;
    }
    const QString cameraId =
        table->item(m_currentRow, CameraIdColumn)->data(itemrole::NodeId).toString();
    return m_policies->GetPolicy(toGb18030(cameraId).constData(), policy) == 0;
}

// To be called only after currentPolicy succeeded, since neither m_policies nor the row is checked
// here. The whole record is written but only one cell is updated, so a caller changes one field at
// a time and passes its text as displayed, such as 3 for window 2.
void CAlarmLinkPanel::storeCurrentPolicy(const AlarmLinkPolicy& policy, int column,
                                         const QString& text) {
    m_policies->SetPolicy(policy.cameraId, policy);
    m_ui->m_linkList->item(m_currentRow, column)->setText(text);
    emit configureChanged(kLinkageBlock);
}

void CAlarmLinkPanel::onWndnoChanged(int index) {
    AlarmLinkPolicy policy;
    // Entry 0 matters only for new policies: an existing one keeps its window when automatic is
    // picked.
    if (index < 1 || !currentPolicy(&policy)) {
        return;
    }
    const int window = index - 1;
    if (policy.window == window) {
        return;
    }
    if (alarmconfig::windowUsed(m_policies, window, policy.cameraId)) {
        showPromptBox(this, QStringLiteral("Tip.Current window exists!"));
        // The policy keeps its window, and the box shows it again.
        const QSignalBlocker quiet(m_ui->m_cmbWndNo);
        m_ui->m_cmbWndNo->setCurrentIndex(
            policy.window < alarmconfig::kLinkWindows ? policy.window + 1 : 0);
        return;
    }
    policy.window = static_cast<uint8_t>(window);
    storeCurrentPolicy(policy, WindowColumn, QString::number(index));
}

void CAlarmLinkPanel::onStayTimeChanged(const QString& text) {
    bool number = false;
    const int seconds = text.toInt(&number);
    AlarmLinkPolicy policy;
    // The box's range starts at 10, this check at 1; the upper bound of 999 also keeps the cast to
    // 16 bits lossless.
    if (!number || seconds <= 0 || seconds > alarmconfig::kStayMax || !currentPolicy(&policy)) {
        return;
    }
    policy.stay = static_cast<uint16_t>(seconds);
    storeCurrentPolicy(policy, StayColumn, text);
}

void CAlarmLinkPanel::onPresetChanged(int value) {
    AlarmLinkPolicy policy;
    // 255, a policy's mark for no preset, lies outside this range, so it is never written from
    // here.
    if (value < alarmconfig::kPresetMin || value > alarmconfig::kPresetMax ||
        !currentPolicy(&policy)) {
        return;
    }
    policy.prePoint = static_cast<uint8_t>(value);
    storeCurrentPolicy(policy, PresetColumn, QString::number(value));
}

void CAlarmLinkPanel::onDeletePolicy() {
    QTableWidget* table = m_ui->m_linkList;
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        // Comparing the pressed button with the cell widgets gives the row as it stands now, after
        // earlier deletions have moved rows up.
        if (table->cellWidget(r, DeleteColumn) == sender()) {
            row = r;
            break;
        }
    }
    if (row < 0 || !m_policies) {
        return;
    }
    // Read before removeRow, which deletes the item holding the id.
    const QString cameraId = table->item(row, CameraIdColumn)->data(itemrole::NodeId).toString();
    m_policies->RemovePolicy(toGb18030(cameraId).constData());
    table->removeRow(row);
    // A kind entry that still holds actions or flags keeps them: only an empty one goes.
    if (m_policies->IsEmpty() && m_device) {
        // The pointers are cleared together with the records they named, from the inside out: an
        // emptied kind goes first, then the device if nothing else is left in it. The next policy
        // added has ensurePolicyList create them again.
        m_device->RemoveType(m_policies->kind);
        m_policies = nullptr;
        if (m_device->IsEmpty()) {
            document()->RemoveDevice(m_device->GetId());
            m_device = nullptr;
        }
    }
    table->setCurrentCell(-1, -1);
    // The rows below moved up: the row index no longer names the same policy.
    m_currentRow = -1;
    emit configureChanged(kLinkageBlock);
}
