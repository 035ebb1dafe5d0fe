#pragma once
// CListWidget, a list with a close icon on the hovered row, and its painting helpers.

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeWidget>

// Paints a close icon at the right end of the hovered row's close column; the icon sits on a
// dark background while the mouse button is held on it.
class CListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CListDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void setPressedIndex(const QModelIndex& index) { m_pressedIndex = index; }
    QModelIndex pressedIndex() const { return m_pressedIndex; }
    int closeColumn() const { return m_closeColumn; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    mutable QPersistentModelIndex m_pressedIndex;
    int m_closeColumn = 1;
};

// Paints the skin's close icon at the right end of a cell: the light picture for a selected row,
// the dark one otherwise.
void paintCloseIcon(QPainter* painter, const QStyleOptionViewItem& option);

// Single-selection list of named entries with a close icon on the hovered row. Enter activates
// the current entry, Delete asks to close it; the owner removes closed rows.
class CListWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit CListWidget(QWidget* parent = nullptr);

    QTreeWidgetItem* addItem(const QString& text, const QVariant& data = QVariant());
    // Adds a fixed row that tells what a double click does: across the close column, centred,
    // in italics of the list's font and colour (readable in every look), its whole text as its
    // tip.
    QTreeWidgetItem* addHintItem(const QString& hint);
    // The list's width that shows the hint row's text whole.
    int hintWidth(const QString& hint) const;
    void removeItem(const QModelIndex& index);
    QModelIndex indexFromItem(const QTreeWidgetItem* item, int column = 0) const {
        return QTreeWidget::indexFromItem(item, column);
    }
    // The list's own notion of the current row; invalid once that row is gone.
    QModelIndex currentRowIndex() const { return m_currentIndex; }
    CListDelegate* listDelegate() const { return m_delegate; }

    virtual void activateIndex(const QModelIndex& index);
    virtual void closeIndex(const QModelIndex& index);

signals:
    void activted(const QModelIndex& index);
    void closed(const QModelIndex& index);
    void itemCreate();
    void currentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void currentRowChanged(int current, int previous);

public slots:
    void setCurrentItemText(const QString& text);
    void setCurrentRow(int row);
    void handleClicked(const QModelIndex& index);
    void handlePressed(const QModelIndex& index);
    void handleDoubleClicked(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A cell whose text is cut (elided) and has no tip of its own shows its whole text as the tip.
    bool viewportEvent(QEvent* event) override;

private:
    void reportCurrent(const QModelIndex& current, const QModelIndex& previous);

    CListDelegate* m_delegate;
    QPersistentModelIndex m_currentIndex;
};

// Lets the hover painting of a view follow rows that moved under a still mouse.
void sendHoverRefresh(QAbstractItemView* view);
