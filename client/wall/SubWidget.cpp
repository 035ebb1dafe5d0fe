// The render surface: messages, still pictures, floating, and the mouse's clicks, drags and PTZ.

#include "client/wall/SubWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimerEvent>

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "client/foundation/PictureDecoder.h"
#include "client/foundation/PictureDisposal.h"
#include "client/foundation/PictureQueue.h"
#include "client/foundation/PictureReader.h"
#include "client/foundation/Trace.h"
#include "client/wall/RenderFrame.h"
#include "client/wall/VideoWidget.h"
#include "client/wall/WallResources.h"
#include "client/wall/WallSideBar.h"

namespace {

// The slope limits of the direction sectors, with pi taken as the surface always took it.
constexpr double kPi = 3.1415926;
const double kTanLow = std::tan(kPi / 8);
const double kTanHigh = std::tan(3 * kPi / 8);

const char* const kDirectionCursors[] = {
    ":/resources/images/ptzcenter.png",   ":/resources/images/ptzup.png",
    ":/resources/images/ptzdown.png",     ":/resources/images/ptzleft.png",
    ":/resources/images/ptzright.png",    ":/resources/images/ptzleftup.png",
    ":/resources/images/ptzleftdown.png", ":/resources/images/ptzrightup.png",
    ":/resources/images/ptzrightdown.png"};

// The queue every surface's pictures are decoded on. One thread: pictures come one at a time
// (the downloads' queue fetches one after another), and a wall of windows then holds at most
// one picture in the making (256 MB at the pixel bound) besides those it shows.
const std::shared_ptr<CPictureQueue>& wallPictureQueue() {
    static const std::shared_ptr<CPictureQueue> queue = std::make_shared<CPictureQueue>(1);
    return queue;
}

}  // namespace

int ptzDirectionAt(int dx, int dy, int deadZoneX, int deadZoneY) {
    enum { kCentre = 0, kUp, kDown, kLeft, kRight, kLeftUp, kLeftDown, kRightUp, kRightDown };
    if (std::abs(dx) <= deadZoneX && std::abs(dy) <= deadZoneY) {
        return kCentre;
    }
    if (dx == 0) {
        return dy > 0 ? kDown : kUp;
    }
    if (dy == 0) {
        return dx > 0 ? kRight : kLeft;
    }
    const double a = std::abs(dx);
    const double b = std::abs(dy);
    if (b < a * kTanLow) {
        return dx > 0 ? kRight : kLeft;
    }
    if (b > a * kTanHigh) {
        return dy > 0 ? kDown : kUp;
    }
    if (dx > 0) {
        return dy > 0 ? kRightDown : kRightUp;
    }
    return dy > 0 ? kLeftDown : kLeftUp;
}

QSubWidget::QSubWidget(QWidget* owner, int number) : QFrame(owner), m_number(number) {
    initWallResources();
    // The first surface creates the shared side bar; the bar follows the active surface.
    if (!wallSideBarExists()) {
        wallSideBar();
    }
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    m_renderFrame = new CRenderFrame(this);
    m_renderFrame->setMouseTracking(true);
    m_renderFrame->installEventFilter(this);
    m_handle = m_renderFrame->handle();
    setCursor(Qt::PointingHandCursor);
    if (auto* window = qobject_cast<CVideoWidget*>(owner)) {
        connect(this, &QSubWidget::DoubleClickVideoWidget, window,
                &CVideoWidget::slot_dbVideoWidget);
    }
    connect(&m_hideTimer, &QTimer::timeout, this, &QSubWidget::onTimeOut);
}

QSubWidget::~QSubWidget() {
    dropPicture();
}

void QSubWidget::dropPicture() {
    if (m_picture) {
        picturefile::dispose(*m_picture);  // freed off this thread
        m_picture.reset();
    }
}

namespace {
int g_sideBarHideMs = QSubWidget::kSideBarHideMs;
}  // namespace

void QSubWidget::setSideBarHideMs(int ms) {
    g_sideBarHideMs = ms;
}

int QSubWidget::sideBarHideMs() {
    return g_sideBarHideMs;
}

bool QSubWidget::drivesSideBar() const {
    return m_active && m_sideBarEnabled && wallSideBarExists();
}

void QSubWidget::setSelectMode(int mode) {
    m_ptzMode = mode == kSelectPtz;
    m_regionMode = mode != kSelectNormal && mode != kSelectPtz;
}

void QSubWidget::setMessage(const QString& text) {
    m_message = text;
    m_renderFrame->setOverlayText(text);
    repaint();
}

int QSubWidget::showPicture(const QString& file) {
    if (file.isEmpty()) {
        return -2;
    }
    if (m_pictureDecoder == nullptr) {
        m_pictureDecoder = new CPictureDecoder(wallPictureQueue(), this);
        connect(m_pictureDecoder, &CPictureDecoder::decoded, this, &QSubWidget::onPictureDecoded);
    }
    // Each picture is decoded under a key of its own: the earlier one's decode is given up.
    const QByteArray key = QByteArray::number(++m_pictureLoads);
    m_pictureDecoder->keepOnly(key);
    m_pictureKey.clear();
    if (!m_pictureDecoder->decode(key, file)) {
        return -1;
    }
    m_pictureKey = key;
    return 0;
}

void QSubWidget::onPictureDecoded(const QByteArray& key, const QImage& image, int result) {
    // A decode given up may have been told before it was: only the wanted picture is taken.
    if (key.isEmpty() || key != m_pictureKey) {
        return;
    }
    m_pictureKey.clear();
    if (result != kPicDownloaded) {
        emit pictureRefused(m_handle);
        return;
    }
    if (!m_picture) {
        m_picture.reset(new (std::nothrow) QImage);
        if (!m_picture) {
            emit pictureRefused(m_handle);
            return;
        }
        m_renderFrame->hide();
    }
    // The picture shown before goes off this thread (the new one's pixels are shared with the
    // decoder's until it returns).
    picturefile::dispose(*m_picture);
    *m_picture = image;
    repaint();
}

void QSubWidget::stopPicture() {
    m_pictureKey.clear();
    if (m_pictureDecoder != nullptr) {
        m_pictureDecoder->keepOnly(QByteArray());
    }
    dropPicture();
    m_renderFrame->show();
    repaint();
}

void QSubWidget::setRegionOutline(const QRect& outline) {
    m_renderFrame->setOverlayOutline(outline.isNull() ? QRect()
                                                      : outline.translated(-m_renderFrame->pos()));
}

void QSubWidget::reset() {
    setSelectMode(kSelectNormal);
    m_message.clear();
    m_renderFrame->setOverlayText(QString());
    m_renderFrame->clearPicture();
    repaint();
}

int QSubWidget::heightForWidth(int width) const {
    return static_cast<int>(width / 4.0 * 3.0);
}

void QSubWidget::setFloating(bool floating) {
    if (floating) {
        const QPoint topLeft = mapToGlobal(QPoint(0, 0));
        // Native from now on, so that docking moves this window back instead of destroying it
        // with the render frame's native window (the handle must never change).
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        setWindowFlags(Qt::Window);
        move(topLeft);
        showNormal();
    } else {
        setWindowFlags(Qt::Widget);
        show();
    }
    m_floating = floating;
    emit floatingChanged(m_floating);
}

void QSubWidget::setActive(bool active, bool showSideBar) {
    m_active = active;
    if (!drivesSideBar()) {
        return;
    }
    CWallSideBar* bar = wallSideBar();
    bar->setTarget(this);
    // The active surface watches the bar (an entering mouse keeps it up).
    bar->widget()->installEventFilter(this);
    bar->setFolded(true, false);
    if (showSideBar) {
        bar->setShown(true);
        bar->updatePosition();
        m_hideTimer.start(sideBarHideMs());
    } else {
        bar->setShown(false);
    }
}

void QSubWidget::onTimeOut() {
    if (m_leftHeld || !m_active) {
        return;
    }
    qCDebug(lcClient) << "fancyHide";
    m_hideTimer.stop();
    CWallSideBar* bar = wallSideBarExists() ? wallSideBar() : nullptr;
    if (bar != nullptr && bar->isShown()) {
        bar->setShown(false);
    }
}

void QSubWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawSurfaceMessage(painter, QRect(0, 0, width(), height()), m_message);
    if (m_picture && !m_picture->isNull()) {
        const QRect area = rect().adjusted(2, 2, -2, -2);
        painter.drawImage(QPoint(2, 2), m_picture->scaled(area.size(), Qt::IgnoreAspectRatio,
                                                          Qt::FastTransformation));
    }
}

void QSubWidget::resizeEvent(QResizeEvent* event) {
    m_centreX = width() / 2;
    m_centreY = height() / 2;
    m_deadZoneX = m_centreX / 5;
    m_deadZoneY = m_centreY / 5;
    m_renderFrame->setGeometry(rect());
    QFrame::resizeEvent(event);
    if (drivesSideBar()) {
        wallSideBar()->setTarget(this);
        wallSideBar()->updatePosition();
    }
}

void QSubWidget::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    if (drivesSideBar()) {
        wallSideBar()->updatePosition();
    }
}

void QSubWidget::enterEvent(QEvent* event) {
    QFrame::enterEvent(event);
    if (drivesSideBar()) {
        wallSideBar()->setTarget(this);
        wallSideBar()->updatePosition();
    }
}

void QSubWidget::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    if (!drivesSideBar()) {
        return;
    }
    // The bar lies over this surface's right edge: a pointer that moved onto it leaves it up
    // (the bar's own enter keeps it so). Hiding it there would let input through it again, and
    // the pointer would cross back and forth between the two.
    CWallSideBar* bar = wallSideBar();
    if (!bar->widget()->isVisible() || !bar->widget()->geometry().contains(QCursor::pos())) {
        bar->setShown(false);
    }
}

void QSubWidget::mousePressEvent(QMouseEvent* event) {
    // What a click reaches may delete this surface (a menu's loop in which its page goes): then
    // nothing of it is touched afterwards, and the event, accepted, goes no further.
    const QPointer<QSubWidget> self(this);
    if (event->button() == Qt::LeftButton) {
        m_leftHeld = true;
        // Watched before the press is told: what it starts may open a box at once.
        watchHeldWindow(true);
        emit action(this);
        if (!self) {
            return;
        }
        if (m_ptzMode) {
            m_runningDirection = m_currentDirection;
            emit sig_sendPtzCommand(m_runningDirection, 0);
        } else if (m_regionMode) {
            m_dragStart = event->pos();
            m_dragEnd = QPoint(0, 0);
            m_dragTimer = startTimer(kDragTickMs);
        }
    } else if (event->button() == Qt::RightButton) {
        emit sig_rightBtnClick();
        if (!self) {
            return;
        }
    }
    QFrame::mousePressEvent(event);
}

void QSubWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPointer<QSubWidget> self(this);
    if (event->button() == Qt::LeftButton) {
        emit DoubleClickVideoWidget(m_number);
        if (!self) {
            return;
        }
    }
    QFrame::mouseDoubleClickEvent(event);
}

void QSubWidget::showDirectionCursor(int direction) {
    if (direction < 0 || direction > 8) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    const QPixmap pixmap(QString::fromLatin1(kDirectionCursors[direction]));
    setCursor(QCursor(pixmap));  // the hot spot defaults to the pixmap's centre
}

void QSubWidget::ptzMove(const QPoint& position) {
    const int x = position.x();
    const int y = position.y();
    if (x < 0 || y < 0 || x > 2 * m_centreX || y > 2 * m_centreY) {
        setCursor(Qt::ArrowCursor);
        emit sig_sendPtzCommand(m_runningDirection, 1);
        m_runningDirection = 0;
        m_currentDirection = 0;
        return;
    }
    m_currentDirection = ptzDirectionAt(x - m_centreX, y - m_centreY, m_deadZoneX, m_deadZoneY);
    showDirectionCursor(m_currentDirection);
    if (m_leftHeld && (m_currentDirection != m_runningDirection || m_runningDirection == 0)) {
        if (m_runningDirection > 0) {
            emit sig_sendPtzCommand(m_runningDirection, 1);
            m_runningDirection = m_currentDirection;
        }
        if (m_currentDirection > 0) {
            emit sig_sendPtzCommand(m_currentDirection, 0);
            m_runningDirection = m_currentDirection;
        }
    }
}

void QSubWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_ptzMode) {
        ptzMove(event->pos());
    } else if (m_regionMode && m_leftHeld) {
        m_dragEnd = QPoint(qBound(0, event->pos().x(), 2 * m_centreX),
                           qBound(0, event->pos().y(), 2 * m_centreY));
    }
    QFrame::mouseMoveEvent(event);
}

void QSubWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_dragTimer) {
        QFrame::timerEvent(event);
        return;
    }
    if (m_leftHeld && m_dragEnd.x() > 0 && m_dragEnd.y() > 0) {
        emit sig_RectanglePoint(m_handle, m_dragStart, m_dragEnd);
    }
}

void QSubWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !m_leftHeld) {
        QFrame::mouseReleaseEvent(event);  // its end was told when the release was lost
        return;
    }
    if (event->button() == Qt::LeftButton && endPress()) {
        const QPoint size = m_dragStart - m_dragEnd;
        if (m_dragEnd == QPoint(0, 0) ||
            (std::abs(size.x()) < kMinRegionPx && std::abs(size.y()) < kMinRegionPx)) {
            return;
        }
        emit sig_selectRegion(m_handle, m_dragStart, m_dragEnd, width(), height());
        clearRegionDrag();
    }
    QFrame::mouseReleaseEvent(event);
}

void QSubWidget::closeEvent(QCloseEvent* event) {
    // The close of a floating surface (its title button, the window manager's close) docks it.
    if (m_floating) {
        event->ignore();
        setFloating(false);
        return;
    }
    QFrame::closeEvent(event);
}

void QSubWidget::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    endLostPress();
}

void QSubWidget::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        endLostPress();
    }
}

void QSubWidget::watchHeldWindow(bool on) {
    if (m_heldWindow) {
        m_heldWindow->removeEventFilter(this);
    }
    m_heldWindow = on ? window() : nullptr;
    if (m_heldWindow) {
        m_heldWindow->installEventFilter(this);
    }
}

void QSubWidget::endLostPress() {
    if (m_leftHeld && endPress()) {
        clearRegionDrag();
    }
}

bool QSubWidget::endPress() {
    m_leftHeld = false;
    watchHeldWindow(false);
    if (m_dragTimer != 0) {
        killTimer(m_dragTimer);
        m_dragTimer = 0;
    }
    if (m_ptzMode) {
        emit sig_sendPtzCommand(m_runningDirection, 1);
        m_runningDirection = 0;
        return false;
    }
    return m_regionMode;
}

void QSubWidget::clearRegionDrag() {
    m_dragStart = QPoint(0, 0);
    m_dragEnd = QPoint(0, 0);
    emit sig_RectanglePoint(m_handle, QPoint(0, 0), QPoint(0, 0));
}

bool QSubWidget::eventFilter(QObject* watched, QEvent* event) {
    if (m_leftHeld && watched == m_heldWindow &&
        (event->type() == QEvent::WindowBlocked || event->type() == QEvent::Hide ||
         event->type() == QEvent::WindowDeactivate)) {
        endLostPress();
        return false;
    }
    if (watched == m_renderFrame && event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        // A move with a button held reaches mouseMoveEvent by propagation; a plain move only
        // comes here (the render frame tracks the mouse, the surface does not).
        if (m_ptzMode && move->buttons() == Qt::NoButton) {
            ptzMove(m_renderFrame->mapToParent(move->pos()));
        }
        if (drivesSideBar()) {
            CWallSideBar* bar = wallSideBar();
            bar->setShown(true);
            if (move->pos().x() > width() - bar->widget()->width()) {
                bar->setFolded(false, false);
            } else {
                bar->setFolded(true, true);
                m_hideTimer.start(sideBarHideMs());
            }
        }
    } else if (wallSideBarExists() && watched == wallSideBar()->widget() &&
               event->type() == QEvent::Enter && drivesSideBar()) {
        m_hideTimer.stop();
    }
    return false;
}

#include "moc_SubWidget.cpp"
