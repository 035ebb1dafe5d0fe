#pragma once
// The frameless top-level window of the client: a top bar with the logo, the main tab bar, the
// title bar and the password and e-mail buttons, above a stack of pages (the monitor page, the
// control panel and the configuration pages the control panel adds). The playback page is a
// window of its own that the main window owns and shows on demand. It also owns multi-screen
// mode, in which the live wall covers the desktop and the main window hides.
// Registered as "MainWindow" (its tab bar as "MainTabBar"). GUI thread.

#include <QFrame>
#include <QPoint>
#include <QString>

#include "client/shell/pages/PanelHost.h"

class CAlarmLinkVideoDlg;
class CFloatingFrame;
class CMainLogo;
class CMainTabBar;
class CMainTitleBar;
class CMonitorPanel;
class CPlayBackPanel;
class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

struct PreviewWalls;

class CMainWindow : public QFrame, public IPanelHost {
    Q_OBJECT

public:
    // Fixed tab ids; pages added by addPanel() get 4, 5, ... at stack index id - 2. The embedded
    // build has no map tab: the control panel is tab 2 and added pages get 3, 4, ... at stack
    // index id - 1.
    enum TabId { RealPlayTab = 0, PlaybackTab = 1, EMapTab = 2, ControlPanelTab = 3 };
    static constexpr int kFirstAddedTab = 4;

    // With a parent (the embedding window) the window is a plain child frame that the parent
    // places; without one it is a frameless top-level window centred on the screen.
    explicit CMainWindow(QWidget* parent = nullptr);
    ~CMainWindow() override;

    CMainTitleBar* titleBar() const { return m_titleBar; }
    CMainTabBar* tabBar() const { return m_tabBar; }
    CMainLogo* logo() const { return m_logo; }
    QStackedLayout* pageStack() const { return m_pageStack; }
    CFloatingFrame* topBar() const { return m_topBar; }
    CMonitorPanel* monitorPanel() const { return m_monitorPanel; }
    CPlayBackPanel* playBackPanel() const { return m_playBackPanel; }
    QWidget* controlPanel() const { return m_contralPanel; }
    QToolButton* passwordButton() const { return m_pwdButton; }
    QToolButton* emailButton() const { return m_emailButton; }
    // The state of the server link, shown in the top bar while the link is down.
    // The line under the top bar that says the server link is lost, shown only then.
    QLabel* linkStateLabel() const { return m_linkState; }
    CAlarmLinkVideoDlg* alarmVideoDialog() const { return m_alarmVideoDlg; }
    int currentTab() const { return m_currentTab; }
    bool isMultiScreen() const { return m_multiScreen; }

    // The window's place on a screen's available area: centred, never above or left of it.
    static QPoint centredPosition(const QRect& available, const QSize& size);

signals:
    void wndMoved(QPoint position);

public slots:
    // A closable tab and a page; the tab id, or -1 (nothing added) for an empty title or no page.
    // The page is not shown; callers follow with setCurrentPanel().
    int addPanel(const QString& title, QWidget* page) override;
    // Shows an added page and selects (and shows again) its tab.
    void setCurrentPanel(QWidget* page) override;
    void onMapMode();
    void switchPanel(int id);
    // A later start of the program asks to be shown: the main window, or in the multi-screen
    // mode the wall.
    void showNormaled();
    void onModifyPw();
    void onAlarm(int) {}
    void onEmailConfig();
    // The window-layout file of the live page: "preview.xml" for the program; embedded, one a
    // host window, named by what the host gives (setPreviewName) or by the embedding window's own
    // id, holding this window's walls only.
    void setPreviewName(const QString& name) { m_previewName = name; }
    QString previewPath();
    void SavePreview(bool reLogin);
    void SavePreview() { SavePreview(false); }
    void restorePreview(bool reLogin);
    void restorePreview() { restorePreview(false); }
    void slot_convert();
    void slot_KeyPressEvent(int key);
    // Shows the controller's state of the server link until it is back.
    void onCmsServerStatus(int status);

protected:
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    PreviewWalls previewWalls() const;
    // Asks before downloads that wait or run are dropped by a quit; true to go on.
    bool quitDropsNoDownloads();
    void buildTopBar();
    void buildPages();
    void connectAll();
    QWidget* createControlPanel();
    bool enterMultiScreen();
    bool exitMultiScreen();
    void setControlsEnabled(bool on);
    void toggleFloatingTopBar();
    // Gives back the width that a wide page forced on the window once it gives way.
    void fitWidthToPage();
    void showPlaybackPage();
    // Tab id minus stack index for the control panel and the pages added after it.
    static int tabToStackOffset();

    CMainTitleBar* m_titleBar = nullptr;
    CMainTabBar* m_tabBar = nullptr;
    CMainLogo* m_logo = nullptr;
    QStackedLayout* m_pageStack = nullptr;
    QFrame* m_pageFrame = nullptr;
    CFloatingFrame* m_topBar = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    CMonitorPanel* m_monitorPanel = nullptr;
    CPlayBackPanel* m_playBackPanel = nullptr;
    QWidget* m_contralPanel = nullptr;
    QToolButton* m_pwdButton = nullptr;
    QToolButton* m_emailButton = nullptr;
    QLabel* m_linkState = nullptr;  // a line of its own: the whole text, wrapped if need be
    QString m_noticedLinkText;      // the link's state as last noticed
    CAlarmLinkVideoDlg* m_alarmVideoDlg = nullptr;
    int m_currentTab = 0;
    bool m_multiScreen = false;
    // The width the window had before a page made it wider (its first width, or the person's).
    int m_chosenWidth = 0;
    QString m_previewName;  // embedded: names this window's layout file
};
