// The main window: top bar and pages, tab switching, dialogs, multi-screen mode, keys and close.

#include "client/shell/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMoveEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/alarm/AlarmLinkVideoDlg.h"
#include "client/alarm/AlarmSoundPlayer.h"
#include "client/alarm/EmailConfigDlg.h"
#include "client/controller/Client.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/Playback.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/Notice.h"
#include "client/foundation/ObjectRegistry.h"
#include "client/foundation/Skin.h"
#include "client/foundation/Trace.h"
#include "client/live/DisplayBox.h"
#include "client/live/MonitorPanel.h"
#include "client/live/PreviewLayout.h"
#include "client/map/MapDisplayBox.h"
#include "client/playback/page/PlayBackPanel.h"
#include "client/services/alarm/AlarmManager.h"
#include "client/shell/MainTabBar.h"
#include "client/shell/MainTitleBar.h"
#include "client/shell/PageStack.h"
#include "client/shell/pages/ContralPanel.h"
#include "client/shell/pages/ModifyPWDlg.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/FloatingFrame.h"

namespace {
const char kLogoIcon[] = ":/release/skin/Rovana/icon/logo.png";
const char kPasswordIcon[] = ":/release/skin/Rovana/icon/pwd.png";
const char kMailIcon[] = ":/release/skin/Rovana/icon/mail.png";
const char kToolButtonSheet[] = "QToolButton{background:transparent;border:0px;}";
const char kLinkStateSheet[] =
    "QLabel{background:#3a1f1a;color:#ff6a4d;font-weight:bold;padding:3px 8px;}";
const QSize kInitialSize(990, 700);

QToolButton* toolButton(QWidget* parent, const char* textKey, const char* icon) {
    auto* button = new QToolButton(parent);
    button->setText(uiText(textKey));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setStyleSheet(QLatin1String(kToolButtonSheet));
    return button;
}
}  // namespace

CMainWindow::CMainWindow(QWidget* parent) : QFrame(parent) {
    registerObject(QStringLiteral("MainWindow"), this);
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_multiScreen = false;

    m_titleBar = new CMainTitleBar(this);
    m_titleBar->setObjectName(QStringLiteral("DlgTitleBar"));
    m_titleBar->setFixedHeight(25);
    m_titleBar->setTitleColor(skinTitleColor());

    const QPixmap logo{QString::fromLatin1(kLogoIcon)};
    if (!logo.isNull()) {
        m_logo = new CMainLogo(this);
        m_logo->setPixmap(logo);
    }

    m_tabBar = new CMainTabBar(this);
    const bool embedded = isEmbeddedBuild();
    for (const char* key :
         {"ViewCtrl.RealPlay", "ViewCtrl.Playback", "ViewCtrl.EMap", "ViewCtrl.ControlPanel"}) {
        if (!(embedded && qstrcmp(key, "ViewCtrl.EMap") == 0)) {
            m_tabBar->addTab(uiText(key), false, -1);
        }
    }
    registerObject(QStringLiteral("MainTabBar"), m_tabBar);

    buildPages();

    m_pwdButton = toolButton(this, "Tool.Modify Password", kPasswordIcon);
    m_pwdButton->setObjectName(QStringLiteral("ModifyPasswordButton"));
    m_emailButton = toolButton(this, "Tool.Email Config", kMailIcon);
    m_emailButton->setObjectName(QStringLiteral("EmailConfigButton"));
    m_linkState = new QLabel(this);
    m_linkState->setObjectName(QStringLiteral("CmsLinkState"));
    m_linkState->setWordWrap(true);  // never cut, never widening the window
    m_linkState->setStyleSheet(QLatin1String(kLinkStateSheet));
    m_linkState->hide();
    buildTopBar();

    resize(kInitialSize);
    m_chosenWidth = kInitialSize.width();
    // Inside the embedding window the window stays where its parent puts it.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && !embedded && !parent) {
        move(centredPosition(screen->availableGeometry(), size()));
    }
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(uiText("Top.Client"));
    if (!parent) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint);
    }
    // Embedded, the window can be neither minimised nor dragged out of its host.
    if (embedded) {
        m_titleBar->setLocked(true);
    }
    connectAll();
}

// The page stack with the monitor page and the control panel, the playback page beside it (a
// window of its own); the live page shows first. The playback page and the alarm video window
// are made first: the live page's device tree waits for the organisation that the login has
// printed ahead on a thread of its own, which goes on meanwhile.
void CMainWindow::buildPages() {
    m_pageFrame = new QFrame;
    m_pageFrame->setObjectName(QStringLiteral("MainPageFrame"));
    m_pageStack = new CPageStack(m_pageFrame);
    m_playBackPanel = new CPlayBackPanel(this);
    m_alarmVideoDlg = new CAlarmLinkVideoDlg(this);
    m_monitorPanel = new CMonitorPanel(this);
    m_pageStack->addWidget(m_monitorPanel);
    qCDebug(lcClient) << "Monitor end";
    m_contralPanel = createControlPanel();
    m_pageStack->addWidget(m_contralPanel);
    m_tabBar->setCurrentIndex(RealPlayTab);
    m_pageStack->setCurrentIndex(0);
    m_currentTab = RealPlayTab;
}

// After T in multi-screen mode the top bar is a top-level of its own; it goes with the window
// even when the window closes before Esc brings the bar back.
CMainWindow::~CMainWindow() {
    // Embedded, there is no program end to save the layout at: the window saves it as it goes.
    if (isEmbeddedBuild()) {
        SavePreview(false);
    }
    if (m_topBar && m_topBar->parentWidget() != this) {
        delete m_topBar;
    }
}

QPoint CMainWindow::centredPosition(const QRect& available, const QSize& size) {
    const int x = available.left() + (available.width() - size.width()) / 2;
    const int y = available.top() + (available.height() - size.height()) / 2;
    return QPoint(qMax(x, available.left()), qMax(y, available.top()));
}

QWidget* CMainWindow::createControlPanel() {
    return new CContralPanel(this, this);
}

void CMainWindow::buildTopBar() {
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(m_emailButton);
    buttonRow->addWidget(m_pwdButton);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_titleBar);
    column->addLayout(buttonRow);

    m_topBar = new CFloatingFrame(this, 0, QSize(0, 0));
    m_topBar->setObjectName(QStringLiteral("MainTopBar"));
    m_topBar->setWindowFlags(Qt::FramelessWindowHint);
    auto* row = new QHBoxLayout(m_topBar);
    row->setContentsMargins(0, 0, 0, 0);
    if (m_logo) {
        row->addWidget(m_logo);
    }
    row->addWidget(m_tabBar);
    row->addLayout(column);
    m_mainLayout->addWidget(m_topBar);
    m_mainLayout->addWidget(m_linkState);  // a line of its own over the pages, as wide as they
    m_mainLayout->addWidget(m_pageFrame);
}

void CMainWindow::connectAll() {
    // The window narrows again when a wide page gives way to another (connected once the
    // window's rows exist).
    connect(m_pageStack, &QStackedLayout::currentChanged, this, [this] {
        m_pageStack->invalidate();
        m_pageFrame->updateGeometry();
        fitWidthToPage();
    });
    connect(m_tabBar, &CMainTabBar::tabChanged, this, &CMainWindow::switchPanel);
    connect(m_pwdButton, &QToolButton::clicked, this, &CMainWindow::onModifyPw);
    connect(m_emailButton, &QToolButton::clicked, this, &CMainWindow::onEmailConfig);
    connect(m_monitorPanel, &CMonitorPanel::sig_KeyPressEvent, this,
            &CMainWindow::slot_KeyPressEvent);
    if (!isEmbeddedBuild()) {
        connect(m_monitorPanel, &CMonitorPanel::mapMode, this, &CMainWindow::onMapMode);
    }
    connect(qApp, &QCoreApplication::aboutToQuit, this, qOverload<>(&CMainWindow::SavePreview));
    if (CClient* client = CClient::existing()) {
        connect(client, &CClient::savePreview, this, qOverload<bool>(&CMainWindow::SavePreview));
        connect(client, &CClient::restorePreview, this,
                qOverload<bool>(&CMainWindow::restorePreview));
        connect(client, &CClient::cmsServerStatus, this, &CMainWindow::onCmsServerStatus);
    }
    if (auto* alarms = CClient::alarms()) {
        connect(alarms, &CAlarmManager::alarmLog, this, &CMainWindow::onAlarm);
    }
    installAlarmSoundPlayer();
    connect(m_titleBar, &CMainTitleBar::sig_convert, this, &CMainWindow::slot_convert);
    connect(m_topBar, &CFloatingFrame::sig_KeyPressEvent, this, &CMainWindow::slot_KeyPressEvent);
}

int CMainWindow::addPanel(const QString& title, QWidget* page) {
    if (!page || title.isEmpty()) {
        return -1;
    }
    const int id = m_tabBar->addTab(title, true, -1);
    m_pageStack->addWidget(page);
    return id;
}

void CMainWindow::setCurrentPanel(QWidget* page) {
    if (!page) {
        return;
    }
    const int index = m_pageStack->indexOf(page);
    if (index < 0) {
        return;
    }
    m_pageStack->setCurrentIndex(index);
    m_tabBar->setCurrentIndex(index + tabToStackOffset());
    m_currentTab = index + tabToStackOffset();
}

int CMainWindow::tabToStackOffset() {
    return controlPanelTabId() - 1;
}

void CMainWindow::onMapMode() {
    if (isEmbeddedBuild()) {
        return;
    }
    m_tabBar->setCurrentIndex(EMapTab);
    switchPanel(EMapTab);
}

void CMainWindow::switchPanel(int id) {
    // A click on a tab or a closed tab (which selects the control panel): what the page or its
    // mode shown before forced may be given back now.
    fitWidthToPage();
    if (id == m_currentTab) {
        return;
    }
    if (id == RealPlayTab) {
        m_pageStack->setCurrentIndex(0);
        m_monitorPanel->setupLayouts(CMonitorPanel::VideoMode);
        m_currentTab = RealPlayTab;
    } else if (id == PlaybackTab) {
        showPlaybackPage();
    } else if (id == EMapTab && !isEmbeddedBuild()) {
        m_pageStack->setCurrentIndex(0);
        m_monitorPanel->setupLayouts(CMonitorPanel::MapMode);
        m_currentTab = EMapTab;
    } else if (id == controlPanelTabId()) {
        if (!m_contralPanel) {
            m_contralPanel = createControlPanel();
            m_pageStack->addWidget(m_contralPanel);
        }
        m_pageStack->setCurrentIndex(1);
        m_currentTab = id;
    } else {
        m_pageStack->setCurrentIndex(id - tabToStackOffset());
        m_currentTab = id;
    }
}

// The playback page is a window of its own over the main window's area; the playback tab never
// stays selected. A main window inside a host takes its screen place from its parent.
void CMainWindow::showPlaybackPage() {
    if (!m_playBackPanel) {
        m_playBackPanel = new CPlayBackPanel(this);
    }
    m_tabBar->setCurrentIndex(m_currentTab);
    QRect area = geometry();
    if (QWidget* host = parentWidget()) {
        area.moveTopLeft(host->mapToGlobal(pos()));
    }
    m_playBackPanel->setGeometry(area);
    m_playBackPanel->show();
    // In front and with the focus: the live page's side bar gives way to it.
    m_playBackPanel->raise();
    m_playBackPanel->activateWindow();
}

void CMainWindow::showNormaled() {
    // In the multi-screen mode the undocked wall stands for the program: it comes to the front,
    // and the hidden main window (whose top bar went with the mode) stays hidden.
    if (m_multiScreen) {
        CVideoWnd* wall = m_monitorPanel->displayBox()->wall();
        wall->setWindowState(wall->windowState() & ~Qt::WindowMinimized);
        wall->show();
        wall->raise();
        wall->activateWindow();
        return;
    }
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
}

// The change-password dialog joins with the control panel.
void CMainWindow::onModifyPw() {
    CModifyPWDlg dialog(nullptr);
    dialog.exec();
}

void CMainWindow::onEmailConfig() {
    CEmailConfigDlg dialog(nullptr);
    dialog.exec();
}

// The controller's save (reLogin set) comes as the link goes down, before it closes the windows.
// While the link is down the wall holds only what the loss left of it, so a save on the way out
// then keeps the layout saved at the loss. The restore's argument forces the saved channels to
// reopen.
// A layout that cannot be written on the way out is told before the program goes; at a CMS loss
// no box may stop the closing of the windows, and the log says it.
void CMainWindow::SavePreview(bool reLogin) {
    const CClient* client = CClient::existing();
    if (!reLogin && client && client->cmsLink() != CClient::CmsLink::Up) {
        return;
    }
    const CPreviewLayout layout(previewWalls(), previewPath());
    if (layout.save() || !layout.hasLiveWall()) {
        return;
    }
    if (reLogin) {
        qCWarning(lcClient) << "the window layout could not be saved to" << layout.path();
    } else {
        showPromptBox(nullptr, QStringLiteral("Tip.Layout not saved"));
    }
}

void CMainWindow::restorePreview(bool reLogin) {
    CPreviewLayout(previewWalls(), previewPath()).restore(reLogin);
}

// Embedded, the name is taken once (at the first save or show): the embedding window keeps it.
QString CMainWindow::previewPath() {
    if (!isEmbeddedBuild()) {
        return CPreviewLayout::defaultPath();
    }
    if (m_previewName.isEmpty()) {
        m_previewName = QString::number(window()->winId(), 16);
    }
    return CPreviewLayout::pathFor(m_previewName);
}

// The live page's box as it is now (the page may have been made again since the last call) and
// the map's video box where one exists.
PreviewWalls CMainWindow::previewWalls() const {
    PreviewWalls walls;
    walls.display = m_monitorPanel ? m_monitorPanel->displayBox() : nullptr;
    CMapDisplayBox* box = CMapDisplayBox::existing();
    walls.map = box ? box->wall() : nullptr;
    walls.ownWindowsOnly = isEmbeddedBuild();
    return walls;
}

void CMainWindow::onCmsServerStatus(int) {
    const CClient* client = CClient::existing();
    const CClient::CmsLink link = client ? client->cmsLink() : CClient::CmsLink::Up;
    const QString text = link == CClient::CmsLink::Up     ? uiText("Tip.ReLogin successfully")
                         : link == CClient::CmsLink::Lost ? uiText("Tip.CMS disconnected")
                                                          : uiText("Tip.ReLogin refused");
    m_linkState->setText(link == CClient::CmsLink::Up ? QString() : text);
    m_linkState->setVisible(link != CClient::CmsLink::Up);
    setWindowTitle(link == CClient::CmsLink::Up ? uiText("Top.Client") : programWindowTitle(text));
    // One notice per change of the link: the re-login retries refused after the first say
    // nothing new.
    if (text != m_noticedLinkText) {
        m_noticedLinkText = text;
        showNotice(text);
    }
}

void CMainWindow::slot_convert() {
    const bool changed = m_multiScreen ? exitMultiScreen() : enterMultiScreen();
    if (changed) {
        m_multiScreen = !m_multiScreen;
    }
}

bool CMainWindow::enterMultiScreen() {
    // The refused splits are those of page 0, whatever the other pages hold.
    const int windows = m_monitorPanel->mainPageWndCount();
    if (windows == 9 || windows == 25) {
        showNotice(uiText("current window mode can't change to multi screen"));
        return false;
    }
    hide();
    m_mainLayout->removeWidget(m_topBar);
    setControlsEnabled(false);
    m_monitorPanel->undockForMultiScreen();
    return true;
}

bool CMainWindow::exitMultiScreen() {
    show();
    m_topBar->setMinimumHeight(80);
    m_topBar->setFloating(false);
    m_topBar->setParent(this);
    m_topBar->setWindowFlags(Qt::FramelessWindowHint);
    m_mainLayout->insertWidget(0, m_topBar);  // above the link's line and the pages again
    m_topBar->show();
    setControlsEnabled(true);
    m_monitorPanel->dockAfterMultiScreen();
    return true;
}

void CMainWindow::setControlsEnabled(bool on) {
    m_tabBar->setEnabled(on);
    m_emailButton->setEnabled(on);
    m_pwdButton->setEnabled(on);
    m_titleBar->setMinButtonEnabled(on);
    m_titleBar->setMaxButtonEnabled(on);
}

void CMainWindow::toggleFloatingTopBar() {
    m_topBar->setParent(nullptr);
    m_topBar->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int width = screens.isEmpty() ? 0 : screens.first()->availableGeometry().width();
    m_topBar->move((width - m_topBar->width()) / 2, 0);
    m_topBar->show();
}

void CMainWindow::slot_KeyPressEvent(int key) {
    if (!m_multiScreen) {
        return;
    }
    switch (key) {
        case Qt::Key_C:
            m_monitorPanel->displayBox()->toggleFloatingToolBar();
            break;
        case Qt::Key_D:
            m_monitorPanel->toggleFloatingDeviceTree();
            break;
        case Qt::Key_T:
            toggleFloatingTopBar();
            break;
        case Qt::Key_Escape:
            slot_convert();
            break;
        default:
            break;
    }
}

void CMainWindow::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    emit wndMoved(event->pos());
}

// Embedded, every showing brings the saved live layout back (the desktop program restores it
// once after start).
void CMainWindow::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (isEmbeddedBuild()) {
        restorePreview(false);
    }
}

// A width above the layout's least is the person's (or the first) choice; a width at that least
// and above the choice is what a wide page forced. The tab row never forces one: it scrolls.
void CMainWindow::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const int least = layout() ? layout()->minimumSize().width() : 0;
    const int width = event->size().width();
    if (width > least || width < m_chosenWidth) {
        m_chosenWidth = width;
    }
}

void CMainWindow::fitWidthToPage() {
    if (m_titleBar->isMaximized() || isMaximized() || isFullScreen() || !layout()) {
        return;
    }
    for (QWidget* row : {static_cast<QWidget*>(m_tabBar), static_cast<QWidget*>(m_topBar)}) {
        if (row->layout()) {
            row->layout()->invalidate();
        }
        row->updateGeometry();
    }
    layout()->invalidate();
    layout()->activate();
    const int wanted = qMax(m_chosenWidth, minimumSizeHint().width());
    if (width() > wanted) {
        resize(wanted, height());
    }
}

// The window manager's maximise (its menu, a double click on a frame, a key) reaches the title
// bar's own maximise, as the window has no system frame of its own.
void CMainWindow::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMaximized)) {
        return;
    }
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    m_titleBar->onMaxNormal(false);
    show();
}

// Downloads that wait or run end with the program: the operator is asked first. True when there
// are none, or the operator chose to quit.
bool CMainWindow::quitDropsNoDownloads() {
    const CClient* client = CClient::existing();
    return client == nullptr || client->playback()->downloads()->quitDropsNoDownloads(this);
}

// Closing the main window ends the program, whether through the title bar (which closes every
// window) or through the window manager (which closes this one only): the other top-level
// windows (the playback page, the wall's side bar and its panels) close with it, and the loop
// ends with 0 even when one of them stays up; the layout is saved on the way out (aboutToQuit).
// Embedded, the loop is the host's: the embedding window that holds this one closes (with this
// interface's windows) and the host's application goes on.
void CMainWindow::closeEvent(QCloseEvent* event) {
    QFrame::closeEvent(event);
    if (!event->isAccepted()) {
        return;
    }
    if (!quitDropsNoDownloads()) {
        event->ignore();
        return;
    }
    if (isEmbeddedBuild()) {
        if (!isWindow()) {
            window()->close();
        }
        return;
    }
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}
