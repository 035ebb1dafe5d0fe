// The fence device assignment: the copied tree, its check-state rules and the save.
#include "client/map/FenceInfoManager.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/gps/GpsTracks.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/controller/documents/DocumentNotices.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/map/FenceTexts.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/ElidedText.h"
#include "client/widgets/TitleBar.h"

namespace {

bool isDevice(const QStandardItem* item) {
    return item->data(itemrole::NodeType).toInt() > nodetype::Department;
}

// A new item with the source row's text, icon, id (as text) and node type.
QStandardItem* copyOf(const QModelIndex& source) {
    auto* item = new QStandardItem(qvariant_cast<QIcon>(source.data(Qt::DecorationRole)),
                                   source.data(Qt::DisplayRole).toString());
    item->setData(source.data(itemrole::NodeId).toString(), itemrole::NodeId);
    item->setData(source.data(itemrole::NodeType), itemrole::NodeType);
    item->setEditable(false);
    return item;
}

}  // namespace

CFenceInfoManager::CFenceInfoManager(QWidget* parent)
    : QDialog(parent), m_tree(new QTreeView(this)), m_model(new QStandardItemModel(this)) {
    DialogFrameStyle style;
    style.margin = 1;
    style.flags |= Qt::CustomizeWindowHint;
    const DialogFrame frame = frameDialog(this, QString(), style);
    m_title = frame.title;
    m_title->hide();
    QVBoxLayout* outer = frame.column;
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(3, 3, 3, 3);
    outer->addLayout(inner);
    inner->addWidget(m_tree);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(6);
    buttons->addStretch();
    auto* ok = new QPushButton(uiText("OK"), this);
    m_ok = ok;
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setFixedSize(70, 22);
    auto* cancel = new QPushButton(uiText("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setFixedSize(70, 22);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    inner->addLayout(buttons);

    m_model->setHorizontalHeaderLabels({fencetext::deviceListHeader()});
    m_tree->setModel(m_model);
    m_tree->setTextElideMode(elidedtext::kNameCut);  // vehicles of one fleet differ by their ends
    connect(m_model, &QStandardItemModel::itemChanged, this, &CFenceInfoManager::treeItemChanged);
    connect(ok, &QPushButton::clicked, this, &CFenceInfoManager::onOK);
    connect(cancel, &QPushButton::clicked, this, &CFenceInfoManager::onCancel);
    resize(300, 500);
    setStyleSheet(QStringLiteral("CFenceInfoManager{border:1px solid black;}"));
}

CFenceInfoManager::~CFenceInfoManager() = default;

void CFenceInfoManager::setFence(unsigned id) {
    // What the server holds now replaces the cached copy: another operator may have linked
    // devices since the fence list was read.
    m_wanted = id;
    FenceInfo cached;
    CClient::instance()->getFenceInfo(id, cached);
    showFence(id, cached);
    if (!m_reading) {
        startRead();
    }
}

void CFenceInfoManager::startRead() {
    m_reading = true;
    showWorking();
    CClient::instance()->gps()->readFenceRecord(
        m_wanted, this, [this, id = m_wanted](int result, const FenceInfo& record) {
            onRecordRead(id, result, record);
        });
}

void CFenceInfoManager::onRecordRead(unsigned id, int result, const FenceInfo& record) {
    m_reading = false;
    if (id != m_wanted) {
        startRead();  // another fence was asked for meanwhile
        return;
    }
    showWorking();
    // Unread, the cached copy stays: OK reads the server again before it writes.
    if (result >= 0 && !m_saving) {
        showFence(id, record);
    }
}

void CFenceInfoManager::showWorking() {
    m_tree->setEnabled(!working());
    m_ok->setEnabled(!working());
    if (working()) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void CFenceInfoManager::showFence(unsigned id, const FenceInfo& fence) {
    m_fence = fence;
    m_fence.id = id;
    m_shown.clear();
    CClient* client = CClient::instance();
    m_model->removeRows(0, m_model->rowCount());
    const QAbstractItemModel* source = client->getDeviceModel();
    for (int row = 0; row < source->rowCount(); ++row) {
        const QModelIndex from = source->index(row, 0);
        QStandardItem* top = copyOf(from);
        top->setCheckable(false);
        m_model->appendRow(top);
        copyChildren(top, from);
        m_tree->expand(top->index());
    }
}

// The rules are live while the copy is built: each department follows the devices added below
// it so far.
void CFenceInfoManager::copyChildren(QStandardItem* target, const QModelIndex& source) {
    if (isDevice(target)) {
        return;
    }
    const QAbstractItemModel* model = source.model();
    for (int row = 0; row < model->rowCount(source); ++row) {
        const QModelIndex from = model->index(row, 0, source);
        QStandardItem* item = copyOf(from);
        item->setCheckable(true);
        if (!isDevice(item)) {
            item->setUserTristate(true);
        }
        item->setCheckState(m_fence.devices.contains(item->data(itemrole::NodeId).toString())
                                ? Qt::Checked
                                : Qt::Unchecked);
        target->appendRow(item);
        copyChildren(item, from);
        m_tree->expand(item->index());
        if (isDevice(item)) {
            m_shown.insert(item->data(itemrole::NodeId).toString());
            updateAncestors(item);
        }
    }
}

void CFenceInfoManager::treeItemChanged(QStandardItem* item) {
    if (!item) {
        return;
    }
    if (isDevice(item)) {
        updateAncestors(item);
        return;
    }
    const Qt::CheckState state = item->checkState();
    if (state != Qt::PartiallyChecked && item->isCheckable()) {
        setStateBelow(item, state);
    }
}

void CFenceInfoManager::updateAncestors(QStandardItem* item) {
    for (QStandardItem* parent = item->parent(); parent; parent = parent->parent()) {
        bool anyChecked = false;
        bool anyUnchecked = false;
        bool anyPartial = false;
        for (int row = 0; row < parent->rowCount(); ++row) {
            switch (parent->child(row)->checkState()) {
                case Qt::Checked:
                    anyChecked = true;
                    break;
                case Qt::Unchecked:
                    anyUnchecked = true;
                    break;
                case Qt::PartiallyChecked:
                    anyPartial = true;
                    break;
            }
        }
        if (anyPartial || (anyChecked && anyUnchecked)) {
            if (parent->isUserTristate()) {
                parent->setCheckState(Qt::PartiallyChecked);
            }
        } else if (parent->isCheckable()) {
            parent->setCheckState(anyChecked ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void CFenceInfoManager::setStateBelow(QStandardItem* item, Qt::CheckState state) {
    for (int row = 0; row < item->rowCount(); ++row) {
        QStandardItem* child = item->child(row);
        setStateBelow(child, state);
        child->setCheckState(state);
    }
    item->setCheckState(state);
}

void CFenceInfoManager::collectDevices(QStandardItem* item, QStringList& devices) {
    for (int row = 0; row < item->rowCount(); ++row) {
        QStandardItem* child = item->child(row);
        if (!isDevice(child)) {
            collectDevices(child, devices);
        } else if (child->checkState() == Qt::Checked) {
            devices.append(child->data(itemrole::NodeId).toString());
        }
    }
}

void CFenceInfoManager::onOK() {
    if (working()) {
        return;  // its answer comes
    }
    QStringList devices;
    collectDevices(m_model->invisibleRootItem(), devices);
    // Links to devices this operator cannot see are not the operator's to drop.
    for (const QString& id : qAsConst(m_fence.devices)) {
        if (!m_shown.contains(id) && !devices.contains(id)) {
            devices.append(id);
        }
    }
    // The server's record would cut what does not fit and the save would still read as done:
    // refuse it here, with the dialog left open and nothing sent.
    if (!fenceDevicesFit(devices)) {
        showModalBox(ModalBoxKind::Warning, fencetext::title(), fencetext::tooManyDevices());
        return;
    }
    // Nothing changed: nothing to write (a write from this copy could only drop what another
    // operator linked meanwhile).
    if (QSet<QString>(devices.begin(), devices.end()) ==
        QSet<QString>(m_fence.devices.begin(), m_fence.devices.end())) {
        accept();
        return;
    }
    m_saving = true;
    showWorking();
    CClient::instance()->gps()->assignFenceDevices(
        m_fence, devices, this,
        [this](const CGpsTracks::FenceAssignment& answer) { onAssigned(answer); });
}

void CFenceInfoManager::onAssigned(const CGpsTracks::FenceAssignment& answer) {
    m_saving = false;
    showWorking();
    if (!isVisible()) {
        return;  // closed before the answer came: nothing to tell
    }
    if (answer.read < 0) {
        showModalBox(ModalBoxKind::Warning, fencetext::title(), fencetext::serverTimeout());
        return;
    }
    // Written only over the links it was built from; otherwise the operator may take the
    // server's links (dropping the ticks made here).
    if (answer.changedElsewhere) {
        // The dialog may go while the question is up (its fence list closed with the page).
        const QPointer<CFenceInfoManager> self(this);
        const bool reload = documentnotice::askReloadChanged(this, m_fence.name);
        if (self && reload) {
            showFence(m_fence.id, answer.server);
        }
        return;
    }
    if (answer.write >= 0) {
        m_fence = answer.written;
        accept();
    } else if (answer.write == P_CLIENT_ERR_QUERY_TIMEOUT) {
        showModalBox(ModalBoxKind::Warning, fencetext::title(), fencetext::serverTimeout());
    }
}

void CFenceInfoManager::onCancel() {
    reject();
}
