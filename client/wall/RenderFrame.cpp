// The render frame: copies and stretches a player's picture on the decoding thread, hands it to
// the GUI thread, paints it and overlays.

#include "client/wall/RenderFrame.h"

#include "client/wall/PictureHandOver.h"

#include <QPainter>
#include <QPointer>
#include <QPolygon>

#include <cstring>

namespace {

// The picture stretched over `size` device pixels, sampled as a painter stretching it over a
// window samples it (so the screen shows the same pixels as when the GUI thread stretched it).
QImage fitted(const QImage& picture, QSize size, qreal ratio) {
    if (size.isEmpty() || size == picture.size()) {
        return picture;
    }
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull()) {
        return picture;
    }
    {
        QPainter painter(&out);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(out.rect(), picture);
    }
    out.setDevicePixelRatio(ratio);
    return out;
}

}  // namespace

CRenderFrame::CRenderFrame(QWidget* parent) : QFrame(parent) {
    // Only render frames are native: no native ancestors, and (application attribute) no
    // native siblings.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_overlay = new CSurfaceOverlay(this);
    m_overlay->hide();
    m_handOver = CPictureHandOver::acquire();
    m_handle = reinterpret_cast<void*>(winId());
    sendral::render::FrameRegistry::Instance().Register(m_handle, this);
}

CRenderFrame::~CRenderFrame() {
    sendral::render::FrameRegistry::Instance().Unregister(m_handle);
    m_handOver->forget(this);
    CPictureHandOver::release();
}

void CRenderFrame::OnFrame(const sendral::render::VideoFrame& frame) {
    if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0 ||
        frame.stride < frame.width * 4) {
        return;
    }
    QImage copy(frame.width, frame.height, QImage::Format_RGB32);
    if (copy.isNull()) {
        return;
    }
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(copy.scanLine(y), frame.data + static_cast<size_t>(y) * frame.stride,
                    static_cast<size_t>(frame.width) * 4);
    }
    QSize size;
    qreal ratio = 1;
    {
        QMutexLocker lock(&m_pendingLock);
        size = m_fitSize;
        ratio = m_fitRatio;
    }
    Picture picture{copy, fitted(copy, size, ratio)};
    QMutexLocker lock(&m_pendingLock);
    m_pending = std::move(picture);  // frees the one replaced here, not on the GUI thread
    m_fresh = true;
    if (m_posted) {
        return;
    }
    m_posted = true;
    m_handOver->queue(this);
}

void CRenderFrame::takePending() {
    {
        QMutexLocker lock(&m_pendingLock);
        m_posted = false;
        if (!m_fresh) {
            return;  // cleared after it was queued
        }
        m_fresh = false;
        std::swap(m_shown, m_pending);
    }
    update();
}

QSize CRenderFrame::deviceSize() const {
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void CRenderFrame::clearPicture() {
    {
        // A picture still on its way to the GUI thread belongs to the video just closed: it
        // must not come back after the clear.
        QMutexLocker lock(&m_pendingLock);
        m_pending = Picture();
        m_fresh = false;
    }
    m_shown = Picture();
    update();
}

void CRenderFrame::setOverlayText(const QString& text) {
    m_overlay->setText(text);
}

void CRenderFrame::setOverlayOutline(const QRect& outline) {
    m_overlay->setOutline(outline);
}

void CRenderFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_shown.delivered.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (m_shown.fitted.size() == deviceSize()) {
        painter.drawImage(QPoint(0, 0), m_shown.fitted);  // a plain copy
    } else {
        // The frame changed size since the picture came (a paused video keeps its last one):
        // stretched from the delivered picture, until the next one comes fitted.
        painter.drawImage(rect(), m_shown.delivered);
    }
    m_painted.fetch_add(1);
}

void CRenderFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_overlay->setGeometry(rect());
    QMutexLocker lock(&m_pendingLock);
    m_fitSize = deviceSize();
    m_fitRatio = devicePixelRatioF();
}

void drawSurfaceMessage(QPainter& painter, const QRect& area, const QString& message) {
    if (message.isEmpty()) {
        return;
    }
    QFont font = painter.font();
    font.setPointSize(12);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QColor(255, 10, 10, 255));
    painter.drawText(area, Qt::AlignCenter, message);
}

CSurfaceOverlay::CSurfaceOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void CSurfaceOverlay::setText(const QString& text) {
    if (text != m_text) {
        m_text = text;
        showWhatItHolds();
    }
}

void CSurfaceOverlay::setOutline(const QRect& outline) {
    if (outline != m_outline) {
        m_outline = outline;
        showWhatItHolds();
    }
}

void CSurfaceOverlay::showWhatItHolds() {
    const bool holds = !m_text.isEmpty() || !m_outline.isNull();
    if (holds == isHidden()) {
        setVisible(holds);  // showing or hiding repaints what is below
    } else {
        update();
    }
}

void CSurfaceOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawSurfaceMessage(painter, rect(), m_text);
    if (!m_outline.isNull()) {
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        // Corner to corner: the lines run through both corners' pixels (a drawn QRect would
        // put its right and bottom lines one pixel outside).
        const QRect r = m_outline.normalized();
        painter.drawPolygon(QPolygon({r.topLeft(), r.bottomLeft(), r.bottomRight(), r.topRight()}));
    }
}
