// The map's floating video box: its one instance, the four windows of a device, colours, the
// PTZ extension panel and the stream switch on maximising.
#include "client/map/MapDisplayBox.h"

#include <QCoreApplication>
#include <QPointer>
#include <QResizeEvent>

#include <utility>

#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/wall/PTZExtendPanel.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/StreamSwitch.h"
#include "client/wall/VideoWnd.h"
#include "client/wall/WallSideBar.h"
#include "client/widgets/DialogFrame.h"

namespace {

constexpr int kTitleHeight = 20;
constexpr int kNeutralColour = 64;

// The one box of the process, whether its deletion at exit is arranged, and the live page's
// wall handed to every box.
struct BoxHolder {
    QPointer<CMapDisplayBox> box;
    bool releaseRegistered = false;
    QPointer<CVideoWnd> liveWall;
};

BoxHolder& holder() {
    static BoxHolder h;
    return h;
}

// Deletes the box once: the holder lets go of it first, so that nothing reached while its
// windows go (the ends of their videos) finds it.
void deleteBox() {
    CMapDisplayBox* box = holder().box.data();
    holder().box.clear();
    delete box;
}

void releaseAtExit() {
    deleteBox();
    holder().releaseRegistered = false;  // the application's post routines are used up
}

CClient* client() {
    return CClient::instance();
}

CPlayWndManager* registry() {
    return CPlayWndManager::instance();
}

// The live wall's active window (none without a live wall) becomes the active one again, as a
// click on it would make it: the live page's panels follow it.
void giveBackActiveWindow() {
    CVideoWnd* live = holder().liveWall.data();
    const HWND next = live ? HWND(live->GetActiveWnd()) : nullptr;
    registry()->activeWindow = next;
    if (next) {
        emit live->sig_activeWnd(next);
    }
}

}  // namespace

// ---- Title bar ----

CMapDisplayTitle::CMapDisplayTitle(QWidget* window) : CDialogTitle(window) {
    DialogFrameStyle style;
    style.titleHeight = kTitleHeight;
    dressDialogTitle(this, QString(), style);
}

void CMapDisplayTitle::onMinimal() {}

// ---- The one box ----

CMapDisplayBox* CMapDisplayBox::shared() {
    BoxHolder& h = holder();
    if (!h.box) {
        h.box = new CMapDisplayBox;
        h.box->hide();
        if (!h.releaseRegistered && QCoreApplication::instance() != nullptr) {
            qAddPostRoutine(releaseAtExit);
            h.releaseRegistered = true;
        }
    }
    h.box->followClient();
    return h.box;
}

CMapDisplayBox* CMapDisplayBox::existing() {
    return holder().box;
}

void CMapDisplayBox::release() {
    deleteBox();
}

void CMapDisplayBox::setLiveWall(CVideoWnd* wall) {
    holder().liveWall = wall;
}

CMapDisplayBox::CMapDisplayBox(QWidget* parent)
    : QFrame(parent), m_wall(new CVideoWnd(this)), m_title(new CMapDisplayTitle(this)) {
    setObjectName(QStringLiteral("MapDisplayBox"));
    m_wall->InitWnd(CVideoWnd::kLiveWindows, kWindows, true);
    m_wall->SetShowWndNum(kWindows, 0, false);
    m_title->setTitle(QString());
    m_wall->move(1, kTitleHeight);
    resize(400, 300);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint);
    connect(m_title, &CDialogTitle::closed, this, &CMapDisplayBox::onClosed);
    connect(m_wall, &CVideoWnd::colorChanged, this, &CMapDisplayBox::onColorChanged);
    connect(m_wall, &CVideoWnd::colorDefault, this, &CMapDisplayBox::onColorDefault);
    connect(m_wall, &CVideoWnd::defaultColor, this, &CMapDisplayBox::onDefaultColor);
    connect(m_wall, &CVideoWnd::wndShowModeChanged, this, &CMapDisplayBox::onShowModeChanged);
    connect(m_wall, &CVideoWnd::sig_activeWnd, this, &CMapDisplayBox::onActiveWnd);
}

CMapDisplayBox::~CMapDisplayBox() {
    // Windows still playing end their videos as they go, after this: those ends are not the
    // box's to hear any more.
    if (CClient* c = CClient::existing()) {
        disconnect(c, nullptr, this, nullptr);
    }
}

// ---- Opening and closing ----

void CMapDisplayBox::showDevice(const QString& deviceId) {
    if (deviceId.isEmpty()) {
        return;
    }
    CClient* c = client();
    followClient();
    const LiveStream stream = c->localSettings()->useAccessory ? LiveStream::Sub : LiveStream::Main;
    m_title->setTitle(c->getDeviceName(deviceId));
    // Each stop and open may show a refusal in a loop of its own, and the end of a window's
    // video reaches every receiver of it: the box may be gone after any of them, and each window
    // is looked up afresh.
    QPointer<CMapDisplayBox> self(this);
    // The box shows one vehicle: a window still playing a camera of the vehicle shown before
    // (the box was left open) stops, so no other vehicle's video runs on under this title.
    for (int i = 0; i < kWindows; ++i) {
        HWND window = HWND(m_wall->GetWndHandle(i));
        const CPlayWndInfo* record = window ? registry()->liveWindows().value(window) : nullptr;
        if (record && record->playHandle != 0) {
            const CDevice* owner = findDeviceOfChannel(record->channelId);
            if ((!owner || owner->id != deviceId) && !stopWindow(window)) {
                return;
            }
        }
    }
    for (int i = 0; i < kWindows; ++i) {
        if (HWND window = HWND(m_wall->GetWndHandle(i))) {
            c->onOpenVideo(window, deviceId, uint(i), codeOf(stream),
                           codeOf(LiveOpenKind::LivePage));
            if (!self) {
                return;
            }
        }
    }
}

void CMapDisplayBox::onClosed() {
    QPointer<CMapDisplayBox> self(this);
    // What a maximised window saved ends with the box. Its own windows stop; a window outside it
    // (on the live wall) gave up the channel for the main stream here and gets it back on its
    // stream once the box's window no longer holds it.
    const streamswitch::SavedWindows saved = std::exchange(m_saved, {});
    QList<HWND> own;
    for (int i = 0; i < kWindows; ++i) {
        if (HWND window = HWND(m_wall->GetWndHandle(i))) {
            own.append(window);
        }
    }
    bool gone = false;
    for (HWND window : own) {
        if (!stopWindow(window)) {
            gone = true;
            break;
        }
    }
    QList<streamswitch::SavedWindow> outside;
    for (const QList<streamswitch::SavedWindow>& windows : saved) {
        for (const streamswitch::SavedWindow& entry : windows) {
            // A window gone meanwhile (its record with it) is not reopened.
            if (!own.contains(entry.window) && registry()->findWndInfo(entry.window)) {
                outside.append(entry);
            }
        }
    }
    streamswitch::giveBack(outside, codeOf(LiveOpenKind::LivePage));
    // An active window left in the closed box would take the live page's commands (PTZ,
    // capture, colours): the live wall's active window takes over, or none.
    if (own.contains(registry()->activeWindow)) {
        giveBackActiveWindow();
    }
    if (!gone && self) {
        emit closed();
    }
}

bool CMapDisplayBox::stopWindow(HWND window) {
    QPointer<CMapDisplayBox> self(this);
    if (CClient* c = CClient::existing()) {
        c->onCloseVideo(window);
    }
    if (!self) {
        return false;
    }
    clearWindow(window);
    return true;
}

// The box outlives the views, vehicles and sessions it shows: a stopped window keeps neither the
// last picture nor the text of the video it played, which would show under the next title.
void CMapDisplayBox::clearWindow(HWND window) {
    m_wall->ShowWndMessage(window, QString());
    m_wall->UpdateWnd(window);
}

void CMapDisplayBox::followClient() {
    if (CClient* c = CClient::existing()) {
        connect(c, &CClient::videoClosed, this, &CMapDisplayBox::onVideoClosed,
                Qt::UniqueConnection);
    }
}

// Pictures already under way when a video was stopped still arrive until the stop is done: the
// window is cleared again then, unless it plays another video meanwhile.
void CMapDisplayBox::onVideoClosed(const QString&, HWND window) {
    bool ours = false;
    for (int i = 0; i < kWindows && !ours; ++i) {
        ours = window != nullptr && HWND(m_wall->GetWndHandle(i)) == window;
    }
    const CPlayWndInfo* record = ours ? registry()->liveWindows().value(window) : nullptr;
    if (ours && (!record || record->playHandle == 0)) {
        clearWindow(window);
    }
}

// ---- The active window, PTZ and colours ----

void CMapDisplayBox::setPtzControlsEnabled(bool on) {
    if (!wallSideBarExists()) {
        return;
    }
    if (CPtzCtrlPanel* ptz = wallSideBar()->ptzPanel()) {
        if (auto* panel = ptz->findChild<CPTZExtendPanel*>()) {
            panel->setControlsEnabled(on);
        }
    }
}

void CMapDisplayBox::onActiveWnd(void* window) {
    HWND hwnd = HWND(window);
    registry()->activeWindow = hwnd;
    const CPlayWndInfo* record = registry()->liveWindows().value(hwnd);
    if (!record || record->playing != codeOf(WindowPlay::Live)) {
        setPtzControlsEnabled(false);
        m_wall->SetColorValue(kNeutralColour, kNeutralColour, kNeutralColour, kNeutralColour);
        return;
    }
    const QString channelId = record->channelId;
    client()->GetPrePonitData(channelId);
    client()->getPTZTourData(channelId);
    setPtzControlsEnabled(true);
    if (const CChannel* channel = registry()->getChannel(channelId)) {
        const ChannelVideoParams& p = channel->videoParams();
        m_wall->SetColorValue(p.brightness, p.contrast, p.saturation, p.hue);
    }
}

void CMapDisplayBox::onColorChanged(int brightness, int contrast, int saturation, int hue) {
    if (isVisible()) {
        client()->adjustColor(HWND(m_wall->GetActiveWnd()), brightness, contrast, saturation, hue);
    }
}

void CMapDisplayBox::onColorDefault(int brightness, int contrast, int saturation, int hue) {
    if (!isVisible()) {
        return;
    }
    if (CPlayWndInfo* record = registry()->liveWindows().value(registry()->activeWindow)) {
        record->setColor(brightness, contrast, saturation, hue);
    }
}

void CMapDisplayBox::onDefaultColor() {
    if (!isVisible()) {
        return;
    }
    const HWND active = registry()->activeWindow;
    const CPlayWndInfo* record = registry()->liveWindows().value(active);
    if (record && client()->adjustColor(active, record->brightness, record->contrast,
                                        record->saturation, record->hue)) {
        m_wall->SetColorValue(record->brightness, record->contrast, record->saturation,
                              record->hue);
    }
}

// ---- Main stream while a window is maximised ----

void CMapDisplayBox::onShowModeChanged(void* window, int mode) {
    streamswitch::onShowModeChanged(HWND(window), mode, {codeOf(LiveOpenKind::LivePage)}, m_saved);
}

// ---- Geometry and visibility ----

void CMapDisplayBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_title->setGeometry(0, 0, width(), kTitleHeight);
    m_wall->setGeometry(0, kTitleHeight, width(), height() - kTitleHeight);
}

void CMapDisplayBox::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    onActiveWnd(m_wall->GetActiveWnd());
}

void CMapDisplayBox::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
}
