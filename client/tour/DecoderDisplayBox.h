#pragma once
// The output windows of one decoder: cameras dropped on a window become that output's source,
// the windows preview the outputs, and split changes can follow on the decoder.

#include <QFrame>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

#include "client/controller/SdkMetaTypes.h"
#include "client/tour/DecoderBoxQueues.h"
#include "client/wall/StreamSwitch.h"

class CDialogTitle;
class CMonitorToolBar;
class CVideoWnd;
class QCheckBox;
class QDropEvent;
class QMenu;

// A frameless top-level box with its title bar, a wall of up to 64 windows (window i shows
// output i of the decoder), the split bar and the "sync" box. The decoder page creates one the
// first time it needs it and reuses it for every decoder. Assigning a camera reads the output's
// configuration block from the decoder, makes it a single-source configuration of the camera
// and writes it back, as one server call off the GUI thread; after its answer and the preview
// delay the window previews the output. One assignment of an output runs at a time: a camera
// dropped on the output meanwhile waits for its end and takes its place (only the last one
// dropped waits). The split commands of the sync go to the decoder off the GUI thread too, one
// at a time in the order asked. While a call runs or waits the box shows a busy pointer. Hiding
// the box stops every preview. The queues' rules are DecoderSplitQueue's and
// DecoderAssignments'; the box sends what they let go and carries out the answers. GUI thread
// only.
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
    // before stop. With sync on, the split goes to the decoder first (its answer lays the
    // windows out, or shows the refusal's box). A device the model knows as no decoder (a
    // recorder) is refused: false, and the box stays as it was.
    bool setDecoder(const QString& id);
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
    // A camera's assignment or a split command runs or waits for the decoder's answer.
    bool working() const;

public slots:
    // Lays out n windows (1..64; others are ignored) and, with sync on, sends the split to the
    // decoder first (the windows follow its answer); a refused split keeps the windows but
    // still becomes the split count.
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
    using Assignment = DecoderAssignment;
    // What an assignment's server call answered.
    struct AssignAnswer {
        int read = 0;     // the read's result
        int written = 0;  // the write's result (when written)
        bool wrote = false;
        int stream = 0;  // the stream to preview with
    };
    using SplitUse = DecoderSplitQueue::Use;
    using SplitCommand = DecoderSplitQueue::Command;

    HWND windowOfSurface(QObject* surface) const;
    void dropOnWindow(QDropEvent* event, HWND window);
    void assignCamera(HWND window, const QString& cameraId);
    void startAssignment(const Assignment& assignment);
    // The answer on the GUI thread: its boxes, the preview timer, then the camera dropped on the
    // output meanwhile.
    void finishAssignment(const Assignment& assignment, const AssignAnswer& answer);
    // Previews the assigned output in its window after the preview delay.
    void previewLater(const Assignment& assignment, int stream);
    void queueSplit(SplitCommand command);
    void startNextSplit();
    void finishSplit(const SplitCommand& command, int result);
    void showWorking();
    // Opens output `index` of the decoder in the window (nothing when the decoder is unknown).
    void previewOutput(HWND window, int index, int stream);
    void closeAllWindows();
    void switchStreams(HWND window, int mode);
    void syncShowMode(HWND window, int mode);

    CDialogTitle* m_title;
    CVideoWnd* m_wall;
    CMonitorToolBar* m_splitBar;
    QCheckBox* m_syncBox;
    int m_splitCount = 1;
    QString m_decoderId;
    DecoderAssignments m_assignments;
    DecoderSplitQueue m_splits;
    int m_previewDelayMs = kDefaultPreviewDelayMs;
    streamswitch::SavedWindows m_saved;
    int m_menuLoops = 0;
    QPointer<QMenu> m_shownMenu;  // the window menu shown last
};
