// The display box: its set-up, opening and closing channels, splits, enlargement, active window.

#include "client/live/DisplayBox.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/settings/LocalSettings.h"

#include <QAction>
#include <QDebug>
#include <QGridLayout>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "client/alarm/LogInfoDlg.h"
#include "client/alarm/NoticeBar.h"
#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ObjectRegistry.h"
#include "client/foundation/Trace.h"
#include "client/live/CruiseCfgDlg.h"
#include "client/live/LivePtz.h"
#include "client/live/PlayModeMenu.h"
#include "client/map/MapDisplayBox.h"
#include "client/wall/MonitorToolBar.h"
#include "client/wall/PTZExtendPanel.h"
#include "client/wall/SideBar.h"
#include "client/wall/VideoWindow.h"
#include "client/wall/VideoWnd.h"

namespace {

constexpr int kRightLiveView = 1;

CPlayWndManager* registry() {
    return CPlayWndManager::instance();
}

CClient* client() {
    return CClient::instance();
}

// A video channel the operator may watch live.
bool isLiveVideoChannel(CNode* node) {
    CChannel* channel = node->toChannel();
    return channel && channel->rights.value(kRightLiveView) &&
           (channel->type == 4 || channel->type == 5);
}

}  // namespace

CDisplayBox::CDisplayBox(QWidget* parent) : QFrame(parent), m_grid(new QGridLayout(this)) {
    setObjectName(QStringLiteral("DisplayBox"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_grid->setAlignment(Qt::AlignBottom);
    CInitLanguage* language = CInitLanguage::instance();
    CVideoWnd::SetLanguageFile(language->languageFilePath());
    CVideoWnd::SetSkinPath(language->skinPath());
    installLiveSideBar();
    buildWall();
    buildExtendPanel();
    buildBars();
    connectWall();
    connectController();
    m_playModes = new CPlayModeMenu(this);
}

// The live wall of four windows, registered under the names the controller reaches it by and
// handed to the map box, which gives it the active window back; the box shows the window
// records' messages.
void CDisplayBox::buildWall() {
    m_wall = new CVideoWnd(this);
    m_wall->SetMultiPageOption([] { return client()->multiPage(); });
    m_wall->SetDropFilter(this);  // rows of the device tree dropped on a window (eventFilter)
    m_wall->InitWnd(CVideoWnd::kLiveWindows, kMaxWindows, true);
    m_wall->installEventFilter(this);
    m_wall->SetShowWndNum(4, 0, false);
    registry()->planWindowCount = 4;
    registerWindowNotices(this);
    registerObject(QStringLiteral("DisplayBox"), m_wall, m_wall);
    CVideoWindow* firstPage = m_wall->GetPage(0);
    registerObject(QStringLiteral("MonitorWnd"), firstPage, firstPage);
    CMapDisplayBox::setLiveWall(m_wall);
}

void CDisplayBox::buildExtendPanel() {
    m_ptz = new CLivePtz(
        this,
        [this] {
            const CPlayWndInfo* record = registry()->liveWindows().value(activeWindow());
            return record ? record->channelId : QString();
        },
        [](const QString& channelId, int command, int parameter) {
            client()->ptzControl(channelId, command, parameter);
        },
        [](int speed) { registry()->ptzSpeed = speed; });
    attachSidePanels();
    m_wall->SetPtzExtendPanel(m_ptz->panel());
}

// The wall over the split tool bar and the notice bar; the log window hidden.
void CDisplayBox::buildBars() {
    m_grid->addWidget(m_wall, 0, 0, 1, 2);
    m_toolBar = new CMonitorToolBar(this, splitButtonCount());
    m_noticeBar = new CNoticeBar(this);
    m_grid->addWidget(m_toolBar, 1, 0);
    m_grid->addWidget(m_noticeBar, 1, 1);
    m_logDlg = new CLogInfoDlg(this);
    m_logDlg->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CDisplayBox::connectWall() {
    connect(m_toolBar, &CMonitorToolBar::changeScreenCount, this, &CDisplayBox::changePageNo);
    // The split button of the wall's count is marked from the start and follows every change.
    m_toolBar->markCount(m_wall->GetDefaultWndNum());
    connect(m_wall, &CVideoWnd::sig_wndNumberChanged, m_toolBar, &CMonitorToolBar::markCount);
    connect(m_toolBar, &CMonitorToolBar::fullScreen, this, &CDisplayBox::showFullScreen);
    connect(m_toolBar, &CMonitorToolBar::sig_KeyPressEvent, this, &CDisplayBox::sig_KeyPressEvent);
    connect(m_wall, &CVideoWnd::sig_OnRightMouseClick, this, &CDisplayBox::onRightClicked);
    connect(m_wall, &CVideoWnd::sig_activeWnd, this, &CDisplayBox::onActiveWnd);
    connect(m_wall, &CVideoWnd::wndClosed, this, &CDisplayBox::onWndClosed);
    connect(m_wall, &CVideoWnd::sig_SelectRegion, this,
            QOverload<void*, QPoint, QPoint, int, int>::of(&CDisplayBox::onLocalRange));
    connect(m_wall, &CVideoWnd::sig_RectanglePoint, this, &CDisplayBox::onRectanglePoint);
    connect(m_wall, &CVideoWnd::colorChanged, this, &CDisplayBox::onColorChanged);
    connect(m_wall, &CVideoWnd::ptzContral, this, &CDisplayBox::onPTZCommand);
    connect(m_wall, &CVideoWnd::colorDefault, this, &CDisplayBox::onColorDefault);
    connect(m_wall, &CVideoWnd::defaultColor, this, &CDisplayBox::onDefaultColor);
    connect(m_wall, &CVideoWnd::wndShowModeChanged, this, &CDisplayBox::onShowModeChanged);
    connect(m_wall, &CVideoWnd::sig_KeyPressEvent, this, &CDisplayBox::sig_KeyPressEvent);
    connect(m_noticeBar, &CNoticeBar::clicked, this, &CDisplayBox::onShowLogInfoDlg);
    connect(m_logDlg, &CLogInfoDlg::hidePromote, m_noticeBar, &CNoticeBar::onHidePromote);
}

void CDisplayBox::connectController() {
    connect(client(), &CClient::videoOpened, this, &CDisplayBox::onVideoOpened);
    connect(client(), &CClient::videoClosed, this, &CDisplayBox::onVideoClosed);
    connect(client(), &CClient::videoException, this, &CDisplayBox::onVideoException);
}

CDisplayBox::~CDisplayBox() {
    // Closing the windows below can report closed videos and window notices while the box is
    // half gone: nothing reaches it from here on.
    unregisterWindowNotices(this);
    disconnect(client(), nullptr, this, nullptr);
    disconnect(m_wall, nullptr, this, nullptr);
    // The shared PTZ panel took the extension panel over; it must not outlive the box whose
    // active window it commands: the PTZ part deletes it.
    delete m_ptz;
    // Taken out for the multi-screen mode, the wall and the tool bar are windows of their own;
    // the box still owns them, so they go with it instead of staying on the desktop.
    if (m_toolBar->parent() != this) {
        delete m_toolBar;
    }
    if (m_wall->parent() != this) {
        delete m_wall;
    }
}

CPTZExtendPanel* CDisplayBox::extendPanel() {
    return CLivePtz::lastPanel();
}

QList<QAction*> CDisplayBox::playModeActions() const {
    return m_playModes->actions();
}

void CDisplayBox::showWindowNotice(void* window, const QString& text) {
    onVideoException(static_cast<HWND>(window), text);
}

void CDisplayBox::attachSidePanels() {
    CPTZExtendPanel* panel = CLivePtz::lastPanel();
    panel->setModels(client()->getPresetModel(), client()->getCruiseModel());
    // The dialog for the active window; once it closes, the window's cruises are read back.
    panel->setCruiseConfigRunner([this] {
        if (activeWindow()) {
            CCruiseCfgDlg::runForActiveWindow(client(), this);
        }
    });
}

HWND CDisplayBox::activeWindow() const {
    return registry()->activeWindow;
}

int CDisplayBox::getWndCount() const {
    return m_wall->GetWndCount();
}

// ---- Opening and closing ----

void CDisplayBox::onOpenVideo(const QString& channelId, int stream) {
    HWND active = static_cast<HWND>(m_wall->GetActiveWnd());
    if (channelId.isEmpty() || registry()->runningPlanState == 1) {
        return;
    }
    CChannel* channel = registry()->getChannel(channelId);
    if (!channel) {
        return;
    }
    QList<SavedWindow> others;
    if (channel->videoParams().stream != stream) {
        others = streamswitch::channelWindows(channelId, stream);
    }
    const CPlayWndInfo* before = registry()->liveWindows().value(active);
    const int handleBefore = before ? before->playHandle : 0;
    client()->onOpenVideo(active, channelId, stream, codeOf(LiveOpenKind::LivePage), QString());
    for (const SavedWindow& other : others) {
        if (other.window != active) {
            client()->onOpenVideo(other.window, channelId, stream, codeOf(LiveOpenKind::LivePage),
                                  QString());
        }
    }
    // The window's text (the reason its last stream ended) goes only when an open started.
    const CPlayWndInfo* after = registry()->liveWindows().value(active);
    if (after && after->playHandle != 0 && after->playHandle != handleBefore) {
        m_wall->ShowWndMessage(active, QString());
    }
    m_wall->ActiveNext(false);
}

bool CDisplayBox::openDeviceChannels(const QString& deviceId, int* next) {
    CDevice* device = findDevice(deviceId);
    if (!device || device->state == 0) {
        return true;
    }
    const int stream = client()->localSettings()->useAccessory ? codeOf(LiveStream::Sub)
                                                               : codeOf(LiveStream::Main);
    for (CNode* child : device->children) {
        if (!isLiveVideoChannel(child)) {
            continue;
        }
        HWND free = nullptr;
        while (*next < kMaxWindows) {
            HWND window = static_cast<HWND>(m_wall->GetOrCreateWnd(*next));
            ++*next;
            CPlayWndInfo* record = window ? registry()->getWndInfo(window) : nullptr;
            if (!record) {
                *next = kMaxWindows;
                return false;
            }
            if (record->playHandle == 0) {
                free = window;
                break;
            }
        }
        // No free window is left: what the other windows show stays.
        if (!free) {
            return false;
        }
        client()->onOpenVideo(free, child->id, stream, codeOf(LiveOpenKind::LivePage), QString());
        m_wall->ShowWndMessage(free, QString());
    }
    return true;
}

void CDisplayBox::onPlayDevice(const QString& deviceId) {
    int next = 0;
    openDeviceChannels(deviceId, &next);
    qCDebug(lcClient, "channelcount:%d", next);
}

void CDisplayBox::openDepartment(int departmentId, int* next) {
    CDepartment* department = findDepartment(departmentId);
    if (!department) {
        return;
    }
    for (CDepartment* sub : department->subDepartments) {
        openDepartment(sub->departmentId, next);
    }
    for (CNode* child : department->children) {
        if (*next >= kMaxWindows) {
            return;
        }
        if (CDevice* device = child->toDevice()) {
            openDeviceChannels(device->id, next);
        }
    }
}

void CDisplayBox::onPlayDepart(const QString& departmentId) {
    bool ok = false;
    const uint id = departmentId.toUInt(&ok);
    if (!ok || id == 0) {
        return;
    }
    int next = 0;
    openDepartment(int(id), &next);
}

void CDisplayBox::onCloseDevice(const QString& deviceId) {
    closeEmptyingPages([&] { closeDeviceChannels(deviceId); });
}

void CDisplayBox::closeDeviceChannels(const QString& deviceId) {
    CDevice* device = findDevice(deviceId);
    if (!device) {
        return;
    }
    for (CNode* child : device->children) {
        if (isLiveVideoChannel(child)) {
            client()->onCloseVideo(QString(child->id));
        }
    }
}

void CDisplayBox::onCloseDepart(const QString& departmentId) {
    closeEmptyingPages([&] { closeDepartment(departmentId); });
}

void CDisplayBox::closeDepartment(const QString& departmentId) {
    bool ok = false;
    const uint id = departmentId.toUInt(&ok);
    CDepartment* department = ok && id != 0 ? findDepartment(int(id)) : nullptr;
    if (!department) {
        return;
    }
    for (CDepartment* sub : department->subDepartments) {
        closeDepartment(QString::number(sub->departmentId));
    }
    for (CNode* child : department->children) {
        if (CDevice* device = child->toDevice()) {
            closeDeviceChannels(device->id);
        }
    }
}

void CDisplayBox::onCloseVideo(const QModelIndex& index) {
    closeEmptyingPages([&] { client()->onCloseVideo(index); });
}

void CDisplayBox::onCloseVideo(HWND window) {
    closeEmptyingPages([&] { client()->onCloseVideo(window); });
}

void CDisplayBox::onCloseAll() {
    closeEmptyingPages([] { client()->onCloseVideoAll(); });
}

bool CDisplayBox::pageHoldsVideo(const CVideoWindow* page) const {
    for (const CVideoWidget* w : page->windows()) {
        const CPlayWndInfo* record = registry()->liveWindows().value(HWND(w->getHWND()));
        if (record && (!record->channelId.isEmpty() || record->state != CPlayWndInfo::Idle)) {
            return true;
        }
    }
    return false;
}

void CDisplayBox::closeEmptyingPages(const std::function<void()>& close) {
    QList<QPointer<CVideoWindow>> held;
    for (int page = 1; page < m_wall->GetPageCount(); ++page) {
        if (pageHoldsVideo(m_wall->GetPage(page))) {
            held << m_wall->GetPage(page);
        }
    }
    const QPointer<CDisplayBox> self = this;
    close();
    // A receiver of the closes may have ended the box.
    if (!self) {
        return;
    }
    for (const QPointer<CVideoWindow>& page : held) {
        for (int at = 1; page && at < m_wall->GetPageCount(); ++at) {
            if (m_wall->GetPage(at) == page && !pageHoldsVideo(page)) {
                m_wall->RemovePage(at);
                break;
            }
        }
    }
}

void CDisplayBox::onWndClosed(void* window) {
    onCloseVideo(HWND(window));
    // A window back in the pool gets nothing back from an enlargement's return, also once a
    // page takes it again.
    streamswitch::forgetWindow(m_saved, HWND(window));
}

// ---- Split and show mode ----

void CDisplayBox::changePageNo(int count) {
    if (count < 1 || count > CVideoWnd::kMaxPageWindows) {
        return;
    }
    // The wall refuses a split whose windows do not fit beside those of the other pages: the
    // page, the recorded count and the tool bar all keep the split that is shown.
    if (!m_wall->SetShowWndNum(count, 0, false)) {
        m_toolBar->markCount(m_wall->GetPageWndNum(0));
        return;
    }
    const int before = registry()->planWindowCount;
    if (client()->localSettings()->singleMulty) {
        HWND first = HWND(m_wall->GetHandleAt(0));
        CPlayWndInfo* record = first ? registry()->getWndInfo(first) : nullptr;
        if (record && record->playHandle != 0 &&
            record->openType == codeOf(LiveOpenKind::LivePage)) {
            int target = 0;
            if (before == 1 && count != 1 && record->stream != codeOf(LiveStream::Sub)) {
                target = codeOf(LiveStream::Sub);
            } else if (before != 1 && count == 1 && record->stream != codeOf(LiveStream::Main)) {
                target = codeOf(LiveStream::Main);
            }
            if (target) {
                const QString channelId = record->channelId;
                const QList<SavedWindow> windows = streamswitch::channelWindows(channelId, 0);
                client()->onOpenVideo(first, channelId, target, codeOf(LiveOpenKind::LivePage),
                                      QString());
                const int page = streamswitch::pageOf(m_wall, first);
                for (const SavedWindow& other : windows) {
                    if (other.window != first &&
                        streamswitch::onOtherPage(m_wall, other.window, page)) {
                        client()->onOpenVideo(other.window, channelId, target,
                                              codeOf(LiveOpenKind::LivePage), QString());
                    }
                }
            }
        }
    }
    // The activation is the wall's: an active window that went back to the pool hands it to
    // the page's first window with its notice, and one on another page keeps it.
    registry()->planWindowCount = count;
}

void CDisplayBox::onShowModeChanged(void* window, int mode) {
    streamswitch::onShowModeChanged(HWND(window), mode, {codeOf(LiveOpenKind::LivePage), m_wall},
                                    m_saved);
}

// ---- What the controller reports ----

void CDisplayBox::onVideoOpened(const QString& channelId, HWND window) {
    CPlayWndInfo* record = registry()->liveWindows().value(window);
    if (!record) {
        return;
    }
    const int fluency = client()->localSettings()->defaultFluency;
    if (record->fluency != -1) {
        const int mode = record->fluency;
        record->fluency = -1;
        client()->onPlayMode(window, mode);
    } else if (fluency != 1 && record->openType == codeOf(LiveOpenKind::LivePage) &&
               record->videoParams && record->videoParams->fluency == fluency) {
        client()->onPlayMode(window, fluency);
    }
    if (record->colorChanged && client()->adjustColor(window, record->brightness, record->contrast,
                                                      record->saturation, record->hue)) {
        m_wall->SetColorValue(record->brightness, record->contrast, record->saturation,
                              record->hue);
    }
    // The extension panel lists the presets and cruises of the active window's camera, which
    // its buttons act on: an open elsewhere reloads them only when it shows that camera.
    const CPlayWndInfo* active = registry()->liveWindows().value(activeWindow());
    if (active && active->channelId == record->channelId) {
        client()->GetPrePonitData(channelId);
        client()->getPTZTourData(record->channelId);
    }
}

void CDisplayBox::onVideoClosed(const QString&, HWND window) {
    // The record's region flag went with the video: the surface leaves region mode and its
    // outline goes, so that the next video starts as the menu says.
    m_wall->SetSelectMode(window, 0);
    m_wall->ShowRegionOutline(window, QPoint(), QPoint());
    // A stream that ended on its own keeps its reason over the window until the next open's
    // texts replace it (a lost media server's countdown writes over it first).
    const CPlayWndInfo* record = registry()->liveWindows().value(window);
    const bool keepText = record && !record->endReason.isEmpty();
    QPointer<CVideoWnd> wall = m_wall;
    QTimer::singleShot(1, this, [wall, window, keepText] {
        if (!wall) {
            return;
        }
        if (!keepText) {
            wall->ShowWndMessage(window, QString());
        }
        wall->UpdateWnd(window);
    });
}

void CDisplayBox::onVideoException(HWND window, const QString& text) {
    m_wall->ShowWndMessage(window, text);
}

// ---- The active window ----

void CDisplayBox::applySliders(const CPlayWndInfo* record) {
    if (record) {
        m_wall->SetColorValue(record->brightness, record->contrast, record->saturation,
                              record->hue);
    } else {
        m_wall->SetColorValue(64, 64, 64, 64);
    }
}

void CDisplayBox::onActiveWnd(void* window) {
    HWND hwnd = HWND(window);
    registry()->activeWindow = hwnd;
    CPlayWndInfo* record = registry()->liveWindows().value(hwnd);
    HWND soundWindow = registry()->liveSoundWindow;
    if (!record || record->playing != 1) {
        if (CLivePtz::lastPanel()) {
            CLivePtz::lastPanel()->setControlsEnabled(false);
        }
        applySliders(record);
        if (soundWindow) {
            client()->onCloseSound(soundWindow);
        }
        return;
    }
    client()->GetPrePonitData(record->channelId);
    client()->getPTZTourData(record->channelId);
    if (CLivePtz::lastPanel()) {
        CLivePtz::lastPanel()->setControlsEnabled(true);
    }
    if (CChannel* channel = registry()->getChannel(record->channelId)) {
        const ChannelVideoParams& params = channel->videoParams();
        m_wall->SetColorValue(params.brightness, params.contrast, params.saturation, params.hue);
        emit selectChannel(record->channelId);
    } else {
        applySliders(record);
    }
    if (record->sound) {
        if (soundWindow == hwnd) {
            return;
        }
        if (soundWindow) {
            client()->onCloseSound(soundWindow);
        }
        client()->onOpenSound(hwnd);
        // Its refusal may have shown a message in a loop of its own: the record is looked up
        // again, and stays ticked only when the sound came on.
        if (CPlayWndInfo* after = registry()->liveWindows().value(hwnd)) {
            after->sound = registry()->liveSoundWindow == hwnd ? 1 : 0;
        }
    } else if (soundWindow) {
        client()->onCloseSound(soundWindow);
    }
}

void CDisplayBox::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    onActiveWnd(m_wall->GetActiveWnd());
}

void CDisplayBox::onCtrlPressed() {
    qCDebug(lcClient) << "CDisplayBox: Ctrl pressed";
}

void CDisplayBox::onShowLogInfoDlg() {
    m_logDlg->show();
    m_logDlg->raise();
}
