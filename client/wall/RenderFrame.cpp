// The render frame: copies and stretches a player's picture on the decoding thread, hands it to
// the GUI thread, paints it and overlays.

#include "client/wall/RenderFrame.h"

#include "client/controller/windows/PlayWndInfo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/wall/PictureHandOver.h"

#include <QBackingStore>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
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

// How a picture's rows go into a backing store's image, as a painter drawing the picture there
// unscaled writes them: as they are into pixels of the same format, made opaque into pixels
// with alpha; none for any other kind of store.
enum class RowCopy { kNone, kPlain, kOpaque };

RowCopy rowCopyFor(QImage::Format store, QImage::Format picture) {
    if (picture != QImage::Format_RGB32) {
        return RowCopy::kNone;
    }
    switch (store) {
        case QImage::Format_RGB32:
            return RowCopy::kPlain;
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return RowCopy::kOpaque;
        default:
            return RowCopy::kNone;
    }
}

void copyRow(uchar* to, const uchar* from, int pixels, RowCopy how) {
    if (how == RowCopy::kPlain) {
        std::memcpy(to, from, static_cast<size_t>(pixels) * 4);
        return;
    }
    auto* out = reinterpret_cast<quint32*>(to);
    const auto* in = reinterpret_cast<const quint32*>(from);
    for (int i = 0; i < pixels; ++i) {
        out[i] = in[i] | 0xff000000u;
    }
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
    // A recording starts or stops while no pictures come too (paused, stalled, offline).
    connect(CRecordingNotices::instance(), &CRecordingNotices::recordingChanged, this,
            [this](HWND window) {
                if (window == static_cast<HWND>(m_handle)) {
                    followRecording();
                }
            });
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

bool CRenderFrame::takePending() {
    QMutexLocker lock(&m_pendingLock);
    m_posted = false;
    if (!m_fresh) {
        return false;  // cleared after it was queued
    }
    m_fresh = false;
    std::swap(m_shown, m_pending);
    return true;
}

QRect CRenderFrame::uncoveredArea() const {
    const QWidget* top = window();
    if (!isVisible() || !updatesEnabled() || !top->testAttribute(Qt::WA_Mapped) ||
        top->windowHandle() == nullptr || !top->windowHandle()->isExposed()) {
        return QRect();
    }
    for (const QObject* child : children()) {
        if (child->isWidgetType() && !static_cast<const QWidget*>(child)->isHidden()) {
            return QRect();  // the overlay (or anything else) drawn above the picture
        }
    }
    // Up to the top-level window: clipped by each ancestor, and nothing of the ancestors'
    // later (higher) children may overlap it.
    QRect area = rect();
    for (const QWidget* w = this; !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        area.translate(w->pos());
        area &= parent->rect();
        // The children above w are the ones after it, walked from the top down to w.
        const QObjectList& siblings = parent->children();
        for (auto it = siblings.crbegin(); it != siblings.crend() && *it != w; ++it) {
            if (!(*it)->isWidgetType()) {
                continue;
            }
            const QWidget* above = static_cast<const QWidget*>(*it);
            if (!above->isHidden() && !above->isWindow() && above->geometry().intersects(area)) {
                return QRect();
            }
        }
    }
    return area;
}

void CRenderFrame::showPending(const std::vector<CRenderFrame*>& frames) {
    // The frames to copy, with where they show, by backing store (a floating window has its
    // own); the rest are repainted by Qt, all in its next paint pass.
    std::vector<std::pair<QBackingStore*, std::vector<StoreCopy>>> stores;
    for (CRenderFrame* frame : frames) {
        if (!frame->takePending()) {
            continue;
        }
        frame->followRecording();
        const QImage& picture = frame->m_shown.fitted;
        QBackingStore* store = frame->backingStore();
        const QRect area = frame->uncoveredArea();
        // A copy of the whole fitted picture as the paint event would draw it: of the frame's
        // size, one device pixel a frame pixel, into a store of 32-bit pixels.
        const QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
        if (area.isEmpty() || device == nullptr || device->devType() != QInternal::Image ||
            rowCopyFor(static_cast<const QImage*>(device)->format(), picture.format()) ==
                RowCopy::kNone ||
            static_cast<const QImage*>(device)->devicePixelRatio() != 1 ||
            picture.size() != frame->size() || picture.devicePixelRatio() != 1) {
            frame->update();
            continue;
        }
        auto it = std::find_if(stores.begin(), stores.end(),
                               [store](const auto& entry) { return entry.first == store; });
        if (it == stores.end()) {
            stores.emplace_back(store, std::vector<StoreCopy>());
            it = stores.end() - 1;
        }
        it->second.push_back({frame, area, frame->mapTo(frame->window(), QPoint(0, 0)), false});
    }
    for (auto& [store, copies] : stores) {
        copyInto(store, copies);
    }
}

void CRenderFrame::copyInto(QBackingStore* store, std::vector<StoreCopy>& copies) {
    QRegion painted;
    for (const StoreCopy& copy : copies) {
        painted += copy.area;
    }
    store->beginPaint(painted);
    // Asked again after beginPaint, which may make the store's image anew.
    QPaintDevice* device = store->paintDevice();
    QImage* screen = device != nullptr && device->devType() == QInternal::Image
                         ? static_cast<QImage*>(device)
                         : nullptr;
    for (StoreCopy& copy : copies) {
        const QImage& picture = copy.frame->m_shown.fitted;
        const QRect area = copy.area & (screen != nullptr ? screen->rect() : QRect());
        const RowCopy how =
            screen != nullptr ? rowCopyFor(screen->format(), picture.format()) : RowCopy::kNone;
        if (area.isEmpty() || how == RowCopy::kNone) {
            copy.frame->update();
            continue;
        }
        // The area may be the frame clipped by an ancestor: its place in the picture.
        const QPoint from = area.topLeft() - copy.origin;
        uchar* to = screen->bits() + area.y() * screen->bytesPerLine() + area.x() * 4;
        const uchar* row = picture.constBits() + from.y() * picture.bytesPerLine() + from.x() * 4;
        for (int y = 0; y < area.height(); ++y) {
            copyRow(to, row, area.width(), how);
            to += screen->bytesPerLine();
            row += picture.bytesPerLine();
        }
        copy.copied = true;
        copy.frame->m_painted.fetch_add(1);
    }
    store->endPaint();
    for (const StoreCopy& copy : copies) {
        // Each native window shows its own part of the store.
        if (copy.copied) {
            store->flush(QRegion(copy.area.translated(-copy.origin)), copy.frame->windowHandle(),
                         copy.origin);
        }
    }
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
    followRecording();
    update();
}

void CRenderFrame::followRecording() {
    const CPlayWndManager* registry = CPlayWndManager::existing();
    const CPlayWndInfo* info =
        registry ? registry->findWndInfo(static_cast<HWND>(m_handle)) : nullptr;
    m_overlay->setRecordingSign(info && info->recording != 0);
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
    const QImage& fitted = m_shown.fitted;
    if (fitted.size() == deviceSize()) {
        // One picture pixel a device pixel. A picture that came at that size unstretched
        // carries no pixel ratio of its own: it is placed by the frame's rectangle.
        if (fitted.devicePixelRatio() == devicePixelRatioF()) {
            painter.drawImage(QPoint(0, 0), fitted);  // a plain copy
        } else {
            painter.drawImage(QRectF(rect()), fitted);
        }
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

namespace {

constexpr int kMessagePointSize = 12;
constexpr int kSmallestMessagePointSize = 8;
constexpr int kMessageMargin = 4;  // pixels kept free at the window's edges

QFont messageFont(const QFont& base, int pointSize) {
    QFont font = base;
    font.setPointSize(pointSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

// One line of the text wrapped to `width` pixels. False when a word is wider than the width
// (unless words may be broken).
bool wrapLine(const QFont& font, const QString& text, int width, bool breakWords,
              QStringList* lines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(breakWords ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::WordWrap);
    layout.setTextOption(option);
    bool fits = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        fits = fits && line.naturalTextWidth() <= width;
        lines->append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (text.isEmpty()) {
        lines->append(QString());
    }
    return fits;
}

}  // namespace

SurfaceMessageLayout layoutSurfaceMessage(const QFont& base, const QSize& area,
                                          const QString& message) {
    const int width = qMax(area.width() - 2 * kMessageMargin, 1);
    const int height = area.height() - 2 * kMessageMargin;
    const QStringList parts = message.split(QLatin1Char('\n'));
    for (int size = kMessagePointSize; size >= kSmallestMessagePointSize; --size) {
        SurfaceMessageLayout layout{messageFont(base, size), {}};
        const bool smallest = size == kSmallestMessagePointSize;
        bool fits = true;
        QStringList last;
        for (int i = 0; i < parts.size(); ++i) {
            fits = wrapLine(layout.font, parts[i], width, smallest,
                            i + 1 < parts.size() ? &layout.lines : &last) &&
                   fits;
        }
        const int room = qMax(height / QFontMetrics(layout.font).lineSpacing(), 1);
        // The last line of a text of several says what the window does now: on one line while a
        // size allows. A text of one line wraps as a reason above it would.
        const bool lastWhole = smallest || last.size() == 1 || parts.size() == 1;
        fits = fits && layout.lines.size() + last.size() <= room && lastWhole;
        if (fits) {
            layout.lines += last;
            return layout;
        }
        if (!smallest) {
            continue;
        }
        // The smallest size and still too many lines: the last line of the text stays, the
        // lines above it that have no room go, and the last one kept says so.
        const QFontMetrics metrics(layout.font);
        auto markCut = [&](QStringList& lines, int keep) {
            if (keep < lines.size()) {
                lines.erase(lines.begin() + keep, lines.end());
                if (keep > 0) {
                    lines.last() =
                        metrics.elidedText(lines.last() + QChar(0x2026), Qt::ElideRight, width);
                }
            }
        };
        if (last.size() >= room) {
            layout.lines.clear();
            markCut(last, room);
        } else {
            markCut(layout.lines, room - last.size());
        }
        layout.lines += last;
        return layout;
    }
    return {};
}

void drawSurfaceMessage(QPainter& painter, const QRect& area, const QString& message) {
    if (message.isEmpty()) {
        return;
    }
    const SurfaceMessageLayout layout = layoutSurfaceMessage(painter.font(), area.size(), message);
    painter.setFont(layout.font);
    painter.setPen(QColor(255, 10, 10, 255));
    const QFontMetrics metrics(layout.font);
    const int spacing = metrics.lineSpacing();
    const int block = layout.lines.size() * spacing - metrics.leading();
    int top = area.top() + (area.height() - block) / 2;
    for (const QString& line : layout.lines) {
        painter.drawText(QRect(area.left(), top, area.width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, line);
        top += spacing;
    }
}

void CSurfaceOverlay::drawRecordingSign(QPainter& painter) const {
    QFont font = painter.font();
    font.setPointSize(8);
    font.setWeight(QFont::Bold);
    painter.save();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int dot = metrics.height() / 2;
    // In the top right corner: the camera's name is drawn on the picture at its top left.
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("REC"));
    const QRect sign(width() - 2 - (4 + dot + 4 + textWidth + 4), 2, 4 + dot + 4 + textWidth + 4,
                     metrics.height() + 4);
    const QRect text(sign.left() + 4 + dot + 4, 4, textWidth, metrics.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));  // reads over a light picture too
    painter.drawRoundedRect(sign, 3, 3);
    painter.setBrush(QColor(235, 20, 20));
    painter.drawEllipse(QRect(sign.left() + 4, 4 + (metrics.height() - dot) / 2, dot, dot));
    painter.setPen(Qt::white);
    painter.drawText(text, Qt::AlignCenter, QStringLiteral("REC"));
    painter.restore();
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

void CSurfaceOverlay::setRecordingSign(bool shown) {
    if (shown != m_recording) {
        m_recording = shown;
        showWhatItHolds();
    }
}

void CSurfaceOverlay::showWhatItHolds() {
    const bool holds = !m_text.isEmpty() || !m_outline.isNull() || m_recording;
    if (holds == isHidden()) {
        setVisible(holds);  // showing or hiding repaints what is below
    } else {
        update();
    }
}

void CSurfaceOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawSurfaceMessage(painter, rect(), m_text);
    if (m_recording) {
        drawRecordingSign(painter);
    }
    if (!m_outline.isNull()) {
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        // Corner to corner: the lines run through both corners' pixels (a drawn QRect would
        // put its right and bottom lines one pixel outside).
        const QRect r = m_outline.normalized();
        painter.drawPolygon(QPolygon({r.topLeft(), r.bottomLeft(), r.bottomRight(), r.topRight()}));
    }
}

#include "moc_RenderFrame.cpp"
