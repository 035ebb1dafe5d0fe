#pragma once
// The render frame of a video window: the one native widget of the window, whose native handle
// names the window in the whole system and is registered with the frame registry, so that a
// player delivers the window's pictures to it. The decoding thread that delivers a picture also
// stretches it to the frame's size, so the GUI thread only copies it to the screen: the pictures
// that arrive in one hand-over are copied in one pass straight into their windows' backing
// stores where nothing is drawn above them, and painted by Qt where something is. The frame
// carries the overlay on which the surface's status text and region outline show above the
// video (hidden while it has nothing to draw, so a picture paints nothing above it).

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QMutex>
#include <QRect>
#include <QStringList>

#include <atomic>
#include <vector>

#include "platform/render/FrameRegistry.h"

class CPictureHandOver;
class CSurfaceOverlay;
class QBackingStore;
class QPainter;

class CRenderFrame : public QFrame, public sendral::render::IFrameSink {
    Q_OBJECT
public:
    // Creates the native window at once and registers its handle with the frame registry.
    explicit CRenderFrame(QWidget* parent);
    // Unregisters the handle before anything else: no delivery runs or follows once the
    // destructor has started.
    ~CRenderFrame() override;

    // The native window handle (registered with the frame registry for this frame's life).
    void* handle() const { return m_handle; }

    // Thread: any decoding thread. Copies the picture, stretches the copy to the frame's size
    // as it was when the call began, and hands both to the GUI thread through the picture
    // hand-over; pictures that arrive before the GUI thread took the last one replace it.
    void OnFrame(const sendral::render::VideoFrame& frame) override;

    // GUI thread. The picture painted last, as delivered (null when none or after
    // clearPicture()).
    QImage currentPicture() const { return m_shown.delivered; }
    // GUI thread. Forgets the shown picture, so the frame paints black until the next one.
    void clearPicture();
    // Pictures painted so far (any thread).
    long paintedPictures() const { return m_painted.load(); }

    // GUI thread. What the overlay draws above the video: the status text (empty: none) and a
    // rectangle outline in frame pixels (null: none).
    void setOverlayText(const QString& text);
    void setOverlayOutline(const QRect& outline);
    CSurfaceOverlay* overlay() const { return m_overlay; }
    // GUI thread. Shows the recording sign while the window's play record says it records;
    // looked at with every picture shown, when the picture is cleared and when the record tells
    // that its recording started or ended.
    void followRecording();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CPictureHandOver;
    // A picture as delivered and stretched to the frame's size in device pixels (the same
    // image when the sizes agree).
    struct Picture {
        QImage delivered;
        QImage fitted;
    };
    // GUI thread: shows the pending pictures of these frames (each one still existing): copied
    // into the backing store together where the frame is uncovered, else by a repaint.
    static void showPending(const std::vector<CRenderFrame*>& frames);
    // A shown picture to copy straight into a backing store.
    struct StoreCopy {
        CRenderFrame* frame;
        QRect area;     // where the frame shows, in its top-level window's coordinates
        QPoint origin;  // the frame's top left corner there
        bool copied;
    };
    // GUI thread: copies the frames' shown pictures into the store in one paint, then shows
    // each frame's part of it on the frame's native window; a frame it cannot copy to is
    // repainted.
    static void copyInto(QBackingStore* store, std::vector<StoreCopy>& copies);
    // GUI thread: makes the pending picture, if any, the shown one; false when there was none.
    bool takePending();
    // GUI thread: the part of the frame that shows on its top-level window, in that window's
    // coordinates, when nothing is drawn above any of it; empty when Qt must compose the frame
    // (hidden, not on screen, covered in part by its overlay or by another widget).
    QRect uncoveredArea() const;
    QSize deviceSize() const;

    CPictureHandOver* m_handOver = nullptr;
    void* m_handle = nullptr;
    CSurfaceOverlay* m_overlay = nullptr;
    Picture m_shown;  // GUI thread only
    QMutex m_pendingLock;
    // Guarded by m_pendingLock: the picture for the GUI thread, or (once taken) the one shown
    // before, left here so that its memory is freed on the decoding thread.
    Picture m_pending;
    bool m_fresh = false;   // guarded by m_pendingLock: m_pending is still to be taken
    bool m_posted = false;  // guarded by m_pendingLock: the frame is queued for the hand-over
    QSize m_fitSize;        // guarded by m_pendingLock: what pictures are stretched to
    qreal m_fitRatio = 1;   // guarded by m_pendingLock: device pixels per frame pixel
    std::atomic<long> m_painted{0};
};

// A status text as a window of a size shows it: the font it is drawn in and its lines, top to
// bottom. Each line of the text (a reason, then the countdown under it) is wrapped between words
// to the window's width, at 12 points, smaller down to 8 where a word or the lines would not fit
// or the last line of a text of several would have to be wrapped.
// Where they do not fit at 8 points either, words are broken and the lines the window has no
// room for are left out: the last line kept of those above the text's own last line ends in
// "…", and that last line (what the window does now) stays.
struct SurfaceMessageLayout {
    QFont font;
    QStringList lines;
};
SurfaceMessageLayout layoutSurfaceMessage(const QFont& base, const QSize& area,
                                          const QString& message);

// Draws the status text of a video window the way every surface shows it: red and demi-bold in
// the painter's font, its lines as layoutSurfaceMessage lays them out, centred in the area.
void drawSurfaceMessage(QPainter& painter, const QRect& area, const QString& message);

// The transparent layer over the render frame that draws the status text and the outline.
class CSurfaceOverlay : public QWidget {
    Q_OBJECT
public:
    explicit CSurfaceOverlay(QWidget* parent);
    QString text() const { return m_text; }
    QRect outline() const { return m_outline; }
    bool recordingSign() const { return m_recording; }
    void setText(const QString& text);
    void setOutline(const QRect& outline);
    // The small "REC" mark with its red dot in the top right corner, apart from the camera's
    // name that the player draws at the picture's top left.
    void setRecordingSign(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Shown while it has a text, an outline or the recording sign to draw, repainted when what it
    // draws changes.
    void showWhatItHolds();
    void drawRecordingSign(QPainter& painter) const;

    QString m_text;
    QRect m_outline;
    bool m_recording = false;
};
