// The drawer headers painted as header bars, and the box that opens one page below its header.

#include "client/widgets/DrawerBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "client/widgets/HeaderBar.h"

// Lays out headers and their pages in one vertical layout and keeps track of which page is open. A
// left press on a header emits pressed, which addPage has connected to setCurrentItem, and the box
// then checks the header and shows its page. The page travels as the header's popup widget, so
// adding, opening and removing all read it from the item.
CDrawerBoxItem::CDrawerBoxItem(const QString& text, QWidget* page) : CMyToolButton(text) {
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(25);
    setObjectName(QStringLiteral("DrawerBoxItem"));
    setStyleSheet(QStringLiteral("border-radius:0px;"));
    setPopupWidget(page);
}

void CDrawerBoxItem::mousePressEvent(QMouseEvent* event) {
    // The base handler is not called, so the press does not toggle this checkable button by
    // itself; its check state changes in setCurrentItem.
    if (event->button() == Qt::LeftButton)
        emit pressed(this);
}

void CDrawerBoxItem::paintEvent(QPaintEvent*) {
    const QColor base = headerbar::baseColor(palette());
    const QRect r = rect();
    QPainter painter(this);
    headerbar::paintGradient(painter, r, base);
    painter.setPen(headerbar::highlight(base));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.setPen(headerbar::outline(base));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    style()->drawItemText(&painter, headerbar::textRect(r), int(m_textAlignment), palette(), true,
                          text(), QPalette::Text);
}

CDrawerBox::CDrawerBox(QWidget* parent) : QFrame(parent), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
}

CDrawerBoxItem* CDrawerBox::addItem(const QString& text, QWidget* page) {
    auto* item = new CDrawerBoxItem(text, page);
    // The alignment is copied into the item here, so a later setItemAlignment affects only items
    // created after it.
    item->setTextAlignment(m_itemAlignment);
    addPage(item, page);
    return item;
}

void CDrawerBox::addItem(CDrawerBoxItem* item) {
    if (item)
        addPage(item, item->popupWidget());
}

void CDrawerBox::addPage(CDrawerBoxItem* item, QWidget* page) {
    m_layout->addWidget(item);
    m_items.append(item);
    // Keys start at 1 and are not reused after a removal, and a header without a page uses one up
    // too: pages on the first and third headers get keys 1 and 3. They are therefore not indexes
    // into m_items.
    ++m_added;
    if (page) {
        m_pages.insert(m_added, page);
        m_layout->addWidget(page);
        page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        page->hide();
    }
    connect(item, &CDrawerBoxItem::pressed, this,
            qOverload<CDrawerBoxItem*>(&CDrawerBox::setCurrentItem));
}

void CDrawerBox::removeItem(CDrawerBoxItem* item) {
    if (!item)
        return;
    m_layout->removeWidget(item);
    m_items.removeOne(item);
    if (QWidget* page = item->popupWidget()) {
        // Out of the layout the page would float over the box: hidden, it is left to its owner.
        item->setPopupWidget(nullptr);
        m_layout->removeWidget(page);
        page->hide();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            if (it.value() == page) {
                m_pages.erase(it);
                break;
            }
        }
    }
    // No change signal is sent here; currentIndex() is -1 from now on.
    if (m_currentItem == item) {
        m_currentItem = nullptr;
        m_currentPage = nullptr;
    }
    // The item may be removed from a slot of its own press, while its event handler still runs.
    disconnect(item, nullptr, this, nullptr);
    // Deletion waits for the event loop, so the header is hidden at once.
    item->hide();
    item->deleteLater();
}

void CDrawerBox::setAlignment(Qt::Alignment alignment) {
    m_layout->setAlignment(alignment);
}

void CDrawerBox::setSizeConstraint(QLayout::SizeConstraint constraint) {
    m_layout->setSizeConstraint(constraint);
}

void CDrawerBox::setCurrentItem(CDrawerBoxItem* item) {
    if (!item)
        return;
    // In this mode a press only flips the one header: the current item stays as it was and no
    // signal goes out.
    if (m_multiOpen) {
        item->setChecked(!item->isChecked());
        return;
    }
    // The changing signals carry the item being left, so they must precede the assignment below;
    // on the first opening they send null and -1. Pressing the open header again runs the whole
    // sequence and leaves it open.
    emit currentItemChanging(m_currentItem);
    emit currentItemChanging(currentIndex());
    if (m_currentItem)
        m_currentItem->setChecked(false);
    if (m_currentPage)
        m_currentPage->hide();
    m_currentItem = item;
    m_currentPage = item->popupWidget();
    item->setChecked(true);
    if (m_currentPage)
        m_currentPage->show();
    emit currentItemChanged(item);
    emit currentItemChanged(currentIndex());
}

void CDrawerBox::setCurrentItem(int index) {
    if (index < 0) {
        if (!m_multiOpen && m_currentItem)
            m_currentItem->setChecked(false);
        return;
    }
    // With three items, 2 reaches the last and 3 does nothing.
    if (index < m_items.size())
        setCurrentItem(m_items.at(index));
}

#include "moc_DrawerBox.cpp"
