#pragma once
// CTableTree and the delegates and model of the client's grid-lined tables.

#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeWidget>

// Table cells with a grey line on the right; closable rows get a hover background and a close
// icon in the close column.
class CTableTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CTableTreeDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    virtual int closeColumn() const { return 5; }
};

// Tree widget used as a table: centred headers, grid lines, and a close icon in column 5 of rows
// marked closable (a click there reports the row as closed; the owner removes it).
class CTableTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kCloseColumn = 5;

    explicit CTableTree(QWidget* parent = nullptr);

    // Sets the labels; a stretch column in range stretches and the last column becomes a fixed
    // 16-pixel column.
    void setHeaderLabels(const QStringList& labels, int stretchColumn);
    QTreeWidgetItem* addRow(const QStringList& texts, const QVariant& data = QVariant());
    QVariant takeRowData(int row, int role);
    QVariant rowData(int row) const;
    void setRowVisible(int row, bool visible);
    void setAllExpanded(bool expanded);
    void removeAllRows();
    int rowCount() const { return topLevelItemCount(); }

signals:
    void closed(QTreeWidgetItem* item);

public slots:
    void handleClicked(const QModelIndex& index);
    virtual bool remove(QTreeWidgetItem* item);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
};

// Standard item model with helpers to put a text into a cell and to remove rows.
class TableModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit TableModel(QObject* parent = nullptr) : QStandardItemModel(parent) {}

    bool setCellText(int row, int column, const QString& text);
    bool removeRowAt(int row);
    void removeAllRows();
};

// Draws grey grid lines on the right and bottom edge of every cell; rows a little taller.
class CTreeGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CTreeGridDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
