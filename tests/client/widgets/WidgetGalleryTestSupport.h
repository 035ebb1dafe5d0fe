#pragma once
// A window that holds the kit's main widgets the way pages combine them, for widget tests.

#include <QStandardItemModel>
#include <QWidget>

#include <memory>

class CDialogTitle;
class CDrawerBox;
class CLine;
class CListWidget;
class CMyFilterTreeView;
class CMyTabWidget;
class CTableTree;
class FilterWidget;

// A small frameless window that holds the main widgets of the kit the way pages combine them:
// a dialog title bar, a search box over a device tree, a tab widget with a list, a drawer box
// and a table, and a separator line.
class WidgetGallery : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 480;
    static constexpr int kTitleHeight = 30;

    WidgetGallery();
    ~WidgetGallery() override;

    CDialogTitle* title = nullptr;
    FilterWidget* search = nullptr;
    CMyFilterTreeView* tree = nullptr;
    CMyTabWidget* tabs = nullptr;
    CListWidget* list = nullptr;
    CDrawerBox* drawer = nullptr;
    CTableTree* table = nullptr;
    CLine* line = nullptr;

private:
    std::unique_ptr<QStandardItemModel> m_devices;
};

// Reads the default skin's style sheet, fills in its variables and applies it to the program.
void applyDefaultSkinStyleSheet();
