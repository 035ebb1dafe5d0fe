#pragma once
// A tab bar of slanted, overlapping tab buttons with a close button at the right end and
// previous/next arrows that scroll the tabs when they do not fit; CWndTabBar is the wall's page
// bar at a fixed height. GUI thread only.

#include <QFrame>
#include <QList>
#include <QToolButton>

class QButtonGroup;

// One slanted tab: a parallelogram leaning kSlant pixels.
class CParalleButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kSlant = 12;

    explicit CParalleButton(QWidget* parent = nullptr);
    void setTextAndFit(const QString& text);
    void fitWidth(int h);
    void setSize(int w, int h);
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

signals:
    void RClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_index = 0;
};

class CParalleTabBar : public QFrame {
    Q_OBJECT
public:
    // Room the close and arrow buttons keep at the right end.
    static constexpr int kButtonRoom = 70;

    explicit CParalleTabBar(QWidget* parent = nullptr);

    void addTab(const QString& title);
    void removeTab(int index);
    bool setCurrentIndex(int index);
    void layoutButtons();

    int count() const { return m_tabs.size(); }
    CParalleButton* tab(int index) const { return m_tabs.value(index); }
    QToolButton* closeButton() const { return m_close; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    int firstShown() const { return m_firstShown; }
    int totalWidth() const { return m_totalWidth; }
    int nextX() const { return m_nextX; }
    int availableWidth() const { return m_availableWidth; }

signals:
    void clicked(int index);
    void RClicked(int index);
    void closedClicked();

public slots:
    void onPreOne();
    void onNxtOne();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setArrowsShown(bool shown);

    QList<CParalleButton*> m_tabs;
    QButtonGroup* m_group = nullptr;
    QToolButton* m_close = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    int m_firstShown = 0;
    int m_totalWidth = 0;
    int m_nextX = 0;
    int m_availableWidth = 0;
};

// The wall's page tab bar: 22 pixels high.
class CWndTabBar : public CParalleTabBar {
    Q_OBJECT
public:
    static constexpr int kHeight = 22;
    explicit CWndTabBar(QWidget* parent = nullptr);
};
