// The display box's window menu, window actions, PTZ and colour relays, full screen and the
// multi-screen mode, and how many count buttons the split bar shows.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDesktopWidget>
#include <QDropEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>

#include "client/alarm/NoticeBar.h"
#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/live/DisplayBox.h"
#include "client/live/LivePtz.h"
#include "client/live/PlayModeMenu.h"
#include "client/wall/MonitorToolBar.h"
#include "client/wall/PTZExtendPanel.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/VideoWnd.h"
#include "client/wall/WindowMenu.h"
#include "client/widgets/DeviceFilterModels.h"

namespace {

CPlayWndManager* registry() {
    return CPlayWndManager::instance();
}

CClient* client() {
    return CClient::instance();
}

// Takes a null record, so callers can pass a failed lookup straight in. A record alone is not
// enough: it must also hold a play handle and be marked as playing.
bool isPlaying(const CPlayWndInfo* record) {
    return record && record->playHandle != 0 && record->playing == 1;
}

}  // namespace

// ---- Window menu ----

std::unique_ptr<QMenu> CDisplayBox::windowMenu() {
    // The menu has two owners, the box as its Qt parent and the returned pointer. That works
    // because a deleted QObject takes itself out of its parent's children.
    auto menu = std::make_unique<QMenu>(this);
    HWND active = activeWindow();
    CPlayWndInfo* record = active ? registry()->liveWindows().value(active) : nullptr;
    // Depends on any live handle at all, so this entry can appear while the active window is idle.
    if (!registry()->liveHandles().isEmpty()) {
        windowmenu::addEntry(menu.get(), CloseAllWindows);
    }
    if (isPlaying(record)) {
        CDevice* device = findDeviceOfChannel(record->channelId);
        // An unknown device gives -1, which still passes the test for Audio but fails those for
        // Talk and LocalRange. Talk relies on this: manufacturer 0 implies that device is not
        // null.
        const int manufacturer = device ? device->getManufacturer() : -1;
        windowmenu::addEntry(menu.get(), CloseWindow);
        if (manufacturer != 2) {
            windowmenu::addEntry(menu.get(), Audio, record->sound != 0);
        }
        if (manufacturer == 0) {
            windowmenu::addEntry(menu.get(), Talk, device->talking);
        }
        // The fluency in the video parameters wins over the record's own when the record has any.
        const int mode = record->videoParams ? record->videoParams->fluency : record->fluency;
        // The play mode menu is a member used again for each window menu, so its tick has to be
        // set anew from this record. Adding it as a submenu does not hand over ownership, so it
        // survives the deletion of the window menu.
        m_playModes->check(mode);
        menu->addMenu(m_playModes->menu());
        // The embedded build offers no OSD switch (its handler stays).
        if (!isEmbeddedBuild()) {
            windowmenu::addEntry(menu.get(), Osd, record->osd != 0);
        }
        menu->addSeparator();
        if (manufacturer == 0) {
            windowmenu::addEntry(menu.get(), LocalRange, record->regionSet != 0);
        }
        windowmenu::addEntry(menu.get(), Capture);
        windowmenu::addEntry(menu.get(), Record, record->recording != 0);
        menu->addSeparator();
    }
    windowmenu::addEntry(menu.get(), Floating, m_wall->IsWndFloating(active));
    QMenu* tours = menu->addMenu(uiText("Video.Tour"));
    tours->addActions(client()->documents()->monitorPlanActions());
    if (m_wall->IsFullScreenMode()) {
        menu->addSeparator();
        windowmenu::addEntry(menu.get(), ExitFullScreen);
    }
    return menu;
}

void CDisplayBox::onRightClicked(void*) {
    // The menu lives until exec returns, and the choice is handled inside that call while the
    // action still exists.
    std::unique_ptr<QMenu> menu = windowMenu();
    connect(menu.get(), &QMenu::triggered, this, &CDisplayBox::onMenuTriggered);
    menu->exec(QCursor::pos());
}

void CDisplayBox::onMenuTriggered(QAction* action) {
    // The top menu's triggered signal also reports actions of its submenus, so play modes and tour
    // actions arrive here too. An entry without a case is ignored.
    const int entry = windowmenu::entryOf(action);
    HWND active = activeWindow();
    switch (entry) {
        case CloseWindow:
            onCloseVideo(active);
            break;
        case CloseAllWindows:
            onCloseAll();
            break;
        case Floating:
            // Qt flips a checkable action before it emits triggered, so isChecked is already the
            // state the operator wants.
            m_wall->setWndFloating(active, action->isChecked());
            break;
        case Capture:
            onCapture();
            break;
        case Record:
            onRecord(action->isChecked());
            break;
        case Audio:
            onSound(action->isChecked());
            break;
        case Talk:
            client()->onTalk(active);
            break;
        case PlayMode:
            onPlayMode(action);
            break;
        case Osd:
            client()->onOSD(active);
            break;
        case LocalRange:
            onLocalRange(active, action->isChecked());
            break;
        case ExitFullScreen:
            showFullScreen(false);
            m_toolBar->setFullScreenChecked(false);
            break;
        default:
            break;
    }
}

// ---- Window actions on the active window ----

void CDisplayBox::onCapture() {
    client()->onCapture(activeWindow());
}

void CDisplayBox::onRecord(bool on) {
    if (on) {
        client()->onStartLocalRecord(activeWindow());
    } else {
        client()->onStopLocalRecord(activeWindow());
    }
}

void CDisplayBox::onSound(bool on) {
    HWND active = activeWindow();
    CPlayWndInfo* record = active ? registry()->liveWindows().value(active) : nullptr;
    if (!record) {
        return;
    }
    if (on) {
        // Ticked only when the sound came on. A refusal may have shown a message in a loop of
        // its own: the record is looked up again.
        client()->onOpenSound(active);
        if (CPlayWndInfo* after = registry()->liveWindows().value(active)) {
            // The tick follows the window the registry names as the sound window, compared with
            // the one the call was made for, even if another became active meanwhile.
            after->sound = registry()->liveSoundWindow == active ? 1 : 0;
        }
    } else {
        client()->onCloseSound(active);
        record->sound = 0;
    }
}

void CDisplayBox::onPlayMode(QAction* action) {
    const int mode = m_playModes->modeOf(action);
    // A negative mode means the action stands for no play mode, and nothing is sent.
    if (mode >= 0) {
        client()->onPlayMode(activeWindow(), mode);
    }
}

void CDisplayBox::onLocalRange(HWND window, bool on) {
    m_wall->SetSelectMode(window, on ? 2 : 0);
    if (CPlayWndInfo* record = registry()->getWndInfo(window)) {
        // windowMenu reads this flag for the LocalRange tick, so it must follow the select mode.
        record->regionSet = on ? 1 : 0;
    }
    if (!on) {
        // Switching off sends an empty selection, both points at the origin and no size, through
        // the same controller call that the other overload uses for a real one.
        client()->selectedRangeVideo(window, QPoint(0, 0), QPoint(0, 0), 0, 0);
    }
}

void CDisplayBox::onLocalRange(void* window, QPoint from, QPoint to, int width, int height) {
    client()->selectedRangeVideo(HWND(window), from, to, width, height);
}

void CDisplayBox::onRectanglePoint(void* window, QPoint first, QPoint second) {
    CPlayWndInfo* record = registry()->liveWindows().value(HWND(window));
    if (record && record->playing == 1) {
        m_wall->ShowRegionOutline(window, first, second);
    }
}

// ---- PTZ ----

void CDisplayBox::onPTZCommand(int command, int parameter) {
    // CLivePtz settles presets and speed before anything is sent. A preset command with parameter
    // 0 takes the selector's index plus one, so with index 2 selected it goes out as 3; a preset
    // command with another parameter is dropped.
    m_ptz->onPTZCommand(command, parameter);
}

void CDisplayBox::onCommanded(int kind, int command, int parameter) {
    // Skips the preset and speed handling above. Kinds other than 0 are dropped there.
    m_ptz->onCommanded(kind, command, parameter);
}

// ---- Colours from the shared colour panel ----

void CDisplayBox::onColorChanged(int brightness, int contrast, int saturation, int hue) {
    // A hidden box ignores the colour signals, so its active window keeps its picture.
    if (isVisible()) {
        client()->adjustColor(activeWindow(), brightness, contrast, saturation, hue);
    }
}

void CDisplayBox::onColorDefault(int brightness, int contrast, int saturation, int hue) {
    if (!isVisible()) {
        return;
    }
    if (CPlayWndInfo* record = registry()->liveWindows().value(activeWindow())) {
        // Only stores the values in the record; the picture does not change until they are
        // applied, as onDefaultColor does.
        record->setColor(brightness, contrast, saturation, hue);
    }
}

void CDisplayBox::onDefaultColor() {
    if (!isVisible()) {
        return;
    }
    HWND active = activeWindow();
    CPlayWndInfo* record = registry()->liveWindows().value(active);
    // The wall's colour values are set only once the controller has accepted the adjustment, so a
    // refused one leaves them as they were.
    if (record && client()->adjustColor(active, record->brightness, record->contrast,
                                        record->saturation, record->hue)) {
        m_wall->SetColorValue(record->brightness, record->contrast, record->saturation,
                              record->hue);
    }
}

// ---- Full screen ----

void CDisplayBox::showFullScreen(bool on) {
    if (on) {
        // The screen of the window that holds the box (the main window, or the box alone).
        QScreen* screen = window()->screen();
        // Qt::Window turns the wall into a top-level window while it keeps its parent. Changing
        // the flags hides a widget, hence the show at the end.
        m_wall->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        if (screen) {
            m_wall->setGeometry(screen->geometry());
        }
        m_wall->SetFullScreenMode(true);
        m_wall->raise();
        m_wall->show();
        return;
    }
    // Without Qt::Window a wall that has a parent is embedded in it again, hidden by the flag
    // change until show.
    m_wall->setWindowFlags(Qt::FramelessWindowHint);
    m_wall->SetFullScreenMode(false);
    m_wall->show();
    // The grid skips an item that is a window, so sizes it cached during full screen leave the
    // wall out and must be computed again.
    m_grid->invalidate();
}

// A render surface of the wall takes a device-tree row: the window it belongs to becomes the
// active one, where the row then opens.
bool CDisplayBox::dropOnWindow(QObject* surface, QEvent* event) {
    QString id;
    int type = 0;
    // Drag enter and drag move events derive from QDropEvent, so the cast holds for the three
    // types eventFilter passes in.
    const auto* drop = static_cast<QDropEvent*>(event);
    if (!nodedrag::decode(drop->mimeData(), &id, &type)) {
        return false;
    }
    CVideoWidget* window = nullptr;
    // The surface may lie several levels below its video window, so the parents are climbed until
    // one is found.
    for (QObject* o = surface; o && !window; o = o->parent()) {
        window = qobject_cast<CVideoWidget*>(o);
    }
    if (!window) {
        return false;
    }
    // Enter and move must be accepted as well, or Qt would never deliver the drop.
    static_cast<QDropEvent*>(event)->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        // The drop is answered inside the drag's own loop: the open, which may ask the operator
        // something, runs once that loop has ended, in the window still there.
        const QPointer<CVideoWidget> target(window);
        QMetaObject::invokeMethod(
            this,
            [this, target, id, type] {
                if (target) {
                    // The window is made active before the signal goes out, because the row opens
                    // in whichever window is active.
                    m_wall->SetActiveWnd(target->getHWND(), true);
                    emit nodeDropped(id, type);
                }
            },
            Qt::QueuedConnection);
    }
    return true;
}

bool CDisplayBox::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Drags over the wall itself are left to the normal handling; only other watched
            // objects are tried as surfaces.
            if (watched != m_wall && dropOnWindow(watched, event)) {
                return true;
            }
            break;
        default:
            break;
    }
    if (watched == m_wall && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // In full screen every key press on the wall leaves it, not just Escape. The event is not
        // consumed and still reaches the base filter.
        if (m_wall->IsFullScreenMode() || key->key() == Qt::Key_Escape) {
            showFullScreen(false);
            m_toolBar->setFullScreenChecked(false);
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- Multi-screen mode ----

void CDisplayBox::undockForMultiScreen() {
    // Leaving the layout neither deletes nor reparents a widget. The notice bar stays a child of
    // the box and is only hidden, while the wall and the tool bar become parentless.
    m_grid->removeWidget(m_noticeBar);
    m_grid->removeWidget(m_toolBar);
    m_grid->removeWidget(m_wall);
    m_wall->setParent(nullptr);
    m_wall->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Covers the whole desktop from its origin: two 1920x1080 screens side by side give 3840x1080.
    m_wall->setGeometry(QRect(QPoint(0, 0), QApplication::desktop()->size()));
    m_wall->show();
    m_noticeBar->hide();
    m_toolBar->setParent(nullptr);
    m_toolBar->setFullScreenButtonVisible(false);
    m_toolBar->setMultiScreenMode(true);
    // Stays hidden until toggleFloatingToolBar places it on a screen.
    m_toolBar->hide();
}

void CDisplayBox::dockAfterMultiScreen() {
    m_noticeBar->show();
    m_toolBar->setParent(this);
    // Reparenting alone keeps the frameless and stay-on-top hints given by toggleFloatingToolBar;
    // this clears them. Both calls hide the bar, so show has to follow.
    m_toolBar->setWindowFlags(Qt::Widget);
    m_toolBar->setFullScreenButtonVisible(true);
    m_toolBar->setMultiScreenMode(false);
    m_toolBar->show();
    m_wall->setParent(this);
    m_wall->setWindowFlags(Qt::FramelessWindowHint);
    // The wall spans both columns of the top row, with the tool bar and the notice bar side by
    // side below it.
    m_grid->addWidget(m_wall, 0, 0, 1, 2);
    m_grid->addWidget(m_toolBar, 1, 0);
    m_grid->addWidget(m_noticeBar, 1, 1);
    m_wall->show();
}

void CDisplayBox::toggleFloatingToolBar() {
    // Changing the flags hides the bar, so each call ends with it placed afresh and shown.
    m_toolBar->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    QScreen* screen = QGuiApplication::screens().value(0);
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // Centred on the bottom edge of the first screen's free area. With 1920x1040 free at the
    // origin and a bar of 800x60, it lands at 560, 980.
    m_toolBar->move(available.x() + (available.width() - m_toolBar->width()) / 2,
                    available.y() + available.height() - m_toolBar->height());
    m_toolBar->show();
}

// ---- The split bar ----

int CDisplayBox::splitButtonCount() {
    CClient* controller = CClient::existing();
    // Without a controller the full count applies. The setting is widened to 64 bits and clamped
    // before it is narrowed, so a negative value gives 0 and one that is too large gives
    // kCountCount.
    const qint64 wanted = controller ? qint64(controller->localSettings()->wndCountType)
                                     : CMonitorToolBar::kCountCount;
    return int(qBound<qint64>(0, wanted, CMonitorToolBar::kCountCount));
}
