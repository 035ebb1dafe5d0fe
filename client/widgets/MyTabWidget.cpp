// The header row's styled checkable buttons and the page stack they switch.

#include "client/widgets/MyTabWidget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char kHeaderStyle[] =
    "QWidget#widget{background:rgb(241,242,243);}"
    "QToolButton{border: 1px solid rgb(180,180,180);border-left:0px;background: "
    "transparent;border-radius:0px;}"
    "QToolButton:hover,QToolButton:checked{border-top:0px;border-bottom:0px;color: "
    "rgb(241,242,243);background: rgba(0,114,238, 255);}";
const char kButtonStyle[] =
    "QToolButton{background-color:rgba(49, 135, 194, "
    "255);border-top-width:0px;border-bottom-width:0px;}\t\t\t\t\t   "
    "QToolButton:hover{background-color:rgba(59, 174, 218, 255);}\t\t\t\t\t   "
    "QToolButton:checked{background-color:rgba(228, 84, 64, 255);}";
}  // namespace

CMyTabWidget::CMyTabWidget(QWidget* parent)
    : QFrame(parent),
      m_group(new QButtonGroup(this)),
      m_mainLayout(new QVBoxLayout(this)),
      m_headerLayout(nullptr),
      m_stack(new QStackedWidget(this)) {
    m_group->setExclusive(true);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("widget"));
    header->setStyleSheet(QLatin1String(kHeaderStyle));
    m_headerLayout = new QHBoxLayout(header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);
    m_mainLayout->addWidget(header);
    m_mainLayout->addWidget(m_stack);
    connect(m_group, &QButtonGroup::idClicked, this, &CMyTabWidget::onSwitchPage);
}

int CMyTabWidget::addPage(QWidget* page, const QString& title) {
    const int index = m_stack->addWidget(page);
    auto* button = new QToolButton;
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setText(title);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    button->setFixedHeight(36);
    button->setStyleSheet(QLatin1String(kButtonStyle));
    m_headerLayout->addWidget(button);
    m_group->addButton(button, index);
    return index;
}

void CMyTabWidget::setCurrentPage(int index) {
    QAbstractButton* button = m_group->button(index);
    if (!button)
        return;
    button->setChecked(true);
    onSwitchPage(index);
}

int CMyTabWidget::currentPage() const {
    return m_stack->currentIndex();
}

void CMyTabWidget::onSwitchPage(int index) {
    m_stack->setCurrentIndex(index);
}

#include "moc_MyTabWidget.cpp"
