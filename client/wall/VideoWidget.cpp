// The video window: title strip over its surface, active border, reports relayed to the wall.

#include "client/wall/VideoWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "client/wall/RenderFrame.h"
#include "client/wall/SubWidget.h"
#include "client/wall/VideoWnd.h"

namespace {

// Builds one window of a video wall, a title strip above a render surface, and links the two to
// the wall. Mouse reports from the surface either pass through slots here, which put the window's
// native handle in front, or go straight from the surface to the wall. In the other direction,
// titles, messages and resets come in as this object's own signals, connected to its own slots.
// The active flag decides the one-pixel border and is passed on to the surface, which handles the
// side bar.
const char* const kTitleStripStyle =
    "QWidget{border: 0px outset gray;border-bottom: 1px outset gray;border-top-left-radius:6px;"
    "border-top-right-radius:6px;background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
    "stop:0 rgba(249, 249, 249, 255),stop:1 rgba(221, 218, 217, 255));}";

}  // namespace

CVideoWidget::CVideoWidget(QWidget* owner, int number) : QFrame(owner), m_number(number) {
    // Queued connections copy their arguments by registered type, so signals carrying these enums
    // could not cross threads without this.
    qRegisterMetaType<Btn_type_EX>("Btn_type_EX");
    qRegisterMetaType<WndMessage_type>("WndMessage_type");
    setObjectName(QStringLiteral("CVideoWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSpacing(1);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_titleStrip = new QWidget(this);
    m_titleStrip->setFixedHeight(25);
    m_titleStrip->setStyleSheet(QLatin1String(kTitleStripStyle));
    m_titleLayout = new QHBoxLayout(m_titleStrip);
    m_titleLayout->setSpacing(16);
    m_titleLayout->setContentsMargins(6, 0, 6, 0);
    m_titleLabel = new QLabel(m_titleStrip);
    m_titleLabel->setTextFormat(Qt::PlainText);  // device and channel names, never markup
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{color:#333333}"));
    m_titleLayout->addWidget(m_titleLabel);
    m_titleLayout->addStretch();
    m_mainLayout->addWidget(m_titleStrip);
    m_surfaceBox = new QVBoxLayout;
    // The one-pixel margin keeps the surface off the left, right and bottom edges, where
    // paintEvent draws the active border.
    m_surfaceBox->setContentsMargins(1, 1, 1, 1);
    m_mainLayout->addLayout(m_surfaceBox);
    // The surface's constructor connects its double click to slot_dbVideoWidget itself when its
    // owner is a CVideoWidget; a second connect below would report each double click twice.
    m_surface = new QSubWidget(this, number);
    m_surfaceBox->addWidget(m_surface);

    m_handle = m_surface->getHWND();

    connect(m_surface, &QSubWidget::action, this, &CVideoWidget::slot_onMousePress);
    connect(m_surface, &QSubWidget::sig_sendPtzCommand, this, &CVideoWidget::slot_sendPtzCommand);
    connect(m_surface, &QSubWidget::sig_rightBtnClick, this, &CVideoWidget::slot_OnMouseRightClick);
    connect(m_surface, &QSubWidget::floatingChanged, this, &CVideoWidget::slot_OnFloatingChanged);
    // Signals connected to the object's own slots: an emit from another thread is queued and runs
    // in this widget's thread, where touching the label and surface is allowed.
    connect(this, &CVideoWidget::sig_setBtnCheck, this, &CVideoWidget::slot_setBtnCheck);
    connect(this, &CVideoWidget::sig_resetWnd, this, &CVideoWidget::slot_resetWnd);
    connect(this, &CVideoWidget::sig_wndMesInfo, this, &CVideoWidget::slot_wndMesInfo);
    // The owner, when it is a wall, receives the window's signals; a plain parent gets none.
    auto* wall = qobject_cast<CVideoWnd*>(owner);
    if (wall == nullptr) {
        return;
    }
    // These three skip this widget because the surface already sends its handle with them.
    connect(m_surface, &QSubWidget::sig_RectanglePoint, wall, &CVideoWnd::sig_RectanglePoint);
    connect(m_surface, &QSubWidget::pictureRefused, wall, &CVideoWnd::pictureRefused);
    connect(m_surface, &QSubWidget::sig_selectRegion, wall, &CVideoWnd::sig_SelectRegion);
    connect(this, &CVideoWidget::sig_activWnd, wall, &CVideoWnd::slot_setActiveWnd);
    connect(this, &CVideoWidget::sig_OnBtnClick, wall,
            qOverload<void*, Btn_type_EX>(&CVideoWnd::slot_OnWndBtnClicked));
    connect(this, &CVideoWidget::sig_dbWndclick, wall, &CVideoWnd::slot_dbWndClick);
    connect(this, &CVideoWidget::sig_sendPtzCommand, wall, &CVideoWnd::sig_SendPtzCommand);
    connect(this, &CVideoWidget::sig_OnMouseRightBtnClick, wall,
            &CVideoWnd::slot_OnRightMouseClick);
    connect(this, &CVideoWidget::sig_RectanglePoint, wall, &CVideoWnd::sig_RectanglePoint);
}

CRenderFrame* CVideoWidget::renderFrame() const {
    return m_surface->renderFrame();
}

QString CVideoWidget::titleText() const {
    return m_titleLabel->text();
}

void CVideoWidget::setActive(bool active, bool showSideBar) {
    // A repeated call does nothing, even with a different showSideBar: an already active window
    // must be deactivated first to bring up the bar this way.
    if (active == m_active) {
        return;
    }
    m_active = active;
    m_surface->setActive(active, showSideBar);
    // Only the outer one-pixel ring is repainted: for a 100x80 window, the full rectangle minus
    // the 98x78 one inside it.
    update(QRegion(rect()).subtracted(QRegion(rect().adjusted(1, 1, -1, -1))));
}

void CVideoWidget::setSurfaceAcceptDrops(bool accept) {
    // The render frame covers the whole surface, so drops and mouse events arrive there first.
    renderFrame()->setAcceptDrops(accept);
}

void CVideoWidget::installSurfaceEventFilter(QObject* filter) {
    // Qt runs the filter installed last first, so one that returns true also hides the event from
    // the surface's own filter.
    renderFrame()->installEventFilter(filter);
}

int CVideoWidget::showPicture(const QString& file) {
    return m_surface != nullptr ? m_surface->showPicture(file) : -1;
}

void CVideoWidget::stopPicture() {
    m_surface->stopPicture();
}

void CVideoWidget::setSelectMode(int mode) {
    m_surface->setSelectMode(mode);
}

void CVideoWidget::repaintSurface() {
    // A closed video leaves its last picture in the frame: repainting clears it.
    renderFrame()->clearPicture();
    m_surface->repaint();
}

bool CVideoWidget::isSurfaceFloating() const {
    return m_surface->isFloating();
}

void CVideoWidget::setTitleVisible(bool visible) {
    m_titleStrip->setVisible(visible);
}

void CVideoWidget::setSubFloating(bool floating) {
    m_surface->setFloating(floating);
}

void CVideoWidget::slot_onMousePress(QSubWidget* surface) {
    emit sig_activWnd(surface->getHWND());
}

void CVideoWidget::slot_OnMouseRightClick() {
    // The surface emits action for the left button only, so a right click has to activate the
    // window here, before the wall hears of the click.
    emit sig_activWnd(m_handle);
    emit sig_OnMouseRightBtnClick(m_handle);
}

void CVideoWidget::slot_dbVideoWidget() {
    emit sig_dbWndclick(m_handle);
}

void CVideoWidget::slot_sendPtzCommand(int command, int parameter) {
    // Parameter 0 starts the movement in the direction given by command, 1 stops it.
    emit sig_sendPtzCommand(m_handle, command, parameter);
}

void CVideoWidget::slot_RectanglePoint(QPoint first, QPoint second) {
    emit sig_RectanglePoint(m_handle, first, second);
}

void CVideoWidget::slot_OnFloatingChanged(bool floating) {
    emit floatingChanged(m_handle, floating);
}

void CVideoWidget::slot_setBtnCheck(Btn_type_EX, bool) {}

void CVideoWidget::slot_resetWnd() {
    // Also returns the mouse mode to normal; a still picture stays until stopPicture.
    m_surface->reset();
    m_titleLabel->clear();
}

void CVideoWidget::slot_wndMesInfo(WndMessage_type type, int, QString text) {
    if (type == MSG_TITLE) {
        m_titleLabel->setText(text);
    } else if (type == MSG_TEXT) {
        m_surface->setMessage(text);
    }
}

void CVideoWidget::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!m_active) {
        return;
    }
    QPainter painter(this);
    painter.setPen(activeBorderColor());
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so a
    // 100-pixel-wide window needs 99 to keep its right edge visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CVideoWidget::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // A floating surface is a top-level window of its own and must not be pulled back into the
    // layout.
    if (m_surface->isFloating()) {
        return;
    }
    if (m_surfaceBox->indexOf(m_surface) < 0) {
        m_surfaceBox->addWidget(m_surface);
    } else {
        m_surfaceBox->invalidate();
    }
}

#include "moc_VideoWidget.cpp"
