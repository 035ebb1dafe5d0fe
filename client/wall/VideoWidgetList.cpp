// The cell tables of the uneven splits (5, 6, 8, 13, 20 windows) and a grid node's placing.

#include "client/wall/VideoWidgetList.h"

#include "client/wall/VideoWidget.h"

QVector<SplitCell> specialSplitCells(int n) {
    QVector<SplitCell> cells;
    auto row = [&cells](int r, int firstColumn, int count) {
        for (int c = firstColumn; c < firstColumn + count; ++c) {
            cells.append(SplitCell{r, c, 1, 1});
        }
    };
    switch (n) {
        case 5:  // four small windows on top, window 0 across the bottom row
            cells.append(SplitCell{1, 0, 1, 4});
            row(0, 0, 4);
            break;
        case 6:  // window 0 two by two at the top left
            cells.append(SplitCell{0, 0, 2, 2});
            cells.append(SplitCell{0, 2, 1, 1});
            cells.append(SplitCell{1, 2, 1, 1});
            row(2, 0, 3);
            break;
        case 8:  // window 0 three by three, a column of three at the right, a row of four below
            cells.append(SplitCell{0, 0, 3, 3});
            for (int r = 0; r < 3; ++r) {
                cells.append(SplitCell{r, 3, 1, 1});
            }
            row(3, 0, 4);
            break;
        case 13:  // window 0 two by two in the centre of a 4 by 4 grid
            cells.append(SplitCell{1, 1, 2, 2});
            row(0, 0, 4);
            cells.append(SplitCell{1, 0, 1, 1});
            cells.append(SplitCell{1, 3, 1, 1});
            cells.append(SplitCell{2, 0, 1, 1});
            cells.append(SplitCell{2, 3, 1, 1});
            row(3, 0, 4);
            break;
        case 20:  // two windows three by three on top, three rows of six below
            cells.append(SplitCell{0, 0, 3, 3});
            cells.append(SplitCell{0, 3, 3, 3});
            for (int r = 3; r < 6; ++r) {
                row(r, 0, 6);
            }
            break;
        default:
            break;
    }
    return cells;
}

CVideoWidgetList::CVideoWidgetList(QWidget* parent) : QGridLayout(parent) {}

CVideoWidgetList::~CVideoWidgetList() {
    // Child grids placed in this grid are deleted with its items; the others here.
    for (CVideoWidgetList* child : m_children) {
        if (child->parent() != this) {
            delete child;
        }
    }
}

void CVideoWidgetList::setWidget(CVideoWidget* widget) {
    m_widget = widget;
    if (widget != nullptr) {
        addWidget(widget, 0, 0, 1, 1);
    }
}

void CVideoWidgetList::addChild(CVideoWidgetList* child, CVideoWidget* widget) {
    child->m_parentNode = this;
    m_children.append(child);
    child->setWidget(widget);
}

void CVideoWidgetList::setGrid(int rows, int columns) {
    m_rows = rows;
    m_columns = columns;
}

void CVideoWidgetList::applyGrid() {
    for (int i = 0; i < m_children.size(); ++i) {
        if (m_rows == 1) {
            addLayout(m_children[i], 0, i);
        } else if (m_columns == 1) {
            addLayout(m_children[i], i, 0);
        } else {
            addLayout(m_children[i], i / m_columns, i % m_columns);
        }
    }
}

#include "moc_VideoWidgetList.cpp"
