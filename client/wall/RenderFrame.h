#pragma once
// The render frame of a video window: the one native widget of the window, whose native handle
// names the window in the whole system and is registered with the frame registry, so that a
// player delivers the window's pictures to it. It paints the latest picture scaled to its size,
// and carries the overlay on which the surface's status text and region outline show above the
// video.

#include <QFrame>
#include <QImage>
#include <QMutex>
#include <QRect>

#include <atomic>

#include "platform/render/FrameRegistry.h"

class CSurfaceOverlay;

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

    // Thread: any decoding thread. Copies the picture and hands it to the GUI thread with a
    // queued call; pictures that arrive before the GUI thread took the last one replace it.
    void OnFrame(const sendral::render::VideoFrame& frame) override;

    // GUI thread. The picture painted last (null when none or after clearPicture()).
    QImage currentPicture() const { return m_shown; }
    // GUI thread. Forgets the shown picture, so the frame paints black until the next one.
    void clearPicture();
    // Pictures painted so far (any thread).
    long paintedPictures() const { return m_painted.load(); }

    // GUI thread. What the overlay draws above the video: the status text (empty: none) and a
    // rectangle outline in frame pixels (null: none).
    void setOverlayText(const QString& text);
    void setOverlayOutline(const QRect& outline);
    CSurfaceOverlay* overlay() const { return m_overlay; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takePending();

    void* m_handle = nullptr;
    CSurfaceOverlay* m_overlay = nullptr;
    QImage m_shown;  // GUI thread only
    QMutex m_pendingLock;
    QImage m_pending;       // guarded by m_pendingLock
    bool m_posted = false;  // guarded by m_pendingLock: a hand-over call is queued
    std::atomic<long> m_painted{0};
};

// Draws the status text of a video window the way every surface shows it: centred, red,
// demi-bold at 12 points in the painter's font.
void drawSurfaceMessage(QPainter& painter, const QRect& area, const QString& message);

// The transparent layer over the render frame that draws the status text and the outline.
class CSurfaceOverlay : public QWidget {
    Q_OBJECT
public:
    explicit CSurfaceOverlay(QWidget* parent);
    QString text() const { return m_text; }
    QRect outline() const { return m_outline; }
    void setText(const QString& text);
    void setOutline(const QRect& outline);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QRect m_outline;
};
