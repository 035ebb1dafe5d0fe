// The main tabs: icons by title, close buttons on hover, the selected tab, dragging the window,
// cut titles and the row's scrolling.

#include "client/shell/MainTabBar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolTip>

#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/PlainToolTip.h"
#include "client/widgets/WindowDragFilter.h"

namespace {
// Tab icons by the UI text of their title key; the first match wins.
const struct {
    const char* key;
    const char* icon;
} kTabIcons[] = {
    {"ViewCtrl.RealPlay", ":/release/skin/Rovana/icon/realplay.png"},
    {"ViewCtrl.Playback", ":/release/skin/Rovana/icon/playback.png"},
    {"ViewCtrl.EMap", ":/release/skin/Rovana/icon/emap.png"},
    {"ViewCtrl.ControlPanel", ":/release/skin/Rovana/icon/controlpanel.png"},
    {"Title.LocalConfig", ":/release/skin/Rovana/icon/localconfig.png"},
    {"Title.Decoder", ":/release/skin/Rovana/icon/decorder.png"},
    {"Title.Tour", ":/release/skin/Rovana/icon/tour.png"},
    {"Title.AlarmSet", ":/release/skin/Rovana/icon/alarm.png"},
};

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setFixedWidth(20);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);  // the bar's height
    button->hide();
    return button;
}
}  // namespace

int controlPanelTabId() {
    return isEmbeddedBuild() ? 2 : 3;
}

// Shows the part of the tab row that fits: the row is as wide as the view, or as its least width
// when that is more, and then moved left by the scrolled offset. The bar's arrows show while the
// row is wider than the view. Its least width is none, so the row never widens the window. The
// selected tab is brought in whole when it is selected and whenever the view or the row changes
// width; the arrows scroll freely in between.
class CTabRowView : public QWidget {
public:
    CTabRowView(QWidget* parent, QToolButton* back, QToolButton* forward)
        : QWidget(parent), m_row(new QWidget(this)), m_back(back), m_forward(forward) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    QWidget* row() const { return m_row; }
    QSize sizeHint() const override { return m_row->sizeHint(); }
    QSize minimumSizeHint() const override { return QSize(0, m_row->minimumSizeHint().height()); }

    void setCurrent(QWidget* tab) {
        m_current = tab;
        place(true);
    }
    // Scrolls by one tab towards the row's start (-1) or its end (1).
    void scrollBy(int direction);

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();  // the row's wish is the view's
            place(false);
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place(event->size().width() != event->oldSize().width());
    }

private:
    // Lays the row out at the view's width, scrolled by the offset (first changed so that the
    // selected tab shows whole, when asked or when the row's width changed), and shows the arrows
    // that apply.
    void place(bool showCurrent);
    int overflow() const { return m_row->width() - width(); }

    QWidget* m_row;
    QToolButton* m_back;
    QToolButton* m_forward;
    QPointer<QWidget> m_current;
    int m_offset = 0;  // how far the row is scrolled, in pixels
};

void CTabRowView::place(bool showCurrent) {
    if (!m_row->layout()) {
        return;  // not built yet
    }
    const int rowWidth = qMax(width(), m_row->minimumSizeHint().width());
    showCurrent = showCurrent || rowWidth != m_row->width();  // tabs came or went
    m_row->resize(rowWidth, height());
    m_row->layout()->setGeometry(m_row->rect());  // the tabs' places now, also while hidden
    if (showCurrent && m_current && !m_current->isHidden()) {
        const QRect tab = m_current->geometry();
        if (tab.left() < m_offset) {
            m_offset = tab.left();
        } else if (tab.right() >= m_offset + width()) {
            m_offset = tab.right() + 1 - width();
        }
    }
    // Within the row's margins of either end, the row shows that end.
    const QMargins margins = m_row->layout()->contentsMargins();
    m_offset = m_offset <= margins.left() ? 0 : m_offset;
    m_offset = m_offset >= overflow() - margins.right() ? overflow() : m_offset;
    m_offset = qMax(m_offset, 0);
    m_row->move(-m_offset, 0);
    m_back->setVisible(overflow() > 0);
    m_forward->setVisible(overflow() > 0);
    m_back->setEnabled(m_offset > 0);
    m_forward->setEnabled(m_offset < overflow());
}

// Towards the end, the first tab that runs past the view's right edge comes in whole; towards
// the start, the last one that runs past its left edge.
void CTabRowView::scrollBy(int direction) {
    QLayout* row = m_row->layout();
    for (int i = 0; i < row->count(); ++i) {
        QWidget* tab = row->itemAt(direction > 0 ? i : row->count() - 1 - i)->widget();
        if (!tab || tab->isHidden() || tab->width() == 0) {
            continue;
        }
        const QRect r = tab->geometry();
        if (direction < 0 && r.left() < m_offset) {
            m_offset = r.left();
            break;
        }
        if (direction > 0 && r.right() >= m_offset + width()) {
            m_offset = r.right() + 1 - width();
            break;
        }
    }
    place(false);
}

CMainTabButton::CMainTabButton(QWidget* parent) : QToolButton(parent) {}

int CMainTabButton::frameWidth() const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, 0), this).width();
}

void CMainTabButton::setTitleKeptWhole(bool whole) {
    m_titleKeptWhole = whole;
    updateGeometry();
}

QSize CMainTabButton::minimumSizeHint() const {
    const QSize whole = sizeHint();
    if (m_titleKeptWhole) {
        return whole;
    }
    const int cut = fontMetrics().horizontalAdvance(QStringLiteral("\u2026"));
    const int least = qMax(iconSize().width(), cut) + frameWidth();
    return QSize(qMin(least, whole.width()), whole.height());
}

// The button gives its title the room that QToolButton does: its width less the frame and a
// space on either side.
QString CMainTabButton::shownText() const {
    const int room = width() - frameWidth() - 2 * fontMetrics().horizontalAdvance(QLatin1Char(' '));
    return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(room, 0));
}

bool CMainTabButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // The whole title, only when it is cut.
        if (shownText() != text()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(text()),
                               this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QToolButton::event(event);
}

void CMainTabButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

CMainTab::CMainTab(QWidget* parent)
    : QFrame(parent), m_tabButton(new CMainTabButton(this)), m_closeButton(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0);
    m_tabButton->setObjectName(QStringLiteral("MainTabButton"));
    m_tabButton->setCheckable(true);
    m_tabButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(m_tabButton);
    connect(m_tabButton, &QToolButton::clicked, this, &CMainTab::clicked);
    setObjectName(QStringLiteral("MainTab"));

    m_closeButton->hide();
    m_closeButton->setFixedSize(17, 16);
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setStyleSheet(
        QStringLiteral("QToolButton{border:0px; border-radius:0px; background:transparent;}"
                       "QToolButton:hover,QToolButton:pressed{border:1px solid blue; "
                       "background:rgba(82,89,210,160);}"));
    connect(m_closeButton, &QToolButton::clicked, this, &CMainTab::onClosed);
}

CMainTab::~CMainTab() = default;

void CMainTab::setClosable(bool closable) {
    m_closable = closable;
    m_tabButton->setTitleKeptWhole(!closable);
}

QString CMainTab::iconOf(const QString& text) {
    for (const auto& row : kTabIcons) {
        if (text == CInitLanguage::instance()->getString(QLatin1String(row.key))) {
            return QLatin1String(row.icon);
        }
    }
    return QString();
}

void CMainTab::setTitle(const QString& text) {
    m_tabButton->setText(text);
    m_tabButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QString icon = iconOf(text);
    m_tabButton->setIcon(icon.isEmpty() ? QIcon() : QIcon(icon));
    m_tabButton->setIconSize(QSize(64, 64));
}

void CMainTab::onClosed() {
    emit closed(m_tabButton);
}

void CMainTab::enterEvent(QEvent* event) {
    QFrame::enterEvent(event);
    if (m_closable) {
        m_closeButton->show();
        m_closeButton->raise();
    }
}

void CMainTab::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    if (m_closable) {
        m_closeButton->hide();
    }
}

void CMainTab::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_closeButton->move(width() - 18, 1);
}

CMainTabBar::CMainTabBar(QWidget* window)
    : QFrame(window),
      m_group(new QButtonGroup(this)),
      m_back(arrowButton(this, Qt::LeftArrow, "MainTabBack")),
      m_forward(arrowButton(this, Qt::RightArrow, "MainTabForward")) {
    new CWindowDragFilter(this, window);  // the bar's free area drags the window
    m_view = new CTabRowView(this, m_back, m_forward);
    m_spacer = new QWidget(m_view->row());
    m_layout = new QHBoxLayout(m_view->row());
    m_group->setExclusive(true);
    m_spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout->setContentsMargins(1, 0, 1, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_spacer);
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(m_view);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    setFixedHeight(90);
    setObjectName(QStringLiteral("MainTabBar"));
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_view->setCurrent(m_tabs.value(id));  // a tab clicked where it is cut shows whole
        emit tabChanged(id);
    });
    connect(m_back, &QToolButton::clicked, this, [this] { m_view->scrollBy(-1); });
    connect(m_forward, &QToolButton::clicked, this, [this] { m_view->scrollBy(1); });
}

CMainTabBar::~CMainTabBar() = default;

QRect CMainTabBar::tabArea() const {
    return m_view->geometry();
}

int CMainTabBar::currentId() const {
    return m_group->checkedButton() ? m_group->checkedId() : -1;
}

QList<int> CMainTabBar::shownOrder() const {
    QList<int> ids;
    for (int i = 0; i < m_layout->count(); ++i) {
        auto* tab = qobject_cast<CMainTab*>(m_layout->itemAt(i)->widget());
        if (tab && !tab->isHidden()) {
            ids << m_tabs.key(tab);
        }
    }
    return ids;
}

int CMainTabBar::addTab(const QString& title, bool closable, int id) {
    if (id == -1) {
        id = m_nextId++;
    }
    if (m_tabs.contains(id)) {
        setCurrentIndex(id);
        return id;
    }
    auto* tab = new CMainTab(m_view->row());
    tab->setTitle(title);
    tab->setClosable(closable);
    tab->tabButton()->setAutoRaise(true);
    m_group->addButton(tab->tabButton(), id);
    m_tabs.insert(id, tab);
    m_layout->addWidget(tab);
    moveToEnd(m_spacer);
    connect(tab, &CMainTab::closed, this, &CMainTabBar::onClosed);
    return id;
}

void CMainTabBar::moveToEnd(QWidget* widget) {
    m_layout->removeWidget(widget);
    m_layout->addWidget(widget);
}

void CMainTabBar::setCurrentIndex(int id) {
    CMainTab* tab = m_tabs.value(id);
    if (!tab) {
        return;
    }
    tab->tabButton()->setChecked(true);
    if (tab->isHidden()) {
        moveToEnd(tab);
        moveToEnd(m_spacer);
        tab->show();
    }
    m_view->setCurrent(tab);
}

void CMainTabBar::onClosed(QToolButton* button) {
    if (!button) {
        return;
    }
    if (CMainTab* tab = m_tabs.value(m_group->id(button))) {
        tab->hide();
    }
    const int controlPanel = controlPanelTabId();
    setCurrentIndex(controlPanel);
    emit tabChanged(controlPanel);
}
