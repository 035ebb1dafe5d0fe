#pragma once
// The main window's row of large tabs: a checkable tool button per tab with its icon above its
// text, exactly one selected. The fixed tabs cannot be closed; configuration pages get closable
// tabs whose small close button shows while the pointer is over them. Closing only hides a tab.
// The free area of the bar drags the window. A row wider than the bar never widens the window:
// its closable tabs narrow down to their icons (their titles cut, whole in the tool tip), the fixed
// tabs keep their whole titles, and then the row scrolls by two arrows. GUI thread.

#include <QFrame>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QToolButton>

class QButtonGroup;
class QHBoxLayout;
class CTabRowView;

// A tab's button: as narrow as its icon allows, its title then cut at the right with "…" and
// shown whole as the tool tip; a fixed tab's button is never narrower than its whole title.
// text() is always the whole title.
class CMainTabButton : public QToolButton {
    Q_OBJECT

public:
    explicit CMainTabButton(QWidget* parent = nullptr);

    // The title as drawn at the button's present width.
    QString shownText() const;
    // Whether the button keeps its whole title (a fixed tab's) rather than narrowing to its icon.
    void setTitleKeptWhole(bool whole);
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The width of the button around its icon or title.
    int frameWidth() const;

    bool m_titleKeptWhole = false;
};

// The control panel's fixed tab: 3, or 2 in the embedded build, which has no map tab.
int controlPanelTabId();

// One tab of the bar.
class CMainTab : public QFrame {
    Q_OBJECT

public:
    explicit CMainTab(QWidget* parent = nullptr);
    ~CMainTab() override;

    // Text, text-under-icon style, and the icon that the text names (none for other texts).
    void setTitle(const QString& text);
    // A closable tab narrows to its icon where the row lacks room; a fixed one keeps its title.
    void setClosable(bool closable);
    bool isClosable() const { return m_closable; }
    CMainTabButton* tabButton() const { return m_tabButton; }
    QToolButton* closeButton() const { return m_closeButton; }

    // The icon resource of a tab text, or empty.
    static QString iconOf(const QString& text);

signals:
    void clicked(bool checked);
    // The tab button (not the close button) of a tab whose close button was clicked.
    void closed(QToolButton* tabButton);

public slots:
    void onClosed();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CMainTabButton* m_tabButton;
    QToolButton* m_closeButton;
    bool m_closable = false;
};

class CMainTabBar : public QFrame {
    Q_OBJECT

public:
    // A child of the window, which a press on the bar's free area drags.
    explicit CMainTabBar(QWidget* window);
    ~CMainTabBar() override;

    CMainTab* tab(int id) const { return m_tabs.value(id); }
    // The selected tab's id, -1 before any was selected.
    int currentId() const;
    // The ids of the shown tabs from left to right.
    QList<int> shownOrder() const;
    // The arrows that scroll a row wider than the bar, shown only then: the one to the start
    // and the one to the end of the row.
    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    // The part of the bar that shows tabs, in the bar's coordinates.
    QRect tabArea() const;

signals:
    // A tab button was clicked (also the selected one), or a tab was closed (then 3).
    void tabChanged(int id);

public slots:
    // A new tab (id -1: the next free id) and its id; an existing id only selects that tab.
    int addTab(const QString& title, bool closable = false, int id = -1);
    // Selects the tab and shows it again, at the end of the row, when it was closed. No signal.
    void setCurrentIndex(int id);
    // Hides the tab of the button, then selects and announces the control-panel tab (3).
    void onClosed(QToolButton* button);

private:
    void moveToEnd(QWidget* widget);

    int m_nextId = 0;
    QButtonGroup* m_group;
    CTabRowView* m_view;    // shows the part of the row that fits
    QHBoxLayout* m_layout;  // the row: the tabs, then the spacer
    QWidget* m_spacer;
    QToolButton* m_back;
    QToolButton* m_forward;
    QMap<int, CMainTab*> m_tabs;
};
