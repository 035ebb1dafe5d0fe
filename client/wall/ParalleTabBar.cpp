// The slanted tab buttons and their masks, and the bar's tab placing and arrow scrolling.

#include "client/wall/ParalleTabBar.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>

// Shapes tabs as parallelograms and lays them in a row that scrolls by whole tabs. Neighbours
// overlap by kSlant, so a tab takes its width less kSlant. The bar keeps three figures:
// m_totalWidth is the room of all tabs, m_nextX the room of those from m_firstShown on, and
// m_availableWidth what the last resize left for them. The arrow slots move m_firstShown and
// m_nextX together, then layoutButtons() places the shown tabs from the left edge.
CParalleButton::CParalleButton(QWidget* parent) : QToolButton(parent) {
    QFont f = font();
    f.setPointSize(12);
    f.setFamily(QStringLiteral("Helvetica Neue"));
    setFont(f);
    setFocusPolicy(Qt::NoFocus);
}

void CParalleButton::setTextAndFit(const QString& text) {
    setText(text);
    fitWidth(height());
}

void CParalleButton::fitWidth(int h) {
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    if (h < lineHeight) {
        return;
    }
    // Height beyond one text line widens the tab by as much: text 60 wide, line height 16 and h 22
    // give 60 + 6 + 25 = 91. A height below one line leaves the size alone.
    resize(metrics.horizontalAdvance(text()) + (h - lineHeight) + 25, h);
}

void CParalleButton::setSize(int w, int h) {
    // The given width counts only while the height stays the same; a new height measures the width
    // from the text again and ignores w.
    if (h == height()) {
        resize(w, h);
    } else {
        fitWidth(h);
    }
}

void CParalleButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::gray);
    painter.drawLine(kSlant, 0, 0, height());
}

void CParalleButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    QPolygon shape;
    // At 91 by 22 the corners are (12,0), (0,22), (79,22) and (91,0). The next tab starts at 79,
    // so its left edge falls on this right edge, and a click near the slant reaches the tab seen
    // there.
    shape << QPoint(kSlant, 0) << QPoint(0, height()) << QPoint(width() - kSlant, height())
          << QPoint(width(), 0);
    setMask(QRegion(shape));
}

void CParalleButton::mousePressEvent(QMouseEvent* event) {
    QToolButton::mousePressEvent(event);
}

void CParalleButton::mouseReleaseEvent(QMouseEvent* event) {
    QToolButton::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) {
        emit RClicked(m_index);
    }
}

CParalleTabBar::CParalleTabBar(QWidget* parent) : QFrame(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    m_close = new QToolButton(this);
    m_close->setFixedSize(17, 16);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setStyleSheet(
        QStringLiteral("QToolButton{border:0px; border-radius:0px; background:transparent;}"
                       "QToolButton:hover,QToolButton:pressed{border:1px solid blue; "
                       "background:rgba(82,89,210,160);}"));
    m_previous = new QToolButton(this);
    m_previous->setFixedWidth(15);
    m_previous->setIcon(QIcon(QStringLiteral(":/arrowLeft.png")));
    m_previous->setStyleSheet(QStringLiteral("border-radius:0px;"));
    m_previous->hide();
    m_next = new QToolButton(this);
    m_next->setFixedWidth(15);
    m_next->setIcon(QIcon(QStringLiteral(":/arrowRight.png")));
    m_next->setStyleSheet(QStringLiteral("border-radius:0px;"));
    m_next->hide();
    connect(m_group, &QButtonGroup::idClicked, this, &CParalleTabBar::clicked);
    connect(m_close, &QToolButton::clicked, this, &CParalleTabBar::closedClicked);
    connect(m_previous, &QToolButton::clicked, this, &CParalleTabBar::onPreOne);
    connect(m_next, &QToolButton::clicked, this, &CParalleTabBar::onNxtOne);
}

void CParalleTabBar::setArrowsShown(bool shown) {
    m_previous->setVisible(shown);
    m_next->setVisible(shown);
    if (shown) {
        // Tabs are siblings of the arrows and newer ones lie on top, so the arrows are raised
        // again.
        m_previous->raise();
        m_next->raise();
    }
}

void CParalleTabBar::addTab(const QString& title) {
    auto* tab = new CParalleButton(this);
    tab->setTextAndFit(title);
    tab->setCheckable(true);
    const int index = m_tabs.size();
    m_group->addButton(tab, index);
    // Must come before the room is counted below, since a changed height also changes the width.
    tab->setSize(tab->width(), height());
    tab->move(m_nextX, 0);
    // A child added to a bar already on screen stays hidden until it is shown.
    tab->show();
    tab->setIndex(index);
    m_tabs.append(tab);
    const int room = tab->width() - CParalleButton::kSlant;
    m_totalWidth += room;
    m_nextX += room;
    m_close->raise();
    // Before the first resize m_availableWidth is 0, so the arrows come on with the first tab and
    // resizeEvent() decides anew.
    if (m_availableWidth < m_totalWidth) {
        setArrowsShown(true);
    }
    connect(tab, &CParalleButton::RClicked, this, &CParalleTabBar::RClicked);
}

void CParalleTabBar::removeTab(int index) {
    if (index < 0 || index >= m_tabs.size()) {
        return;
    }
    CParalleButton* tab = m_tabs.takeAt(index);
    const int room = tab->width() - CParalleButton::kSlant;
    m_totalWidth -= room;
    if (index < m_firstShown) {
        // A tab scrolled out of sight takes no room among the visible ones; the first shown
        // tab moves up one place with the tabs after it.
        --m_firstShown;
    } else {
        m_nextX -= room;
    }
    // Deleted at once, not later: do not call this from inside one of the tab's own signals.
    delete tab;
    // Scroll back while there is room, down to the first tab (the sums can drift when tab
    // widths change after they were counted, and the loop must end all the same).
    while (m_availableWidth >= m_nextX && m_firstShown > 0) {
        onPreOne();
    }
    if (m_availableWidth >= m_totalWidth) {
        setArrowsShown(false);
    }
}

bool CParalleTabBar::setCurrentIndex(int index) {
    if (index < 0 || index >= m_tabs.size()) {
        return false;
    }
    m_tabs.at(index)->setChecked(true);
    // The first tab offers no close button.
    m_close->setVisible(index != 0);
    return true;
}

void CParalleTabBar::layoutButtons() {
    int x = 0;
    for (int i = m_firstShown; i < m_tabs.size(); ++i) {
        CParalleButton* tab = m_tabs.at(i);
        tab->move(x, 0);
        tab->setSize(tab->width(), height());
        // Uses the width after setSize(), which may have measured it again; m_totalWidth and
        // m_nextX are not updated here.
        x += tab->width() - CParalleButton::kSlant;
    }
}

void CParalleTabBar::onPreOne() {
    if (m_firstShown == 0) {
        return;
    }
    // Stepped back first, so that it names the tab coming into view; onNxtOne() hides its tab
    // before stepping on.
    --m_firstShown;
    CParalleButton* tab = m_tabs.at(m_firstShown);
    tab->show();
    m_nextX += tab->width() - CParalleButton::kSlant;
    layoutButtons();
}

void CParalleTabBar::onNxtOne() {
    // Stops once the remaining tabs fit: with 200 available and four tabs of 79, m_nextX goes 316,
    // 237, 158, and a third step does nothing.
    if (m_availableWidth >= m_nextX || m_firstShown >= m_tabs.size()) {
        return;
    }
    CParalleButton* tab = m_tabs.at(m_firstShown);
    tab->hide();
    m_nextX -= tab->width() - CParalleButton::kSlant;
    ++m_firstShown;
    layoutButtons();
}

void CParalleTabBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_availableWidth = width() - kButtonRoom;
    layoutButtons();
    // Each button is placed from the one before, so this order matters: at width 500 the close
    // button lands at 477, next at 466 and previous at 452, all right of the 430 left for tabs.
    m_close->move(width() - m_close->width() - 6, (height() - m_close->height()) / 2);
    m_next->setFixedHeight(height());
    m_previous->setFixedHeight(height());
    m_next->move(m_close->x() - 11, 0);
    m_previous->move(m_next->x() - 14, 0);
    // Compares the room of all tabs, not m_nextX, so the arrows stay while tabs are scrolled out
    // of sight.
    setArrowsShown(m_totalWidth > m_availableWidth);
}

void CParalleTabBar::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
}

CWndTabBar::CWndTabBar(QWidget* parent) : CParalleTabBar(parent) {
    setFixedHeight(kHeight);
}

#include "moc_ParalleTabBar.cpp"
