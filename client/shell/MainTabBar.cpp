// The main tabs: icons by title, close buttons on hover, the selected tab, dragging the window.

#include "client/shell/MainTabBar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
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
}  // namespace

int controlPanelTabId() {
    return isEmbeddedBuild() ? 2 : 3;
}

CMainTab::CMainTab(QWidget* parent)
    : QFrame(parent), m_tabButton(new QToolButton(this)), m_closeButton(new QToolButton(this)) {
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
      m_layout(new QHBoxLayout(this)),
      m_spacer(new QWidget(this)) {
    new CWindowDragFilter(this, window);  // the bar's free area drags the window
    m_group->setExclusive(true);
    m_spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout->setContentsMargins(1, 0, 1, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_spacer);
    setFixedHeight(90);
    setObjectName(QStringLiteral("MainTabBar"));
    connect(m_group, &QButtonGroup::idClicked, this, &CMainTabBar::tabChanged);
}

CMainTabBar::~CMainTabBar() = default;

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
    auto* tab = new CMainTab(this);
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
