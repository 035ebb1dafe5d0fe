// The side bar: folding and fading, its two painted items, and placing the PTZ and colour panels.

#include "client/wall/SideBar.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolTip>
#include <QWindow>

#include "client/foundation/InitLanguage.h"
#include "client/wall/ColorControlWidget.h"
#include "client/wall/PtzCtrlPanel.h"

namespace {

int g_defaultFadeMs = SideBar::kDefaultFadeMs;

QColor shade(int r, int g, int b, int alpha) {
    return QColor(r, g, b, alpha);
}

constexpr double kSmallestLabelPoints = 6.0;

}  // namespace

SideBar::SideBar(QWidget* parent) : QFrame(parent) {
    m_fade = new QPropertyAnimation(this, "fader", this);
    m_fade->setDuration(g_defaultFadeMs);
    m_fade->setEndValue(0.0f);
    connect(m_fade, &QPropertyAnimation::finished, this,
            qOverload<>(&SideBar::onAnimationFinished));

    resize(sizeHint());
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    // A window of its own that follows the wall: it never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowOpacity(0.9);

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &SideBar::onFocusWindowChanged);

    m_colour = new CColorControlWidget(this);
    m_colour->installEventFilter(this);
    m_colour->hide();
    m_ptz = new CPtzCtrlPanel(this);
    m_ptz->installEventFilter(this);
    m_ptz->hide();

    CInitLanguage* language = CInitLanguage::instance();
    QAction* ptz = addAction(language->getString(QStringLiteral("Title.PTZ")), QIcon());
    connect(ptz, &QAction::toggled, this, &SideBar::onPTZContral);
    QAction* colour = addAction(language->getString(QStringLiteral("Title.ColorTitle")), QIcon());
    connect(colour, &QAction::toggled, this, &SideBar::onColorContral);
}

SideBar::~SideBar() {
    // The panels go first, unwatched: hiding an open panel while it is destroyed must not
    // reach back into the bar's items.
    m_fade->stop();
    m_ptz->removeEventFilter(this);
    m_colour->removeEventFilter(this);
    delete m_ptz;
    delete m_colour;
}

void SideBar::setDefaultFadeMs(int ms) {
    g_defaultFadeMs = ms;
}

void SideBar::setFadeMs(int ms) {
    m_fade->setDuration(ms);
}

void SideBar::setTarget(QWidget* target) {
    raise();
    if (target != m_target) {
        if (m_target) {
            m_target->removeEventFilter(this);
            disconnect(m_target, &QObject::destroyed, this, nullptr);
        }
        m_target = target;
        if (target) {
            target->installEventFilter(this);
            connect(target, &QObject::destroyed, this, [this] { followTarget(false); });
        }
    }
    watchTargetWindow();
    followTarget(target && target->isVisible() && !target->window()->isMinimized());
}

void SideBar::setVisible(bool visible) {
    QFrame::setVisible(visible && m_targetShown);
}

void SideBar::watchTargetWindow() {
    QWidget* window = m_target ? m_target->window() : nullptr;
    if (m_targetWindow && m_targetWindow != window && m_targetWindow != m_target) {
        m_targetWindow->removeEventFilter(this);
    }
    m_targetWindow = window;
    if (window) {
        window->installEventFilter(this);  // once: a filter installed again replaces itself
    }
}

void SideBar::followWindowMove() {
    const QPoint before = pos();
    updatePosition();
    const QPoint by = pos() - before;
    if (by.isNull()) {
        return;
    }
    for (QWidget* panel : {static_cast<QWidget*>(m_ptz), static_cast<QWidget*>(m_colour)}) {
        if (panel->isVisible()) {
            panel->move(panel->pos() + by);
        }
    }
}

bool SideBar::targetInFront() const {
    const QWindow* focus = QGuiApplication::focusWindow();
    while (focus != nullptr && focus->parent() != nullptr) {
        focus = focus->parent();  // a native child (a video's render surface): its top level
    }
    if (focus == nullptr || !m_target || focus->type() == Qt::Popup ||
        focus->type() == Qt::ToolTip) {
        return true;  // another program, or a menu or tip over anything
    }
    // A target whose window stays on top (the wall undocked for several screens) is covered by
    // no other window of the program, whichever holds the focus.
    const QWidget* targetWindow = m_target->window();
    if (focus == targetWindow->windowHandle() ||
        targetWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        return true;
    }
    // A target's window kept above the focus window (the map's video box over the main window)
    // is not covered by it.
    const QWindow* handle = targetWindow->windowHandle();
    if (handle != nullptr && handle->transientParent() == focus) {
        return true;
    }
    // The bar's own windows (the panels and what they host) keep it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() != focus) {
            continue;
        }
        for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
            if (p == this || p == m_ptz || p == m_colour) {
                return true;
            }
        }
    }
    return false;
}

void SideBar::onFocusWindowChanged() {
    // Hidden for another window in front; shown again by the target (a pointer over its video,
    // its page shown), never here: a bar shown as the focus moves could take the focus itself.
    if (m_target && isVisible() && !targetInFront()) {
        followTarget(false);
    }
}

void SideBar::followTarget(bool targetShown) {
    // Another window of the program in front of the target's (the playback page, a dialog)
    // covers the wall: the bar, a window of its own, would float over it.
    targetShown = targetShown && targetInFront();
    m_targetShown = targetShown;
    if (!targetShown) {
        m_ptz->hide();
        m_colour->hide();
        hide();
        return;
    }
    const bool onTop = m_target->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop != windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        setStaysOnTop(onTop);
    }
    if (!isVisible()) {
        show();
        updatePosition();
    }
    raise();
    applyInputTransparency();
}

void SideBar::setStaysOnTop(bool on) {
    // A new flag hides a shown window, which is shown again: an open panel stays open, its item
    // ticked.
    m_changingFlags = true;
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_ptz),
                       static_cast<QWidget*>(m_colour)}) {
        const bool shown = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown) {
            w->show();
        }
    }
    m_changingFlags = false;
}

void SideBar::applyInputTransparency() {
    const bool through = !m_shown;
    if (windowFlags().testFlag(Qt::WindowTransparentForInput) == through) {
        return;
    }
    // Set on the native window alone: through QWidget the flag would hide and show the bar.
    const Qt::WindowFlags flags = windowFlags() ^ Qt::WindowTransparentForInput;
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) {
        window->setFlags(flags);
        m_inputRegionSet = true;
    }
}

void SideBar::refreshInputRegion() {
    // Taking input back, the window system's input region is made the window's size at that
    // moment, and it keeps that size: a bar folded then (12 px) would take clicks on its
    // leftmost 12 px alone once it unfolds. It is made again at every new size.
    QWindow* window = windowHandle();
    if (!m_inputRegionSet || !m_shown || window == nullptr) {
        return;
    }
    const Qt::WindowFlags flags = windowFlags();
    window->setFlags(flags | Qt::WindowTransparentForInput);
    window->setFlags(flags);
}

void SideBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    refreshInputRegion();
}

void SideBar::setFolded(bool fold, bool animate) {
    if (fold && m_folded) {
        return;
    }
    if (animate && fold) {
        if (m_fade->state() != QAbstractAnimation::Running) {
            m_fade->start();
        }
        return;
    }
    m_fade->stop();
    m_fader = 1.0f;
    m_folded = fold;
    settle();
}

void SideBar::onAnimationFinished(bool finished) {
    if (finished) {
        setFolded(m_fader == 0.0f, false);
    }
    settle();
}

void SideBar::settle() {
    m_fader = 1.0f;
    resize(sizeHint());
    updatePosition();
    update();
}

void SideBar::setShown(bool shown) {
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    applyInputTransparency();
    update();
}

void SideBar::setFader(float fader) {
    m_fader = fader;
    update();
}

QSize SideBar::sizeHint() const {
    const int bands = m_items.size() * kItemHeight;
    if (m_folded) {
        int height = bands;
        if (m_target) {
            height = qMin(height, m_target->height());
        }
        return QSize(kFoldedWidth, height);
    }
    return QSize(kUnfoldedWidth, bands);
}

void SideBar::updatePosition() {
    if (!m_target) {
        return;
    }
    const QSize s = sizeHint();
    resize(s);
    const int x = qMax(0, m_target->width() - s.width());
    const int y = qMax(0, m_target->height() - s.height()) / 2;
    const QPoint p = m_target->mapToGlobal(QPoint(x, y));
    if (pos() != p) {
        move(p);
    }
}

CColorControlWidget* SideBar::colorPanel() {
    return m_colour;
}

CPtzCtrlPanel* SideBar::ptzPanel() {
    return m_ptz;
}

void SideBar::setColorValues(int brightness, int contrast, int saturation, int hue) {
    m_colour->setColorValues(brightness, contrast, saturation, hue);
}

void SideBar::setPtzExtendPanel(QWidget* panel) {
    m_ptz->setExtendPanel(panel);
}

QAction* SideBar::addAction(const QString& text, const QIcon& icon) {
    auto* item = new QAction(icon, text, this);
    item->setCheckable(true);
    m_items.append(item);
    update();
    return item;
}

int SideBar::firstBandTop() const {
    return height() / 2 - (m_items.size() * kItemHeight) / 2;
}

QAction* SideBar::actionAt(const QPoint& p) const {
    int y = firstBandTop();
    for (QAction* item : m_items) {
        if (QRect(0, y, width(), kItemHeight).contains(p)) {
            return item;
        }
        y += kItemHeight;
    }
    return nullptr;
}

void SideBar::paintEvent(QPaintEvent* event) {
    if (!m_shown) {
        return;
    }
    QPainter painter(this);
    const int a = static_cast<int>(m_fader * 200);
    if (m_folded) {
        const QPixmap arrow(CInitLanguage::instance()->skinPath() +
                            QStringLiteral("/icon/arrow_left.png"));
        painter.drawPixmap(1, static_cast<int>(height() / 2.0), arrow);
        return;
    }
    QFont font(QStringLiteral("Helvetica Neue"));
    painter.setFont(font);
    const QRect area = event->rect();
    painter.fillRect(area, shade(125, 125, 125, a));
    painter.setPen(shade(125, 125, 125, a));
    painter.drawLine(area.topRight(), area.bottomRight());
    int y = area.height() / 2 - (m_items.size() * kItemHeight) / 2;
    for (int i = 0; i < m_items.size(); ++i) {
        QAction* item = m_items.at(i);
        const QRect r(0, y, width(), kItemHeight);
        const bool on = item->isChecked();
        if (on) {
            painter.fillRect(r, shade(19, 19, 19, a));
            painter.setPen(shade(9, 9, 9, a));
            painter.drawLine(r.topLeft(), r.topRight());
        }
        if (i == m_items.size() - 1) {
            painter.setPen(shade(15, 15, 15, a));
            painter.drawLine(0, r.bottom() - 1, width(), r.bottom() - 1);
            painter.setPen(shade(55, 55, 55, a));
            painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        if (!on) {
            painter.setPen(shade(15, 15, 15, a));
            painter.drawLine(r.topLeft(), r.topRight());
            painter.setPen(shade(55, 55, 55, a));
            painter.drawLine(0, r.top() + 1, width(), r.top() + 1);
        }
        item->icon().paint(&painter, QRect(0, y, width(), 40), Qt::AlignCenter, QIcon::Normal,
                           QIcon::Off);
        painter.setPen(on ? shade(255, 255, 255, a) : shade(217, 217, 217, a));
        const QRect label(kLabelMargin, y + 40, width() - 2 * kLabelMargin, 15);
        painter.setFont(labelFont(font, item->text(), label.width()));
        painter.drawText(
            label, Qt::AlignCenter,
            painter.fontMetrics().elidedText(item->text(), Qt::ElideRight, label.width()));
        y += kItemHeight;
    }
}

QFont SideBar::labelFont(QFont font, const QString& text, int width) {
    if (font.pointSizeF() <= 0) {
        font.setPointSizeF(QFontInfo(font).pointSizeF());
    }
    while (QFontMetrics(font).horizontalAdvance(text) > width &&
           font.pointSizeF() > kSmallestLabelPoints) {
        font.setPointSizeF(qMax(kSmallestLabelPoints, font.pointSizeF() - 0.5));
    }
    return font;
}

bool SideBar::event(QEvent* event) {
    // An item's whole label is the tip over it (a label cut even at the smallest size).
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        QAction* item = m_folded ? nullptr : actionAt(at);
        if (item != nullptr) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), item->text(), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QFrame::event(event);
}

void SideBar::enterEvent(QEvent*) {
    setShown(true);
}

void SideBar::mouseMoveEvent(QMouseEvent*) {
    setFolded(false, false);
}

void SideBar::leaveEvent(QEvent*) {
    setFolded(true, true);
    if (QCursor::pos().x() >= mapToGlobal(QPoint(width(), 0)).x()) {
        setShown(false);
    }
}

void SideBar::mousePressEvent(QMouseEvent* event) {
    QAction* item = actionAt(event->pos());
    if (item != nullptr) {
        item->toggle();
        emit itemPressed(item);
    }
    update();
}

void SideBar::mouseReleaseEvent(QMouseEvent* event) {
    if (QAction* item = actionAt(event->pos())) {
        emit itemClicked(item);
    }
    update();
}

void SideBar::placePanel(QWidget* panel, int below, bool on) {
    if (on) {
        if (panel->layout() != nullptr) {
            panel->layout()->activate();  // its final width, before it is placed
        }
        const QRect bar = geometry();
        const QPoint topLeft = isWindow() ? bar.topLeft() : mapToGlobal(QPoint(0, 0));
        panel->move(topLeft.x() - panel->width(), topLeft.y() + below);
        panel->show();
    } else {
        panel->hide();
    }
}

void SideBar::onPTZContral(bool on) {
    placePanel(m_ptz, 0, on);
}

void SideBar::onColorContral(bool on) {
    placePanel(m_colour, kItemHeight, on);
}

bool SideBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_targetWindow && event->type() == QEvent::Move && isVisible()) {
        followWindowMove();
    }
    if (watched == m_target && m_target) {
        // A page, window or tab that hides the target (or a minimised window) hides the bar.
        if (event->type() == QEvent::Show) {
            followTarget(!m_target->window()->isMinimized());
        } else if (event->type() == QEvent::Hide) {
            followTarget(false);
        }
        return false;
    }
    if (watched == m_targetWindow) {
        return false;
    }
    if (event->type() == QEvent::Hide && m_items.size() >= 2 && !m_changingFlags) {
        if (watched == m_ptz) {
            m_items.at(0)->setChecked(false);
        } else if (watched == m_colour) {
            m_items.at(1)->setChecked(false);
        }
    }
    return false;
}

void installLiveSideBar() {
    setWallSideBarFactory([]() -> CWallSideBar* { return new SideBar; });
}

#include "moc_SideBar.cpp"
