#pragma once
// QWinWidget: the Qt window that carries the client's user interface inside a host's X11 window.

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include "embed/Vantora.h"

class CLoginDlg;
class CMainWindow;

// The embedding window: a Qt top-level widget whose native window is a child of the host's X11
// window. Its first construction in a process prepares the client (resources beside the library
// file, the plugin folder, the foundation's widgets, the skin's style sheet); every construction
// reads the language and settings again, starts a new controller (SDK) and shows the login
// dialog; after the login it shows the main window inside itself at 7:5 and keeps that shape
// when it is resized. Tab past the last control gives the X focus back to the host, and a focus
// that comes in from the host lands on the first (or, with Shift held, the last) control. While
// a modal window of this interface is shown, an input-only window over the host takes the input
// that arrives under it (the pointer's; keys only where the focus follows the pointer). Closing
// it closes this interface's own windows. Destroying it closes this interface's windows. The
// embedding windows alive at one time share the one controller (the SDK and its login): the
// first starts it, and destroying the last releases it, which logs out and stops the SDK, so
// that destroying one window leaves the others working. Destroying the last window that shows
// the session (it has logged in) while others remain logs out all the same: the controller is
// released and a fresh one started for the windows left, which show their login dialogs. A host
// that destroys its window (and this one with it) before it lets this widget go finds no X error:
// from the next turn of its GLib loop, or the next drawing, what Qt sends about the window goes to
// a stand-in. GUI thread only; exported with the library.
class VANTORA_API QWinWidget : public QWidget {
    Q_OBJECT

public:
    QWinWidget(HWND parentWin, QObject* parent = nullptr, Qt::WindowFlags f = {});
    ~QWinWidget() override;

    // The host window (0: none; the widget is then an ordinary top-level window).
    HWND parentWindow() const { return m_hostWindow; }
    // Moves the widget into another host window; a null window or the current one changes
    // nothing.
    void setParentWindow(HWND parentWin);

    // Notes the host's focus, then shows the widget.
    void show();
    void showCentered();
    // A zero-size widget at the host window's centre, for top-level children to centre on.
    void center();

signals:
    // The operator agreed to start the interface afresh (the session's user was changed or
    // locked), once this window has logged in.
    void restartRequested();

public slots:
    // The login dialog reported a login: the main window is built inside this widget.
    void onLogined();

protected:
    // Places the main window at 7:5, centred, as large as the widget allows.
    void setMainGeometry();

    void childEvent(QChildEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void init();
    void initOnce();
    static void releaseShared();
    bool sessionShownElsewhere() const;
    void saveFocus();
    void resetFocus();
    bool isOwnWindow(const QWidget* widget) const;
    void watchModalWindow(QWidget* window, QEvent::Type type);
    void keepInFrontOfHost(QWidget* window);
    QWidget* boxParent();
    void setModalShown(const QObject* window, bool shown);
    void closeOwnWindows();
    void giveFocusToHost();
    void noteFocusLeft();
    void takeKeysOnClick();
    bool isOwnNativeWindow(WId window);
    WId hostTopLevel();

    HWND m_hostWindow = nullptr;
    WId m_savedFocus = 0;
    // The X focus went to a window that is not this interface's (the host's, most often): a
    // focus-in of the embedding window now is the host handing the focus over. Focus moves the
    // interface makes itself (a click into it, its own windows shown, hidden or raised) leave it
    // false.
    bool m_focusWithHost = false;
    WId m_shield = 0;
    WId m_hostTopLevel = 0;
    QWindow* m_host = nullptr;                // owned; the host window as Qt sees it
    QWindow* m_hostTopLevelWindow = nullptr;  // owned; the host's top level as Qt sees it
    QSet<const QObject*> m_modalShown;        // modal windows of this interface shown now
    QPointer<CLoginDlg> m_loginDlg;
    QPointer<CMainWindow> m_mainWindow;

    // Folder of the library file; set by the first construction, never destroyed (the library
    // runs nothing when the process ends).
    static QString* m_path;
    static bool m_bInit;
    // The embedding windows alive, oldest first: boxes without a parent open over the last.
    static QList<QWinWidget*>* s_windows;
};
