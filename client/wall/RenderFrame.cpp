// The render frame: copies a player's picture, hands it to the GUI thread, paints it and overlays.

#include "client/wall/RenderFrame.h"

#include <QPainter>
#include <QPointer>
#include <QPolygon>

#include <cstring>

CRenderFrame::CRenderFrame(QWidget* parent) : QFrame(parent) {
    // Only render frames are native: no native ancestors, and (application attribute) no
    // native siblings.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_overlay = new CSurfaceOverlay(this);
    m_handle = reinterpret_cast<void*>(winId());
    sendral::render::FrameRegistry::Instance().Register(m_handle, this);
}

CRenderFrame::~CRenderFrame() {
    sendral::render::FrameRegistry::Instance().Unregister(m_handle);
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
    QMutexLocker lock(&m_pendingLock);
    m_pending = std::move(copy);
    if (m_posted) {
        return;
    }
    m_posted = true;
    QMetaObject::invokeMethod(
        this, [this] { takePending(); }, Qt::QueuedConnection);
}

void CRenderFrame::takePending() {
    {
        QMutexLocker lock(&m_pendingLock);
        m_posted = false;
        if (m_pending.isNull()) {
            return;  // cleared after it was posted
        }
        m_shown = std::move(m_pending);
        m_pending = QImage();
    }
    update();
}

void CRenderFrame::clearPicture() {
    {
        // A picture still on its way to the GUI thread belongs to the video just closed: it
        // must not come back after the clear.
        QMutexLocker lock(&m_pendingLock);
        m_pending = QImage();
    }
    m_shown = QImage();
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
    if (m_shown.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), m_shown);
    m_painted.fetch_add(1);
}

void CRenderFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_overlay->setGeometry(rect());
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
        update();
    }
}

void CSurfaceOverlay::setOutline(const QRect& outline) {
    if (outline != m_outline) {
        m_outline = outline;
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
