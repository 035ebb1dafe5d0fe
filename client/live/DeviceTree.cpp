// The live device panel: the tree's clicks, double clicks and context menu turned into requests.

#include "client/live/DeviceTree.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/settings/LocalSettings.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QSignalMapper>
#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/widgets/DeviceTreeView.h"
#include "client/widgets/FilterWidget.h"

namespace {

// Turns what the operator does on the device tree into signals that ask for a channel, device or
// department to be played or closed; talk goes straight to the client. Double clicks and menu
// choices both end in onMenuTriggered(), which acts on m_currentId, so the row's id has to be
// stored there first. A drop carries its own id and leaves m_currentId alone. One set of menu
// actions is made from the table below and reused, with ticks and enabled states set anew each
// time contextMenu() builds a menu.
struct ActionRow {
    int id;
    const char* key;
    bool checkable;
};
const ActionRow kActions[] = {
    {CDeviceTree::Major, "Monitor.Major", true},
    {CDeviceTree::Accessory, "Monitor.Accessory", true},
    {CDeviceTree::OpenAll, "Monitor.OpenAll", false},
    {CDeviceTree::CloseAll, "Monitor.CloseAll", false},
    {CDeviceTree::OpenGroup, "Monitor.OpenGroup", false},
    {CDeviceTree::CloseGroup, "Monitor.CloseGroup", false},
    {CDeviceTree::Talk, "Video.Talk", true},
};

// The department at the top of every organisation gets no group entries.
const char kTopDepartment[] = "1";

// The empty band under the tree in the embedded build.
constexpr int kEmbeddedBandHeight = 80;

}  // namespace

// Child widgets, the mapper and the actions have this panel as their Qt parent, which deletes
// them, so the destructor has nothing to free.
CDeviceTree::CDeviceTree(QWidget* parent)
    : QFrame(parent),
      m_search(new FilterWidget(this, 1)),
      m_tree(new CMyFilterTreeView(this)),
      m_mapper(new QSignalMapper(this)) {
    setObjectName(QStringLiteral("MonitorDeviceTreeFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_search);
    layout->addWidget(m_tree);
    // Embedded, a blank band under the tree keeps it clear of the host's edge.
    if (isEmbeddedBuild()) {
        auto* band = new QLabel(this);
        band->setObjectName(QStringLiteral("DeviceTreeBottomBand"));
        band->setFixedHeight(kEmbeddedBandHeight);
        layout->addWidget(band);
    }

    CClient* client = CClient::instance();
    client->updateDeviceInfo();
    // The tour menu follows once the server's monitor scheme came (off the GUI thread).
    client->documents()->startMonitorSchemeReload();
    m_tree->setModel(client->getDeviceModel());
    m_tree->expand();
    // Rows can be dragged out of the tree, but the tree takes no drops itself.
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);

    CInitLanguage* language = CInitLanguage::instance();
    for (const ActionRow& row : kActions) {
        auto* action = new QAction(language->getString(QLatin1String(row.key)), this);
        action->setCheckable(row.checkable);
        m_actions.insert(row.id, action);
        // The mapper turns each action into its id, so one slot serves the whole menu. The cast
        // picks map() without arguments, which means the tick state that triggered() carries is
        // not passed on.
        m_mapper->setMapping(action, row.id);
        connect(action, &QAction::triggered, m_mapper,
                static_cast<void (QSignalMapper::*)()>(&QSignalMapper::map));
    }
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);

    connect(m_search, &FilterWidget::filterChanged, m_tree, &CMyFilterTreeView::searchActived);
    connect(m_tree, &QTreeView::doubleClicked, this, &CDeviceTree::onDoubleClicked);
    connect(m_tree, &CMyFilterTreeView::rightClicked, this, &CDeviceTree::onRightClicked);
    connect(m_tree, &QTreeView::clicked, this, &CDeviceTree::onClicked);
    // The cast chooses the expand() without arguments, as QTreeView also has one that takes an
    // index.
    connect(client, &CClient::expand, m_tree,
            static_cast<void (CMyFilterTreeView::*)()>(&CMyFilterTreeView::expand));
    connect(client, &CClient::cmsServerStatus, this, &CDeviceTree::onCmsServerStatus);
    connect(m_mapper, &QSignalMapper::mappedInt, this,
            QOverload<int>::of(&CDeviceTree::onMenuTriggered));
}

CDeviceTree::~CDeviceTree() = default;

// Status 0 hides the tree's rows. Any other status shows them and expands the tree again.
void CDeviceTree::onCmsServerStatus(int status) {
    m_tree->setAllHidden(status == 0);
    if (status != 0) {
        m_tree->expand();
    }
}

void CDeviceTree::expand() {
    m_tree->expand();
}

// Reports the device a click belongs to: a channel row is answered with the id of its device, not
// its own. Departments and other row types emit nothing.
void CDeviceTree::onClicked(const QModelIndex& index) {
    const QString id = index.data(itemrole::NodeId).toString();
    switch (index.data(itemrole::NodeType).toInt()) {
        case nodetype::Device:
        case nodetype::SingleNodeDevice:
            emit currentDev(id);
            break;
        case nodetype::Channel:
            emit currentDev(getDeviceIdOfChannel(id));
            break;
        default:
            break;
    }
}

// The id is stored before the type is checked, so a double click on a department also changes
// m_currentId although it opens nothing.
void CDeviceTree::onDoubleClicked(const QModelIndex& index) {
    m_currentId = index.data(itemrole::NodeId).toString();
    const int type = index.data(itemrole::NodeType).toInt();
    if (type != nodetype::Channel && type != nodetype::SingleNodeDevice) {
        return;
    }
    onMenuTriggered(CClient::instance()->localSettings()->useAccessory ? Accessory : Major, true);
}

// Opens what was dropped by its row type: a channel or single-node device on the stream a double
// click would use, a device or department as a whole. The top department and unknown types are
// ignored.
void CDeviceTree::openDropped(const QString& id, int type) {
    // The row the operator chose in the tree stays the current one: a drop names its own.
    switch (type) {
        case nodetype::Channel:
        case nodetype::SingleNodeDevice:
            emit playChannel(
                id, streamOf(CClient::instance()->localSettings()->useAccessory ? Accessory : Major,
                             true));
            break;
        case nodetype::Device:
            emit playDevice(id);
            break;
        case nodetype::Department:
            if (id != QLatin1String(kTopDepartment)) {
                emit playGroup(id);
            }
            break;
        default:
            break;
    }
}

// Builds the menu for a row and stores the row's id for the action that may follow. A row without
// an id gives null; a row type with no entries, such as the top department, gives an empty menu,
// so callers must check for both. The caller owns the menu, but the actions belong to the panel
// and outlive it.
std::unique_ptr<QMenu> CDeviceTree::contextMenu(const QModelIndex& index) {
    m_currentId = index.data(itemrole::NodeId).toString();
    const int type = index.data(itemrole::NodeType).toInt();
    if (m_currentId.isEmpty()) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>(this);
    const bool device = type == nodetype::Device;
    const bool singleNode = type == nodetype::SingleNodeDevice;
    const bool channel = type == nodetype::Channel || type == nodetype::ChannelType1;
    // Stays false when no record is found, which leaves the entries switched off.
    bool online = false;
    if (device) {
        menu->addAction(m_actions[OpenAll]);
        menu->addAction(m_actions[CloseAll]);
        menu->addSeparator();
    }
    if (device || singleNode) {
        CDevice* node = findDevice(m_currentId);
        m_actions[Talk]->setChecked(node && node->talking);
        online = node && node->state != 0;
        // Talk is offered just for manufacturer code 0.
        if (node && node->getManufacturer() == 0) {
            menu->addAction(m_actions[Talk]);
            menu->addSeparator();
        }
    }
    if (channel || singleNode) {
        CChannel* record = CPlayWndManager::instance()->getChannel(m_currentId);
        // Ticks come from the stream in the channel's record, not from the last choice: a
        // checkable action flips itself when triggered, so its old state can't be relied on.
        const int stream = record ? record->videoParams().stream : 0;
        m_actions[Major]->setChecked(stream == codeOf(LiveStream::Main));
        m_actions[Accessory]->setChecked(stream == codeOf(LiveStream::Sub));
        // For a single-node device this replaces the state found above with that of the record's
        // owner. Without a record the earlier value stands, which for a plain channel is false.
        if (record) {
            CDevice* owner = findDevice(record->deviceId);
            online = owner && owner->state != 0;
        }
        for (int id : {Major, Accessory}) {
            menu->addAction(m_actions[id]);
            m_actions[id]->setEnabled(online);
        }
    }
    // Runs after the channel part, so a single-node device's Talk follows the same final state as
    // its stream entries. OpenAll and CloseAll are set here too, though its menu does not hold
    // them.
    if (device || singleNode) {
        for (int id : {OpenAll, CloseAll, Talk}) {
            m_actions[id]->setEnabled(online);
        }
    }
    if (type == nodetype::Department && m_currentId != QLatin1String(kTopDepartment)) {
        menu->addAction(m_actions[OpenGroup]);
        menu->addAction(m_actions[CloseGroup]);
    }
    return menu;
}

// exec() blocks until the menu closes, and the menu is freed on return.
void CDeviceTree::onRightClicked(const QModelIndex& index) {
    std::unique_ptr<QMenu> menu = contextMenu(index);
    if (menu && !menu->actions().isEmpty()) {
        menu->exec(QCursor::pos());
    }
}

// Carries out a menu id on m_currentId, which contextMenu() or onDoubleClicked() has set. The
// ticked value matters just for Accessory, where streamOf() uses it to choose the stream.
void CDeviceTree::onMenuTriggered(int id, bool ticked) {
    CClient* client = CClient::instance();
    switch (id) {
        case Major:
        case Accessory:
            emit playChannel(m_currentId, streamOf(id, ticked));
            break;
        case OpenAll:
            emit playDevice(m_currentId);
            m_tree->expand(m_tree->currentIndex());
            break;
        case CloseAll:
            emit closeDevice(m_currentId);
            break;
        case OpenGroup:
            emit playGroup(m_currentId);
            m_tree->expand(m_tree->currentIndex());
            break;
        case CloseGroup:
            emit closeGroup(m_currentId);
            break;
        case Talk:
            client->onTalk(m_currentId);
            break;
        default:
            break;
    }
}

// Gives stream 1 for Major and normally 2 for any other action. The second becomes 1 when ticked
// is true, singleMulty is set and the plan has exactly one window. With singleMulty set, a double
// click under useAccessory thus plays stream 1 in a one-window plan and stream 2 in a four-window
// plan.
int CDeviceTree::streamOf(int action, bool ticked) {
    if (action == Major) {
        return 1;
    }
    const bool single = ticked && CClient::instance()->localSettings()->singleMulty &&
                        CPlayWndManager::instance()->planWindowCount == 1;
    return single ? 1 : 2;
}

void CDeviceTree::onSelectChannel(const QString& channelId) {
    const QModelIndex row = CClient::instance()->getDeviceModel()->indexOf(findChannel(channelId));
    // A channel that has no row in the device model leaves the tree's current row as it was.
    if (row.isValid()) {
        m_tree->setCurrentSourceIndex(row);
    }
}
