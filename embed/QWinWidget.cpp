// The embedding window: the client inside a host's X11 window, its focus hand-over and shield.

#include "embed/QWinWidget.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QWindow>

#include "client/controller/Client.h"
#include "client/foundation/AppFolders.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/FoundationResources.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/Skin.h"
#include "client/foundation/Trace.h"
#include "client/foundation/widgets/FoundationWidgets.h"
#include "client/map/MapDisplayBox.h"
#include "client/shell/LoginDlg.h"
#include "client/shell/MainWindow.h"
#include "client/wall/WallSideBar.h"
#include "client/wall/WallText.h"
#include "embed/X11Host.h"

QString* QWinWidget::m_path = nullptr;
bool QWinWidget::m_bInit = false;
QList<QWinWidget*>* QWinWidget::s_windows = nullptr;

namespace {

// The folder of the library file, by the path it was loaded by (a link stays a link).
QString libraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ShowDialog), &info) == 0 || info.dli_fname == nullptr) {
        return QString();
    }
    return normalizedFolder(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath());
}

// A control that Tab can reach.
bool isTabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
           widget->isVisibleTo(widget->window());
}

}  // namespace

QWinWidget::QWinWidget(HWND parentWin, QObject* parent, Qt::WindowFlags f)
    : QWidget(nullptr, f), m_hostWindow(parentWin) {
    setEmbeddedBuild(true);
    if (!s_windows) {
        s_windows = new QList<QWinWidget*>;
    }
    // The first window starts the controller; the others share it.
    const bool firstWindow = s_windows->isEmpty();
    s_windows->append(this);
    if (parent) {
        QObject::setParent(parent);
    }
    init();
    if (!m_bInit) {
        initOnce();
    } else {
        CInitLanguage::instance()->init(QString(), resourceFolderBeside(*m_path));
    }
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWinWidget{background:rgb(66,66,66)}"));
    qApp->installEventFilter(this);
    if (firstWindow) {
        CClient::instance()->init();
    }
    m_loginDlg = new CLoginDlg(this);
    connect(m_loginDlg, &CLoginDlg::logined, this, &QWinWidget::onLogined);
    m_loginDlg->show();
    m_bInit = true;
}

QWinWidget::~QWinWidget() {
    s_windows->removeOne(this);
    // A host may destroy its window (and so this one) before it lets this widget go.
    x11host::standInForGone(windowHandle());
    qApp->removeEventFilter(this);
    closeOwnWindows();
    const bool showedSession = !m_mainWindow.isNull();
    delete m_loginDlg.data();
    delete m_mainWindow.data();
    if (s_windows->isEmpty()) {
        releaseShared();
    } else if (showedSession && !sessionShownElsewhere()) {
        // No window shows the session any more: the platform hears its log-out, and the
        // windows left (at their login dialogs) get a fresh controller to log in with.
        releaseShared();
        CClient::instance()->init();
    }
    x11host::removeShield(m_shield);
    // The native window goes before the host's stand-in, which would otherwise take it along.
    destroy();
    delete m_host;
    delete m_hostTopLevelWindow;
}

// The controller, the map's video box, the side bar and the wall's text store are the process's
// and outlive the pages that made them: they go with the session, so that nothing of an
// interface stays in them for the next one. The box goes while the controller still stands (its
// windows tell the window registry). Releasing the controller stops the SDK, which logs out.
void QWinWidget::releaseShared() {
    CMapDisplayBox::release();
    CClient::release();
    releaseWallSideBar();
    releaseWndText();
}

// Whether another embedding window shows the shared session (it has logged in).
bool QWinWidget::sessionShownElsewhere() const {
    for (const QWinWidget* window : *s_windows) {
        if (window != this && window->m_mainWindow) {
            return true;
        }
    }
    return false;
}

// The preparation that holds for the whole process: resources and the plugin folder beside the
// library file, the foundation's widgets, the language and the skin's style sheet.
void QWinWidget::initOnce() {
    m_path = new QString(libraryFolder());
    QCoreApplication::addLibraryPath(*m_path + QStringLiteral("/plugins"));
    initFoundationResources();
    CInitLanguage::instance()->init(QString(), resourceFolderBeside(*m_path));
    startFoundationWidgets();
    // A box opened without a parent is this interface's (a Qt host's own boxes do not come
    // through here): it opens over the interface shown now, so that it stays in front of the
    // host's top level and the host is shielded while it shows, never over a window of a Qt
    // host's own.
    const ModalBoxPresenter presenter = setModalBoxPresenter({});
    setModalBoxPresenter([presenter](const ModalBoxRequest& request) {
        ModalBoxRequest overInterface = request;
        if (!overInterface.parent && !s_windows->isEmpty()) {
            overInterface.parent = s_windows->last()->boxParent();
        }
        return presenter(overInterface);
    });
    qApp->setStyleSheet(skinStyleSheet());
}

// The window a box without a parent opens over: the main window, else the login dialog, else
// this widget.
QWidget* QWinWidget::boxParent() {
    if (m_mainWindow && m_mainWindow->isVisible()) {
        return m_mainWindow;
    }
    if (m_loginDlg && m_loginDlg->isVisible()) {
        return m_loginDlg;
    }
    return this;
}

void QWinWidget::init() {
    if (!m_hostWindow) {
        return;
    }
    QWindow* host = QWindow::fromWinId(reinterpret_cast<WId>(m_hostWindow));
    if (!host) {
        return;
    }
    winId();  // the native window exists from here on
    // The host may destroy its window, and this one with it, before it lets this widget go.
    x11host::watchDestroyedWindows();
    x11host::watchForGone(windowHandle());
    windowHandle()->setParent(host);
    delete m_host;  // a former host's; it no longer holds the native window
    m_host = host;
    move(0, 0);
    QEvent embedding(QEvent::EmbeddingControl);
    QCoreApplication::sendEvent(this, &embedding);
}

void QWinWidget::setParentWindow(HWND parentWin) {
    if (!parentWin || parentWin == m_hostWindow) {
        return;
    }
    // Nothing of the former host stays: its shield, its top level, the focus noted in it.
    x11host::removeShield(m_shield);
    m_shield = 0;
    m_savedFocus = 0;
    m_focusWithHost = false;
    m_hostWindow = parentWin;
    delete m_hostTopLevelWindow;
    m_hostTopLevelWindow = nullptr;
    m_hostTopLevel = 0;
    init();
    // The windows of this interface shown now stay in front of the new host, and a modal one
    // shields it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && isOwnWindow(window)) {
            keepInFrontOfHost(window);
        }
    }
    if (!m_modalShown.isEmpty()) {
        m_shield = x11host::addShield(reinterpret_cast<WId>(m_hostWindow));
    }
}

void QWinWidget::show() {
    saveFocus();
    QWidget::show();
}

void QWinWidget::showCentered() {
    center();
    show();
}

void QWinWidget::center() {
    for (const QObject* child : children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && !widget->isWindow()) {
            qCWarning(lcClient)
                << "QWinWidget::center: Call this function only for QWinWidgets with toplevel "
                   "children";
            break;
        }
    }
    const QSize host = x11host::windowSize(reinterpret_cast<WId>(m_hostWindow));
    setGeometry(host.width() / 2, host.height() / 2, 0, 0);
}

void QWinWidget::onLogined() {
    if (!m_mainWindow) {
        m_mainWindow = new CMainWindow(this);
        // The live layout is the host window's: another host window keeps its own.
        m_mainWindow->setPreviewName(QString::number(reinterpret_cast<quintptr>(m_hostWindow), 16));
    }
    // The controller of this session: a former one went with its session.
    connect(CClient::instance(), &CClient::restartRequested, this, &QWinWidget::restartRequested,
            Qt::UniqueConnection);
    setMainGeometry();
    m_mainWindow->show();
    if (m_loginDlg) {
        m_loginDlg->hide();
    }
}

void QWinWidget::setMainGeometry() {
    if (!m_mainWindow) {
        return;
    }
    const int width = this->width();
    const int height = this->height();
    const int fittedHeight = width * 5 / 7;
    const int fittedWidth = height * 7 / 5;
    if (height > fittedHeight) {
        m_mainWindow->setGeometry(0, (height - fittedHeight) / 2, width, fittedHeight);
    } else if (width > fittedWidth) {
        m_mainWindow->setGeometry((width - fittedWidth) / 2, 0, fittedWidth, height);
    } else {
        m_mainWindow->setGeometry(0, 0, width, height);
    }
}

void QWinWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setMainGeometry();
    if (m_loginDlg) {
        // The dialog is a window of its own: its place is in screen coordinates.
        const QPoint centre((width() - m_loginDlg->width()) / 2,
                            (height() - m_loginDlg->height()) / 2);
        m_loginDlg->move(mapToGlobal(centre));
        qCDebug(lcClient) << "login dialog at" << m_loginDlg->pos();
    }
}

WId QWinWidget::hostTopLevel() {
    if (m_hostTopLevel == 0 && m_hostWindow) {
        m_hostTopLevel = x11host::topLevelOf(reinterpret_cast<WId>(m_hostWindow));
    }
    return m_hostTopLevel;
}

void QWinWidget::saveFocus() {
    if (m_savedFocus == 0) {
        m_savedFocus = x11host::focusedWindow();
        if (m_savedFocus == 0) {
            m_savedFocus = reinterpret_cast<WId>(m_hostWindow);
        }
    }
}

// The saved focus may have been another program's window, or be gone by now: the focus goes
// back to it only while it is still a window of the host's, else to the host window.
void QWinWidget::resetFocus() {
    const WId host = reinterpret_cast<WId>(m_hostWindow);
    if (host == 0) {
        return;
    }
    const WId top = hostTopLevel();
    const bool hostsOwn =
        m_savedFocus != 0 && x11host::isWithin(m_savedFocus, top != 0 ? top : host);
    x11host::giveFocus(hostsOwn ? m_savedFocus : host);
    m_focusWithHost = true;
}

void QWinWidget::giveFocusToHost() {
    x11host::giveFocus(reinterpret_cast<WId>(m_hostWindow));
    m_focusWithHost = true;
}

// The X focus left the embedding window or a window of this interface: where it is now tells
// whether a focus-in that follows comes from outside. No focus window (the focus reverts while a
// window of this interface unmaps) is a move inside the interface.
void QWinWidget::noteFocusLeft() {
    const WId focus = x11host::focusedWindow();
    m_focusWithHost = focus != 0 && !isOwnNativeWindow(focus);
}

// Whether the X window is the embedding window, one of this interface's own top-level windows,
// or inside one of them.
bool QWinWidget::isOwnNativeWindow(WId window) {
    if (x11host::isWithin(window, winId())) {
        return true;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->testAttribute(Qt::WA_WState_Created) && isOwnWindow(w) &&
            x11host::isWithin(window, w->winId())) {
            return true;
        }
    }
    return false;
}

bool QWinWidget::isOwnWindow(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == this) {
            return true;
        }
    }
    return false;
}

// Only this interface's windows close: a host that is a Qt program keeps its own.
void QWinWidget::closeOwnWindows() {
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && isOwnWindow(window)) {
            windows.append(window);
        }
    }
    for (const QPointer<QWidget>& window : windows) {
        if (window) {
            window->close();
        }
    }
}

// A window of this interface shows or hides: it stays in front of the host's top level, and
// while a modal one shows, the host takes no input.
void QWinWidget::watchModalWindow(QWidget* window, QEvent::Type type) {
    if (type == QEvent::Show) {
        keepInFrontOfHost(window);
        if (window->isModal()) {
            setModalShown(window, true);
        }
    } else if (type == QEvent::Hide) {
        setModalShown(window, false);
    }
}

// The window is transient for the host's top level: it stays in front of it.
void QWinWidget::keepInFrontOfHost(QWidget* window) {
    if (hostTopLevel() != 0 && window->windowHandle()) {
        if (!m_hostTopLevelWindow) {
            m_hostTopLevelWindow = QWindow::fromWinId(m_hostTopLevel);
        }
        window->windowHandle()->setTransientParent(m_hostTopLevelWindow);
    }
}

// The shield stands while at least one modal window is shown. The windows are only compared,
// never followed: a child that is being deleted is no widget any more when it leaves.
void QWinWidget::setModalShown(const QObject* window, bool shown) {
    const bool shielded = !m_modalShown.isEmpty();
    if (shown) {
        m_modalShown.insert(window);
    } else {
        m_modalShown.remove(window);
    }
    if (!shielded && !m_modalShown.isEmpty() && m_hostWindow) {
        m_shield = x11host::addShield(reinterpret_cast<WId>(m_hostWindow));
    } else if (shielded && m_modalShown.isEmpty()) {
        x11host::removeShield(m_shield);
        m_shield = 0;
    }
}

// The interface closes (its main window's close button): its own windows close with it; the
// host's windows and its application stay.
void QWinWidget::closeEvent(QCloseEvent* event) {
    closeOwnWindows();
    if (wallSideBarExists()) {
        if (QWidget* bar = wallSideBar()->widget()) {
            bar->hide();
        }
    }
    QWidget::closeEvent(event);
}

bool QWinWidget::event(QEvent* event) {
    // A drawing about to be sent to the X server: where the host destroyed its window and the
    // loop has not read it yet (a host loop that is not GLib's, a drawing within the host's own
    // call), it goes to the stand-in.
    if (event->type() == QEvent::UpdateRequest && m_hostWindow) {
        x11host::standInForHeardGone();
    }
    return QWidget::event(event);
}

void QWinWidget::childEvent(QChildEvent* event) {
    // A modal child that goes away while shown gives the host its input back. A child being
    // deleted is only a QObject by now: it is not asked anything.
    if (event->removed()) {
        setModalShown(event->child(), false);
    }
    QWidget::childEvent(event);
}

// A click into the interface takes the keyboard, as in a child window of the host's own; the
// control clicked keeps the focus.
void QWinWidget::takeKeysOnClick() {
    if (m_hostWindow && x11host::focusedWindow() != winId()) {
        m_focusWithHost = false;
        x11host::giveFocus(winId());
    }
}

bool QWinWidget::eventFilter(QObject* object, QEvent* event) {
    const QEvent::Type type = event->type();
    // Qt reads the pointer through the input extension where the X server has it: the press
    // comes here, not as a core event to nativeEvent().
    if (type == QEvent::MouseButtonPress && object->isWidgetType() &&
        static_cast<QWidget*>(object)->window() == this) {
        takeKeysOnClick();
    }
    if ((type != QEvent::Show && type != QEvent::Hide && type != QEvent::Close &&
         type != QEvent::WindowDeactivate) ||
        !object->isWidgetType() || object == this) {
        return QWidget::eventFilter(object, event);
    }
    auto* widget = static_cast<QWidget*>(object);
    if (widget->isWindow() && isOwnWindow(widget)) {
        watchModalWindow(widget, type);
        if (type == QEvent::Show) {
            m_focusWithHost = false;  // the window shown takes the focus
        } else if (type == QEvent::WindowDeactivate && m_hostWindow) {
            noteFocusLeft();
        }
    }
    if (widget->parent() != this) {
        return QWidget::eventFilter(object, event);
    }
    switch (type) {
        case QEvent::Show:
            if (widget->isWindow()) {
                saveFocus();
                hide();
            }
            break;
        case QEvent::Hide:
            resetFocus();
            if (widget->testAttribute(Qt::WA_DeleteOnClose) && widget->isWindow()) {
                deleteLater();
            }
            break;
        case QEvent::Close:
            giveFocusToHost();
            if (widget->testAttribute(Qt::WA_DeleteOnClose)) {
                deleteLater();
            }
            break;
        default:  // WindowDeactivate
            if (widget->isModal() && !widget->isVisible()) {
                x11host::raise(hostTopLevel());
            }
            break;
    }
    return QWidget::eventFilter(object, event);
}

void QWinWidget::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
        return;
    }
    // Tab from the host lands on the first control, Shift+Tab on the last.
    const bool forward = reason == Qt::TabFocusReason;
    QWidget* candidate = forward ? nextInFocusChain() : previousInFocusChain();
    while (candidate != this && !isTabStop(candidate)) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    }
    if (candidate == this) {
        return;
    }
    candidate->setFocus(reason);
    candidate->setAttribute(Qt::WA_KeyboardFocusChange);
    candidate->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

// Tab past the last control, or Shift+Tab before the first, gives the focus back to the host:
// the walk from the focus meets this window before another control.
bool QWinWidget::focusNextPrevChild(bool next) {
    QWidget* current = focusWidget();
    if (!current || current->isWindow()) {
        if (next && current) {
            return QWidget::focusNextPrevChild(true);
        }
        giveFocusToHost();
        return true;
    }
    for (QWidget* w = next ? current->nextInFocusChain() : current->previousInFocusChain();
         w != current; w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w->isWindow()) {
            giveFocusToHost();
            return true;
        }
        if (isTabStop(w)) {
            return QWidget::focusNextPrevChild(next);
        }
    }
    return QWidget::focusNextPrevChild(next);
}

bool QWinWidget::nativeEvent(const QByteArray& eventType, void* message, long* result) {
    if (m_hostWindow && eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_FOCUS_IN) {
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            // The host handed the focus over: not a move among this window's own children, nor
            // one the interface made itself.
            if (focus->event == winId() && focus->mode == XCB_NOTIFY_MODE_NORMAL &&
                focus->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
                focus->detail < XCB_NOTIFY_DETAIL_POINTER) {
                if (m_focusWithHost) {
                    const bool shift =
                        QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
                    QFocusEvent in(QEvent::FocusIn,
                                   shift ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                    QCoreApplication::sendEvent(this, &in);
                }
                m_focusWithHost = false;
            }
        } else if (kind == XCB_FOCUS_OUT) {
            const auto* focus = reinterpret_cast<const xcb_focus_out_event_t*>(event);
            // Not a move into a child, nor one the pointer's window is told of.
            if (focus->event == winId() && focus->mode == XCB_NOTIFY_MODE_NORMAL &&
                focus->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
                focus->detail < XCB_NOTIFY_DETAIL_POINTER) {
                noteFocusLeft();
            }
        } else if (kind == XCB_BUTTON_PRESS) {
            takeKeysOnClick();
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}
