// The live monitor page: video and map layouts, tree relays, map centring, multi-screen docking.

#include "client/live/MonitorPanel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/live/DeviceTree.h"
#include "client/live/DisplayBox.h"
#include "client/map/FenceList.h"
#include "client/map/FenceTexts.h"
#include "client/map/MapOSDWidget.h"
#include "client/map/MapView.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/FloatingFrame.h"

namespace {

constexpr int kLeftWidth = 200;

// Adds the widget at the end of the column (moving it there when the column holds it).
void append(QBoxLayout* column, QWidget* widget) {
    column->removeWidget(widget);
    column->addWidget(widget);
}

}  // namespace

CMonitorPanel::CMonitorPanel(QWidget* parent) : QFrame(parent) {
    buildColumns();
    m_box = new CDisplayBox(this);
    buildLeftPages();
    // The embedded build has no map and no fences: the page keeps the video layout.
    if (!isEmbeddedBuild()) {
        buildMap();
    }
    CInitLanguage* language = CInitLanguage::instance();
    m_title = new QLabel(language->getString(QStringLiteral("Title.VideoMonitor")), this);
    m_title->setObjectName(QStringLiteral("MonitorTip"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFixedHeight(31);
    m_title->hide();
    m_mainRow->addWidget(m_leftFrame);
    m_mainRow->addLayout(m_centreColumn);
    m_mainRow->addWidget(m_rightFrame);
    setupLayouts(VideoMode);
    connectTree();
}

// The row of the left frame (floating for the multi-screen mode), the centre and the right.
void CMonitorPanel::buildColumns() {
    m_mainRow = new QHBoxLayout(this);
    m_mainRow->setContentsMargins(0, 0, 0, 0);
    m_mainRow->setSpacing(0);
    m_mainRow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_leftFrame = new CFloatingFrame(this, 1, QSize(kLeftWidth, 700));
    m_leftFrame->setObjectName(QStringLiteral("MonitorLeft"));
    m_leftFrame->setMaximumWidth(kLeftWidth);
    m_leftColumn = new QVBoxLayout(m_leftFrame);
    m_leftColumn->setContentsMargins(0, 0, 0, 0);
    m_leftColumn->setSpacing(10);
    m_rightFrame = new QFrame(this);
    m_rightFrame->setObjectName(QStringLiteral("MonitorRight"));
    m_rightFrame->setMaximumWidth(206);
    m_rightColumn = new QVBoxLayout(m_rightFrame);
    m_rightColumn->setContentsMargins(0, 0, 0, 0);
    m_rightColumn->setSpacing(0);
    m_centreColumn = new QVBoxLayout;
    m_centreColumn->setContentsMargins(0, 0, 0, 0);
    m_centreColumn->setSpacing(0);
}

// The tab bar over the stack with the device tree and, beside it, the fence list.
void CMonitorPanel::buildLeftPages() {
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("leftTab"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setFixedHeight(48);
    m_stack = new QStackedWidget(this);
    m_tree = new CDeviceTree(this);
    if (!isEmbeddedBuild()) {
        m_fences = new CFenceList(this);
    }
    m_tabBar->addTab(CInitLanguage::instance()->getString(QStringLiteral("Device")));
    m_stack->addWidget(m_tree);
    if (m_fences) {
        m_tabBar->addTab(fencetext::tabTitle());
        m_stack->addWidget(m_fences);
    }
    connect(m_tabBar, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
}

// The map with live positions, wired to the fence list.
void CMonitorPanel::buildMap() {
    m_map = new CMapView(this);
    m_map->connectLiveGps();
    m_map->setShowPathEnable(false);
    m_mapPolicy = m_map->sizePolicy();
    connect(m_map, &CMapView::mousePressed, this, &CMonitorPanel::onMapViewPressed);
    connect(m_map, &CMapView::getBoundaryResponse, m_fences, &CFenceList::onAddResult);
    connect(m_map, &CMapView::loadFinished, m_fences, &QWidget::setEnabled);
    connect(m_fences, &CFenceList::removeFence, m_map, &CMapView::removeBoundary);
    connect(m_fences, &CFenceList::addFence, this, &CMonitorPanel::onAddFence);
    m_fences->setPlaceNames([map = QPointer<CMapView>(m_map)](int type) {
        return map ? map->placeNames(type) : QStringList();
    });
    connect(m_fences, &CFenceList::fencesLoaded, m_map, &CMapView::drawFences);
    // Not inside the page's own report: the fences are asked of the server, which may take a
    // while and end in a message box.
    connect(m_map, &CMapView::loadFinished, this, &CMonitorPanel::onMapLoaded,
            Qt::QueuedConnection);
}

// The fences kept on the server are on the map from its first load on: the list is loaded then,
// unless it was before (what it drew went to the page that was still loading).
void CMonitorPanel::onMapLoaded(bool ok) {
    if (!ok || m_fencesOnMap || !m_fences) {
        return;
    }
    m_fencesOnMap = true;
    if (!m_fences->loadOnce(CFenceList::LoadNotice::Quiet)) {
        m_map->drawFences();
    }
}

// The tree's requests to the page, the box's back to the tree, keys up to the main window.
void CMonitorPanel::connectTree() {
    connect(m_tree, &CDeviceTree::playChannel, this, &CMonitorPanel::onTreePlay);
    connect(m_tree, &CDeviceTree::playDevice, this, &CMonitorPanel::onTreePlayDevice);
    connect(m_tree, &CDeviceTree::closeDevice, this, &CMonitorPanel::onTreeCloseDevice);
    connect(m_tree, &CDeviceTree::currentDev, this, &CMonitorPanel::onCurrentDev);
    connect(m_tree, &CDeviceTree::playGroup, this, &CMonitorPanel::onTreePlayGroup);
    connect(m_tree, &CDeviceTree::closeGroup, this, &CMonitorPanel::onTreeCloseGroup);
    connect(m_box, &CDisplayBox::selectChannel, m_tree, &CDeviceTree::onSelectChannel);
    connect(m_box, &CDisplayBox::nodeDropped, m_tree, &CDeviceTree::openDropped);
    connect(CClient::instance(), &CClient::expand, m_tree, &CDeviceTree::expand);
    connect(m_box->wall(), &CVideoWnd::sig_activeWnd, this, &CMonitorPanel::onActiveWnd);
    connect(m_box, &CDisplayBox::sig_KeyPressEvent, this, &CMonitorPanel::sig_KeyPressEvent);
    connect(m_leftFrame, &CFloatingFrame::sig_KeyPressEvent, this,
            &CMonitorPanel::sig_KeyPressEvent);
}

CMonitorPanel::~CMonitorPanel() {
    // Taken out for the multi-screen mode, the left frame with the tree is a window of its own;
    // the page still owns it.
    if (m_leftFrame->parent() != this) {
        delete m_leftFrame;
    }
}

void CMonitorPanel::onTreePlay(const QString& id, int stream) {
    m_box->onOpenVideo(id, stream);
}

void CMonitorPanel::onTreePlayDevice(const QString& deviceId) {
    m_box->onPlayDevice(deviceId);
}

void CMonitorPanel::onTreeCloseDevice(const QString& deviceId) {
    m_box->onCloseDevice(deviceId);
}

void CMonitorPanel::onTreePlayGroup(const QString& departmentId) {
    m_box->onPlayDepart(departmentId);
}

void CMonitorPanel::onTreeCloseGroup(const QString& departmentId) {
    m_box->onCloseDepart(departmentId);
}

void CMonitorPanel::setupLayouts(LayoutMode mode) {
    if (!m_map) {
        setupMaplessLayout();
        return;
    }
    m_mode = mode;
    if (mode == VideoMode) {
        // Back from the map layout the map leaves the centre and takes only its own share of
        // the left column again, so the tree gets back its height.
        m_centreColumn->removeWidget(m_map);
        m_map->setSizePolicy(m_mapPolicy);
        append(m_centreColumn, m_title);
        append(m_centreColumn, m_box);
        append(m_leftColumn, m_tabBar);
        append(m_leftColumn, m_stack);
        append(m_leftColumn, m_map->osdWidget());
        append(m_leftColumn, m_map);
        m_map->setMaximumHeight(202);
        showMapVideoBox(false);
        m_box->show();
        m_map->setAccept(false);
        m_tabBar->hide();
        m_stack->setCurrentIndex(0);
    } else if (mode == MapMode) {
        m_centreColumn->removeWidget(m_box);
        append(m_centreColumn, m_title);
        append(m_centreColumn, m_map);
        append(m_leftColumn, m_tabBar);
        append(m_leftColumn, m_stack);
        append(m_leftColumn, m_map->osdWidget());
        m_map->setMaximumHeight(20000);
        m_map->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        showMapVideoBox(true);
        m_box->hide();
        m_map->setAccept(true);
        m_tabBar->show();
        m_stack->setCurrentIndex(m_tabBar->currentIndex());
    }
    m_leftColumn->setStretch(0, 100);
    m_mainRow->setStretch(1, 1);
    m_rightColumn->setStretch(1, 1);
}

// Only the box this page's map opened: a window of its own, it is shown with the map layout and
// hidden with the video layout or with the page, its videos playing on.
void CMonitorPanel::showMapVideoBox(bool shown) {
    if (m_map && m_map->isVideoBoxOpen() && m_map->videoBox()) {
        m_map->videoBox()->setVisible(shown);
    }
}

void CMonitorPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (m_mode == MapMode) {
        showMapVideoBox(true);
    }
}

void CMonitorPanel::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    showMapVideoBox(false);
}

// Without a map the page always has the video layout, its one tab shown above the tree.
void CMonitorPanel::setupMaplessLayout() {
    m_mode = VideoMode;
    append(m_centreColumn, m_title);
    append(m_centreColumn, m_box);
    append(m_leftColumn, m_tabBar);
    append(m_leftColumn, m_stack);
    m_box->show();
    m_tabBar->show();
    m_stack->setCurrentIndex(0);
    m_leftColumn->setStretch(0, 100);
    m_mainRow->setStretch(1, 1);
    m_rightColumn->setStretch(1, 1);
}

void CMonitorPanel::onActiveWnd(void* window) {
    if (!m_map) {
        return;
    }
    CPlayWndInfo* record = CPlayWndManager::instance()->liveWindows().value(HWND(window));
    if (!record || record->state != CPlayWndInfo::Requested) {
        return;
    }
    if (CDevice* device = findDeviceOfChannel(record->channelId)) {
        m_map->setCenter(device->id);
    }
}

void CMonitorPanel::onCurrentDev(const QString& deviceId) {
    if (m_map && !deviceId.isEmpty()) {
        m_map->setCenter(deviceId);
    }
}

void CMonitorPanel::onMapViewPressed() {
    if (m_box->isVisible()) {
        emit mapMode();
    }
}

void CMonitorPanel::onAddFence(int fenceId, const QString& name, int type) {
    if (!m_map) {
        return;
    }
    if (type == 0) {
        m_map->getBoundary(fenceId, name);
    } else {
        m_map->getPath(fenceId, name);
    }
}

int CMonitorPanel::getWndCount() const {
    return m_box->getWndCount();
}

int CMonitorPanel::mainPageWndCount() const {
    return m_box->wall()->GetPageWndNum(0);
}

void CMonitorPanel::undockForMultiScreen() {
    m_mainRow->removeWidget(m_rightFrame);
    m_mainRow->removeWidget(m_leftFrame);
    m_leftFrame->setParent(nullptr);
    m_leftFrame->hide();
    m_centreColumn->removeWidget(m_title);
    m_centreColumn->removeWidget(m_box);
    m_box->undockForMultiScreen();
}

void CMonitorPanel::dockAfterMultiScreen() {
    m_mainRow->removeItem(m_centreColumn);
    m_centreColumn->setParent(nullptr);
    append(m_centreColumn, m_title);
    append(m_centreColumn, m_box);
    m_leftFrame->setParent(this);
    m_leftFrame->setWindowFlags(Qt::Widget);
    m_leftFrame->setFloating(false);
    m_leftFrame->setMinimumWidth(kLeftWidth);
    m_leftFrame->show();
    m_mainRow->removeWidget(m_rightFrame);
    m_mainRow->addWidget(m_leftFrame);
    m_mainRow->addLayout(m_centreColumn);
    m_mainRow->addWidget(m_rightFrame);
    m_box->dockAfterMultiScreen();
}

void CMonitorPanel::toggleFloatingDeviceTree() {
    m_leftFrame->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QScreen* screen = QGuiApplication::screens().value(0);
    const QRect available = screen ? screen->availableGeometry() : QRect();
    m_leftFrame->move(available.x(),
                      available.y() + (available.height() - m_leftFrame->height()) / 2);
    m_leftFrame->show();
}
