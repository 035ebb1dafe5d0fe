#pragma once
// CDrawerBox: an accordion of header buttons that open their pages below them.

#include <QFrame>
#include <QLayout>
#include <QList>
#include <QMap>
#include <QPointer>

#include "client/widgets/MyToolButton.h"

class QVBoxLayout;

// Header button of one drawer page; its page is its popup widget, so the page shows while the
// header is checked. A left press only reports pressed(this): the box decides the check state.
class CDrawerBoxItem : public CMyToolButton {
    Q_OBJECT
public:
    CDrawerBoxItem(const QString& text, QWidget* page);
    void setTextAlignment(Qt::Alignment alignment) { m_textAlignment = alignment; }
    Qt::Alignment textAlignment() const { return m_textAlignment; }

signals:
    void pressed(CDrawerBoxItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Alignment m_textAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
};

// Accordion of header buttons, each opening its page below it: at most one page open at a time
// (exclusive mode) or each opening and closing on its own (multi-open mode).
class CDrawerBox : public QFrame {
    Q_OBJECT
public:
    explicit CDrawerBox(QWidget* parent = nullptr);

    CDrawerBoxItem* addItem(const QString& text, QWidget* page);
    void addItem(CDrawerBoxItem* item);
    // Takes the item out and deletes it once control returns to the event loop (so a slot of the
    // item's own press may remove it); its page is taken out of the box, hidden and left to its
    // owner.
    void removeItem(CDrawerBoxItem* item);
    void setMultiOpen(bool multiOpen) { m_multiOpen = multiOpen; }
    bool isMultiOpen() const { return m_multiOpen; }
    void setAlignment(Qt::Alignment alignment);
    void setItemAlignment(Qt::Alignment alignment) { m_itemAlignment = alignment; }
    void setSizeConstraint(QLayout::SizeConstraint constraint);
    int currentIndex() const { return m_items.indexOf(m_currentItem.data()); }
    CDrawerBoxItem* currentItem() const { return m_currentItem; }
    QList<CDrawerBoxItem*> items() const { return m_items; }
    QSize sizeHint() const override { return QSize(200, 200); }

public slots:
    // A negative index closes the open item (exclusive mode); an index past the end is ignored.
    virtual void setCurrentItem(int index);
    virtual void setCurrentItem(CDrawerBoxItem* item);

signals:
    void currentItemChanging(CDrawerBoxItem* item);
    void currentItemChanging(int index);
    void currentItemChanged(CDrawerBoxItem* item);
    void currentItemChanged(int index);

protected:
    // The box's vertical layout, for subclasses that place a widget between the items.
    QVBoxLayout* boxLayout() const { return m_layout; }

private:
    void addPage(CDrawerBoxItem* item, QWidget* page);

    QVBoxLayout* m_layout;
    QList<CDrawerBoxItem*> m_items;
    QMap<int, QWidget*> m_pages;
    QPointer<CDrawerBoxItem> m_currentItem;
    QPointer<QWidget> m_currentPage;
    bool m_multiOpen = false;
    Qt::Alignment m_itemAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    int m_added = 0;
};
