// The window-count buttons (as many as the settings allow) and the full-screen button.

#include "client/wall/MonitorToolBar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>

#include "client/foundation/InitLanguage.h"
#include "client/widgets/MyToolButton.h"

// Builds a row of checkable buttons in which each count button's group id is the window count
// itself, so a click leaves as changeScreenCount(count) without a lookup and markCount() finds its
// button by the count. The full-screen button stands outside the exclusive group, so its check
// state is independent of the counts. Checks set by the owner emit neither changeScreenCount nor
// fullScreen, because both hang on user clicks, so mirroring the wall's state cannot loop back.
const int CMonitorToolBar::kCounts[7] = {1, 4, 9, 16, 25, 36, 64};

namespace {

constexpr int kButtonSize = 32;

CMyToolButton* makeButton(QWidget* parent, const QString& text, const QString& icon,
                          const QString& tip) {
    auto* button = new CMyToolButton(text, parent);
    button->setObjectName(QStringLiteral("MonitorBtn"));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setIconSize(QSize(kButtonSize, kButtonSize));
    button->setIcon(QIcon(icon));
    button->setToolTip(tip);
    button->setCheckable(true);
    return button;
}

}  // namespace

CMonitorToolBar::CMonitorToolBar(QWidget* parent, int countButtons)
    : QFrame(parent), m_group(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("MonitorToolBar"));
    m_group->setExclusive(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(9, 9, 9, 9);
    grid->setSpacing(6);
    grid->setAlignment(Qt::AlignHCenter);
    grid->setSizeConstraint(QLayout::SetMinAndMaxSize);

    CInitLanguage* language = CInitLanguage::instance();
    const QString skin = language->skinPath();
    // Keeps the loop inside kCounts whatever the settings say: 4 gives the buttons 1, 4, 9 and 16,
    // and 10 gives all seven.
    const int buttons = qBound(0, countButtons, kCountCount);
    for (int i = 0; i < buttons; ++i) {
        const int n = kCounts[i];
        const QString tipKey = QStringLiteral("Desktop.Split") + QString::number(n);
        CMyToolButton* button =
            makeButton(this, QString::number(n), skin + QStringLiteral("/icon/%1s.png").arg(n),
                       language->getString(tipKey));
        grid->addWidget(button, 0, i);
        m_group->addButton(button, n);
        m_countButtons << button;
    }
    m_fullScreen = makeButton(this, language->getString(QStringLiteral("Video.FullScreen")),
                              skin + QStringLiteral("/icon/alls.png"),
                              language->getString(QStringLiteral("Desktop.SplitFull")));
    grid->addWidget(m_fullScreen, 0, buttons);

    connect(m_group, &QButtonGroup::idClicked, this, &CMonitorToolBar::changeScreenCount);
    connect(m_fullScreen, &QAbstractButton::clicked, this, &CMonitorToolBar::fullScreen);
}

void CMonitorToolBar::setFullScreenButtonVisible(bool visible) {
    m_fullScreen->setVisible(visible);
}

void CMonitorToolBar::setMultiScreenMode(bool on) {
    // A count whose button was not made is skipped: with four count buttons there is no 25.
    for (int count : {9, 25}) {
        if (QAbstractButton* button = m_group->button(count)) {
            button->setEnabled(!on);
        }
    }
}

void CMonitorToolBar::setFullScreenChecked(bool checked) {
    m_fullScreen->setChecked(checked);
}

void CMonitorToolBar::markCount(int count) {
    if (QAbstractButton* button = m_group->button(count)) {
        button->setChecked(true);
        return;
    }
    // No button has this count, for example 6. An exclusive group refuses to uncheck its checked
    // button, so exclusivity is lifted for this one call and restored at once.
    if (QAbstractButton* marked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        marked->setChecked(false);
        m_group->setExclusive(true);
    }
}

void CMonitorToolBar::keyPressEvent(QKeyEvent* event) {
    // Only the key code goes out, without modifiers; accepting the event keeps it from travelling
    // on to the parent widget.
    emit sig_KeyPressEvent(event->key());
    event->accept();
}

#include "moc_MonitorToolBar.cpp"
