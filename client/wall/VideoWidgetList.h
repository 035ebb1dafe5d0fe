#pragma once
// The grid tree of a wall page: a node is a grid layout that holds either one window (a leaf)
// or child grids placed by applyGrid(). Nodes own their child grids, never the windows.
// GUI thread only.

#include <QGridLayout>
#include <QList>
#include <QVector>

class CVideoWidget;

// Where a window of a split sits in the page's root grid, when the split has a shape of its own.
struct SplitCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

// The cells of windows 0 to n - 1 for the splits with shapes of their own (5, 6, 8, 13 and 20
// windows); empty for every other n, which uses the square arrangement.
QVector<SplitCell> specialSplitCells(int n);

class CVideoWidgetList : public QGridLayout {
    Q_OBJECT
public:
    // With a parent the grid becomes that widget's layout.
    explicit CVideoWidgetList(QWidget* parent = nullptr);
    ~CVideoWidgetList() override;

    void setWidget(CVideoWidget* widget);
    void addChild(CVideoWidgetList* child, CVideoWidget* widget);
    void setGrid(int rows, int columns);
    void applyGrid();

    CVideoWidget* widget() const { return m_widget; }
    CVideoWidgetList* parentNode() const { return m_parentNode; }
    const QList<CVideoWidgetList*>& children() const { return m_children; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

private:
    QList<CVideoWidgetList*> m_children;
    CVideoWidget* m_widget = nullptr;
    CVideoWidgetList* m_parentNode = nullptr;
    int m_rows = 1;
    int m_columns = 1;
};
