#pragma once
// CMyTabWidget: a row of checkable header buttons over a stack of pages.

#include <QFrame>

class QButtonGroup;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

// Tab widget made of a styled row of checkable header buttons over a stack of pages.
class CMyTabWidget : public QFrame {
    Q_OBJECT
public:
    explicit CMyTabWidget(QWidget* parent = nullptr);
    // Adds a header button at the right end and the page to the stack; returns the page's index.
    int addPage(QWidget* page, const QString& title);
    // Checks the header button of that index and shows its page; an unknown index does nothing.
    void setCurrentPage(int index);
    int currentPage() const;
    QButtonGroup* buttonGroup() const { return m_group; }

public slots:
    void onSwitchPage(int index);

private:
    QButtonGroup* m_group;
    QVBoxLayout* m_mainLayout;
    QHBoxLayout* m_headerLayout;
    QStackedWidget* m_stack;
};
