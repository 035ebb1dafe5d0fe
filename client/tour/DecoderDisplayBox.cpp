// The decoder output box: its layout, the split and its sync, drops on the windows, the window
// menu and the stream switch of an enlarged window.

#include "client/tour/DecoderDisplayBox.h"

#include <QCheckBox>
#include <QCursor>
#include <QDropEvent>
#include <QGridLayout>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/devices/DeviceConfig.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemModelDrag.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/tour/tvwall/TVWallDrop.h"
#include "client/wall/MonitorToolBar.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/TitleBar.h"

namespace {

constexpr int kTitleHeight = 20;
constexpr int kMaxWindows = 64;
constexpr int kStartWindows = 9;
// Outputs the configuration type addresses (index 0..31).
constexpr int kMaxOutputs = 32;
// Windows whose show mode the decoder follows (window numbers 1..16).
constexpr int kSyncedWindows = 16;
constexpr char kBarStyle[] =
    "CMonitorToolBar{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 "
    "rgba(107, 107, 107, 255), stop:1 rgba(60, 60, 60, 255))}";
constexpr char kSyncStyle[] =
    "QCheckBox{background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(107, "
    "107, 107, 255), stop:1 rgba(60, 60, 60, 255)); border-top:1px solid rgb(128,128,128); "
    "border-bottom:1px solid rgb(128,128,128);}";
constexpr char kBoxStyle[] = "CDecoderDisplayBox{border:1px solid black;}";
constexpr char kSplitRefused[] =
    "Tip.The configuration failed! May the device not support this split.";

// The server calls of the box: the split commands, one at a time; an output's assignment,
// one at a time for each output of a decoder.
constexpr char kSplitCall[] = "decoder split";

CClient* client() {
    return CClient::instance();
}

CPlayWndManager* registry() {
    return CPlayWndManager::instance();
}

// The channel number that output `index` of the decoder has: outputs follow the inputs. -1 when
// the server's channel count leaves no room for the outputs.
int outputChannelNumber(const CDevice& decoder, int index) {
    const int inputs = decoder.channelCount - decoder.type5Count;
    return inputs < 0 ? -1 : index + inputs;
}

}  // namespace

CDecoderDisplayBox::CDecoderDisplayBox(QWidget* parent)
    : QFrame(parent),
      m_title(new CDialogTitle(this)),
      m_wall(new CVideoWnd(this)),
      m_splitBar(new CMonitorToolBar(this)),
      m_syncBox(new QCheckBox(uiText("Decoder.SyncWndMode"), this)) {
    setObjectName(QStringLiteral("DecoderDisplayBox"));
    setStyleSheet(QLatin1String(kBoxStyle));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 0);
    grid->setSpacing(0);
    grid->addWidget(m_title, 0, 0, 1, 2);
    grid->addWidget(m_wall, 1, 0, 1, 2);
    grid->addWidget(m_splitBar, 2, 0);
    grid->addWidget(m_syncBox, 2, 1);
    DialogFrameStyle style;
    style.titleHeight = kTitleHeight;
    setWindowFlags(style.flags);
    dressDialogTitle(m_title, QString(), style);
    m_title->setTitle(QString());
    m_splitBar->setStyleSheet(QLatin1String(kBarStyle));
    m_syncBox->setStyleSheet(QLatin1String(kSyncStyle));
    m_syncBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_wall->SetDropFilter(this);
    m_wall->InitWnd(CVideoWnd::kPlaybackWindows, kMaxWindows, true);
    m_wall->SetShowWndNum(kStartWindows, 0, false);
    m_splitBar->setFullScreenButtonVisible(false);

    connect(m_splitBar, &CMonitorToolBar::changeScreenCount, this,
            &CDecoderDisplayBox::changePageNo);
    connect(m_syncBox, &QCheckBox::clicked, this, &CDecoderDisplayBox::onSyncWndMode);
    connect(m_wall, &CVideoWnd::sig_OnRightMouseClick, this, &CDecoderDisplayBox::onRightMenu);
    connect(m_wall, &CVideoWnd::wndShowModeChanged, this, &CDecoderDisplayBox::onShowModeChanged);
    connect(client(), &CClient::videoClosed, this, &CDecoderDisplayBox::onVideoClosed);
}

CDecoderDisplayBox::~CDecoderDisplayBox() {
    // Closing the previews below reports closed videos while the box is half gone: nothing
    // reaches it or its wall from here on, and no preview outlives its window.
    if (CClient* c = CClient::existing()) {
        disconnect(c, nullptr, this, nullptr);
    }
    disconnect(m_wall, nullptr, this, nullptr);
    closeAllWindows();
}

int CDecoderDisplayBox::windowCountFor(int n) {
    if (n > 36) {
        return 64;
    }
    if (n > 25) {
        return 36;
    }
    if (n > 16) {
        return 25;
    }
    if (n > 9) {
        return 16;
    }
    if (n == 9) {
        return 9;
    }
    if (n > 4) {
        return 8;
    }
    return n > 1 ? 4 : 1;
}

bool CDecoderDisplayBox::setDecoder(const QString& id) {
    const CDevice* decoder = findDevice(id);
    if (decoder && !decoder->isDecoder()) {
        return false;
    }
    if (id != m_decoderId) {
        // Window i shows output i of the decoder named in the title: another decoder's outputs
        // must not stay on screen under the new name.
        closeAllWindows();
    }
    m_decoderId = id;
    if (!decoder) {
        return true;
    }
    changePageNo(windowCountFor(decoder->type5Count));
    m_title->setTitle(tr("%1-%2").arg(uiText("Title.Decoder"), getDeviceName(id)));
    return true;
}

// ---- Split and its sync ----

void CDecoderDisplayBox::changePageNo(int n) {
    if (n < 1 || n > kMaxWindows) {
        return;
    }
    m_splitCount = n;
    if (m_syncBox->isChecked()) {
        queueSplit({m_decoderId, n, 0, SplitUse::Layout});  // the windows follow the answer
        return;
    }
    m_wall->SetShowWndNum(n, 0, false);
}

void CDecoderDisplayBox::onSyncWndMode(bool checked) {
    if (checked) {
        queueSplit({m_decoderId, m_splitCount, 0, SplitUse::Check});
    }
}

void CDecoderDisplayBox::syncShowMode(HWND window, int mode) {
    const int number = m_wall->GetWndIndex(window) + 1;
    if (m_splits.showModeChanged(window, mode, m_syncBox->isChecked(), number <= kSyncedWindows)) {
        queueSplit(
            {m_decoderId, mode == 2 ? 1 : m_splitCount, number, SplitUse::ShowMode, window, mode});
    }
}

void CDecoderDisplayBox::queueSplit(SplitCommand command) {
    if (m_splits.push(std::move(command))) {
        startNextSplit();
    }
}

void CDecoderDisplayBox::startNextSplit() {
    if (!m_splits.next()) {
        showWorking();
        return;
    }
    const SplitCommand command = *m_splits.next();
    const auto send = [command] {
        return deviceconfig::setDecoderConfig13(command.decoderId, command.count, command.value);
    };
    const auto done = [this, command](int result) { finishSplit(command, result); };
    if (CServerCalls::run(this, kSplitCall, send, done) != CServerCalls::Start::Started) {
        // One started under a refusal's box still runs: its end sends this one.
        return;
    }
    m_splits.started();
    showWorking();
}

void CDecoderDisplayBox::finishSplit(const SplitCommand& command, int result) {
    m_splits.finished(command, result);
    if (result < 0) {
        // The box may go under the refusal's box (the page closed): nothing of it is used then.
        const QPointer<CDecoderDisplayBox> self(this);
        showPromptBox(this, QLatin1String(kSplitRefused));
        if (!self) {
            return;
        }
    } else if (command.use == SplitUse::Layout && command.decoderId == m_decoderId &&
               command.count == m_splitCount) {
        // A count asked for since has its own answer to come (or was laid out without sync).
        m_wall->SetShowWndNum(command.count, 0, false);
    }
    startNextSplit();
}

bool CDecoderDisplayBox::working() const {
    return m_splits.busy() || m_assignments.busy();
}

void CDecoderDisplayBox::showWorking() {
    if (working()) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

// ---- Drops on a window ----

HWND CDecoderDisplayBox::windowOfSurface(QObject* surface) const {
    for (QObject* o = surface; o; o = o->parent()) {
        if (auto* widget = qobject_cast<CVideoWidget*>(o)) {
            return m_wall->GetWndIndex(widget->getHWND()) >= 0 ? HWND(widget->getHWND()) : nullptr;
        }
    }
    return nullptr;
}

bool CDecoderDisplayBox::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) {
        return QFrame::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (windowOfSurface(watched)) {
                static_cast<QDropEvent*>(event)->acceptProposedAction();
                return true;
            }
            break;
        case QEvent::Drop:
            if (HWND window = windowOfSurface(watched)) {
                const QPointer<CDecoderDisplayBox> self(this);
                dropOnWindow(static_cast<QDropEvent*>(event), window);
                if (!self) {
                    // A box shown for the drop let the page close this box and its windows.
                    return true;
                }
            }
            break;
        default:
            break;
    }
    return QFrame::eventFilter(watched, event);
}

void CDecoderDisplayBox::dropOnWindow(QDropEvent* event, HWND window) {
    const QPointer<CDecoderDisplayBox> self(this);
    for (const itemdrag::Record& record : tvwalldrop::records(event->mimeData())) {
        const int type = record.nodeType();
        if (type != nodetype::SingleNodeDevice && type != nodetype::Channel &&
            type != nodetype::ChannelType1) {
            continue;
        }
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        const QString id = record.nodeId();
        const bool single = type == nodetype::SingleNodeDevice;
        const QString deviceId = single ? id : getDeviceIdOfChannel(id);
        const QString cameraId = single ? getChannelId(id, 0) : id;
        if (deviceId == m_decoderId) {
            showPromptBox(this, QStringLiteral("Tip.Can't set the decoder own channel!"));
            return;
        }
        assignCamera(window, cameraId);
        if (!self) {
            return;  // closed while a box of the assignment was up
        }
    }
}

void CDecoderDisplayBox::assignCamera(HWND window, const QString& cameraId) {
    const CDevice* decoder = findDevice(m_decoderId);
    if (!decoder) {
        return;
    }
    const int index = m_wall->GetWndIndex(window);
    if (index < 0 || index >= decoder->type5Count || index >= kMaxOutputs) {
        return;
    }
    client()->onCloseVideo(window);
    Assignment assignment;
    assignment.decoderId = m_decoderId;
    assignment.index = index;
    assignment.window = window;
    const CChannel* camera = findChannel(cameraId);
    const CDevice* device = camera ? findDevice(camera->deviceId) : nullptr;
    if (device) {
        assignment.source = singleSourceOf(*device, *camera);
    }
    if (m_assignments.waits(assignment)) {
        return;  // the output is being written: the last camera dropped on it follows
    }
    startAssignment(assignment);
}

void CDecoderDisplayBox::startAssignment(const Assignment& assignment) {
    // Read, made the camera's, written back (read again when the write goes unanswered): one
    // call, on a block of its own.
    const auto assign = [assignment] {
        AssignAnswer answer;
        auto block = std::make_unique<DecoderChannelConfig>();
        answer.read = deviceconfig::getDecoderConfig(assignment.decoderId, assignment.index,
                                                     block.get(), int(sizeof *block));
        if (answer.read < 0 || !assignment.source) {
            return answer;
        }
        makeSingleSourceConfig(block.get(), *assignment.source);
        answer.written = deviceconfig::setDecoderConfig(assignment.decoderId, assignment.index,
                                                        block.get(), int(sizeof *block));
        answer.wrote = true;
        answer.stream = block->configs[0].streamType + 1;
        return answer;
    };
    const auto done = [this, assignment](const AssignAnswer& answer) {
        finishAssignment(assignment, answer);
    };
    const QString kind = DecoderAssignments::kindOf(assignment.decoderId, assignment.index);
    m_assignments.started(assignment);
    CServerCalls::run(this, kind.toUtf8().constData(), assign, done);
    showWorking();
}

void CDecoderDisplayBox::finishAssignment(const Assignment& assignment,
                                          const AssignAnswer& answer) {
    const std::optional<Assignment> next = m_assignments.finished(assignment);
    showWorking();
    // The box may go under a box shown here (the page closed): nothing of it is used then.
    const QPointer<CDecoderDisplayBox> self(this);
    if (answer.read < 0) {
        showPromptBox(this, QStringLiteral("Tip.Failed to get the configuration!"));
    } else if (!answer.wrote) {
        // The camera is unknown: nothing was written.
    } else if (answer.written == P_CLIENT_ERR_DEVICE_TIMEOUT) {
        // Neither answered nor found on the decoder when read back: it may still take it.
        showModalBox(ModalBoxKind::Warning, uiText("System.Prompt"),
                     uiText("Tip.Decoder output outcome unknown").arg(assignment.index + 1));
    } else if (answer.written < 0) {
        showPromptBox(nullptr, QStringLiteral("Tip.Upload Failed!"), ModalBoxKind::Critical);
    } else if (!next) {
        previewLater(assignment, answer.stream);
    }
    // A camera dropped for a decoder no longer shown stays unsent: its window stands for
    // another decoder's output now.
    if (self && next && next->decoderId == m_decoderId) {
        startAssignment(*next);
    }
}

void CDecoderDisplayBox::previewLater(const Assignment& assignment, int stream) {
    // The decoder needs a moment to pull the new source before its output shows it; the GUI
    // thread goes on meanwhile. Another decoder shown, or the box hidden, by then previews
    // nothing: the window no longer stands for this output.
    QTimer::singleShot(qMax(0, m_previewDelayMs), this, [this, assignment, stream] {
        if (assignment.decoderId == m_decoderId && isVisible()) {
            previewOutput(assignment.window, assignment.index, stream);
        }
    });
}

void CDecoderDisplayBox::previewOutput(HWND window, int index, int stream) {
    const CDevice* decoder = findDevice(m_decoderId);
    const int channel = decoder ? outputChannelNumber(*decoder, index) : -1;
    if (channel < 0) {
        return;
    }
    client()->onOpenVideo(window, m_decoderId, uint(channel), stream,
                          codeOf(LiveOpenKind::Preview));
}

// ---- The window menu ----

std::unique_ptr<QMenu> CDecoderDisplayBox::windowMenu(void* window) {
    if (m_wall->GetWndIndex(window) < 0) {
        return nullptr;
    }
    const CPlayWndInfo* record = registry()->getWndInfo(HWND(window));
    auto menu = std::make_unique<QMenu>();
    const bool playing = record && record->playHandle != 0 && record->playing == 1;
    QAction* first =
        playing ? menu->addAction(uiText("Video.CloseWindow")) : menu->addAction(uiText("Preview"));
    first->setData(playing ? CloseWindow : Preview);
    menu->addSeparator();
    menu->addAction(uiText("Video.CloseAllWindows"))->setData(CloseAllWindows);
    return menu;
}

void CDecoderDisplayBox::onRightMenu(void* window) {
    std::unique_ptr<QMenu> menu = windowMenu(window);
    if (!menu) {
        return;
    }
    const QPointer<CDecoderDisplayBox> self(this);
    ++m_menuLoops;
    m_shownMenu = menu.get();
    const QAction* chosen = menu->exec(QCursor::pos());
    if (!self) {
        return;
    }
    --m_menuLoops;
    if (chosen) {
        runWindowCommand(window, chosen->data().toInt());
    }
}

void CDecoderDisplayBox::runWindowCommand(void* window, int command) {
    const int index = m_wall->GetWndIndex(window);
    if (index < 0) {
        return;
    }
    switch (command) {
        case CloseWindow:
            client()->onCloseVideo(HWND(window));
            break;
        case CloseAllWindows:
            closeAllWindows();
            break;
        case Preview: {
            const LiveStream stream =
                client()->localSettings()->useAccessory ? LiveStream::Sub : LiveStream::Main;
            previewOutput(HWND(window), index, codeOf(stream));
            break;
        }
        default:
            break;
    }
}

void CDecoderDisplayBox::closeAllWindows() {
    CClient* c = CClient::existing();
    if (!c) {
        return;
    }
    for (int i = 0; i < m_wall->GetWndCount(); ++i) {
        if (HWND window = HWND(m_wall->GetWndHandle(i))) {
            c->onCloseVideo(window);
        }
    }
}

// ---- Enlarging and restoring a window ----

void CDecoderDisplayBox::onShowModeChanged(void* window, int mode) {
    if (mode != 2 && !(mode == 0 && window)) {
        return;
    }
    const HWND hwnd = HWND(window);
    switchStreams(hwnd, mode);
    syncShowMode(hwnd, mode);
}

void CDecoderDisplayBox::switchStreams(HWND window, int mode) {
    streamswitch::onShowModeChanged(window, mode, {codeOf(LiveOpenKind::Preview)}, m_saved);
}

// ---- Closed videos and visibility ----

void CDecoderDisplayBox::onVideoClosed(QString, HWND window) {
    m_wall->UpdateWnd(window);
}

void CDecoderDisplayBox::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // A window menu of the hidden box has nothing left to act on.
    if (m_shownMenu) {
        m_shownMenu->close();
    }
    closeAllWindows();
}

void CDecoderDisplayBox::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
}
