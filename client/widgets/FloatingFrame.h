#pragma once
// CFloatingFrame, a frame that collapses to a strip when the mouse leaves, and CLine.

#include <QFrame>
#include <QSize>

// A frame that, while floating, collapses to a one-pixel strip when the mouse leaves it and
// springs back to its expanded width (sides 1, 2) or height (sides 3, 4) when the mouse enters.
// Every key press is reported through sig_KeyPressEvent and goes no further.
class CFloatingFrame : public QFrame {
    Q_OBJECT
public:
    CFloatingFrame(QWidget* parent, int side, const QSize& expandedSize);
    void setFloating(bool floating);
    bool isFloating() const { return m_floating; }

signals:
    void sig_KeyPressEvent(int key);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setExpanded(bool expanded);

    bool m_floating = false;
    int m_side;
    QSize m_expandedSize;
};

// Separator line in the skin's text colour, fading out towards its bottom right.
class CLine : public QWidget {
    Q_OBJECT
public:
    explicit CLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
