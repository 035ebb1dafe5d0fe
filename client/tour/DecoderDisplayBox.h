#pragma once
// The output windows of one decoder: cameras dropped on a window become that output's source,
// the windows preview the outputs, and split changes can follow on the decoder.

#include <QFrame>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>

#include "client/controller/SdkMetaTypes.h"
#include "client/wall/StreamSwitch.h"

class CDialogTitle;
class CMonitorToolBar;
class CVideoWnd;
class QCheckBox;
class QDropEvent;
class QMenu;
struct DecoderChannelConfig;

// A frameless top-level box with its title bar, a wall of up to 64 windows (window i shows
// output i of the decoder), the split bar and the "sync" box. The decoder page creates one the
// first time it needs it and reuses it for every decoder. Assigning a camera reads the output's
// configuration block from the decoder, makes it a single-source configuration of the camera,
// writes it back and, after the preview delay, previews the output in the window; the box
// handles nothing else meanwhile. Hiding the box stops every preview. GUI thread only.
class CDecoderDisplayBox : public QFrame {
    Q_OBJECT
public:
    // The menu commands of a window (the data of its actions).
    enum WindowCommand { CloseWindow = 1, CloseAllWindows = 2, Preview = 12 };
    static constexpr int kDefaultPreviewDelayMs = 5000;

    explicit CDecoderDisplayBox(QWidget* parent);
    ~CDecoderDisplayBox() override;

    // Shows the decoder: stores its id and, when the device model knows it, lays out as many
    // windows as its outputs need and names it in the title. The previews of the decoder shown
    // before stop. With sync on, the split's refusal box may let the box go: nothing of it is
    // used after that.
    void setDecoder(const QString& id);
    // The window count of a decoder with that many outputs: 1, 4, 8, 9, 16, 25, 36 or 64.
    static int windowCountFor(int outputs);
    // The pause between writing a camera into an output and previewing the output (a timer:
    // the GUI thread is not held).
    void setPreviewDelayMs(int ms) { m_previewDelayMs = ms; }

    QString decoderId() const { return m_decoderId; }
    int splitCount() const { return m_splitCount; }
    CVideoWnd* wall() const { return m_wall; }
    CMonitorToolBar* splitBar() const { return m_splitBar; }
    QCheckBox* syncBox() const { return m_syncBox; }
    CDialogTitle* titleBar() const { return m_title; }
    // The menu a right click on the window opens (null for a window not of the wall); each
    // action's data is its WindowCommand.
    std::unique_ptr<QMenu> windowMenu(void* window);
    // Whether a window menu's loop runs now (under the right press that opened it).
    bool menuShown() const { return m_menuLoops > 0; }

public slots:
    // Lays out n windows (1..64; others are ignored) and, with sync on, sends the split to the
    // decoder first; a refused split keeps the windows but still becomes the split count.
    void changePageNo(int n);
    void onSyncWndMode(bool checked);
    void onRightMenu(void* window);
    void runWindowCommand(void* window, int command);
    void onShowModeChanged(void* window, int mode);
    void onVideoClosed(QString id, HWND window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    HWND windowOfSurface(QObject* surface) const;
    void dropOnWindow(QDropEvent* event, HWND window);
    void assignCamera(HWND window, const QString& cameraId);
    // Opens output `index` of the decoder in the window (nothing when the decoder is unknown).
    void previewOutput(HWND window, int index, int stream);
    void closeAllWindows();
    void switchStreams(HWND window, int mode);
    void syncShowMode(HWND window, int mode);
    int sendSplit(int count, int window);

    CDialogTitle* m_title;
    CVideoWnd* m_wall;
    CMonitorToolBar* m_splitBar;
    QCheckBox* m_syncBox;
    int m_splitCount = 1;
    QString m_decoderId;
    std::unique_ptr<DecoderChannelConfig> m_block;
    int m_previewDelayMs = kDefaultPreviewDelayMs;
    QMap<HWND, int> m_showModes;  // the show mode last sent for a window (0 grid, 2 enlarged)
    streamswitch::SavedWindows m_saved;
    int m_menuLoops = 0;
    QPointer<QMenu> m_shownMenu;  // the window menu shown last
};
