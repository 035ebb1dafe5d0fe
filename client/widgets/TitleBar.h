#pragma once
// The title bars of the client's frameless windows and dialogs.

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QLabel;
class QToolButton;

// Title bar of a frameless window: drags the window, maximises and restores it, and carries the
// minimise, maximise and close buttons flush at its right end. Its look comes entirely from the
// application style sheet (object names "DlgTitleBar", "SysMin", "SysMax", "SysClose"). The
// window it controls is its parent; it is not owned by the bar.
class CTitleBar : public QFrame {
    Q_OBJECT
public:
    explicit CTitleBar(QWidget* window);

    // Fixes the buttons at their size, gives them their (built-in) icons and makes the maximise
    // button checkable.
    virtual void setSkinPath(const QString& skinFolder);

    void setTitleColor(const QColor& color);
    QColor titleColor() const { return m_titleColor; }
    void setTitleAlignment(Qt::Alignment alignment);
    Qt::Alignment titleAlignment() const { return m_titleAlignment; }
    QString title() const { return m_title; }
    // A locked bar neither drags nor maximises, and hides its minimise button.
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    bool isMaximized() const { return m_maximised; }
    // While this bar drags its window, the linked bar's window follows at its right edge. A null
    // bar unlinks; a linked bar that is destroyed unlinks itself.
    void setLinkedTitleBar(CTitleBar* bar);
    CTitleBar* linkedTitleBar() const { return m_linkedBar; }
    void moveWindow(int x, int y);

    QToolButton* minimumButton() const { return m_minButton; }
    QToolButton* maximumButton() const { return m_maxButton; }
    QToolButton* closeButton() const { return m_closeButton; }

signals:
    // setTitle gave the bar this title (a label that shows it follows).
    void titleChanged(const QString& title);

public slots:
    void setTitle(const QString& title);
    virtual void onMinimal() = 0;
    virtual void onMaxNormal(bool checked) = 0;
    void onMaxNormal();
    virtual void onClose() = 0;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    QWidget* window() const { return m_window; }

    bool m_maximised = false;
    QRect m_normalGeometry;

private:
    QColor m_titleColor = Qt::black;
    QString m_title = QStringLiteral("test title");
    Qt::Alignment m_titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QSize m_buttonSize{23, 23};
    QWidget* m_window;
    QToolButton* m_minButton;
    QToolButton* m_maxButton;
    QToolButton* m_closeButton;
    QPointer<CTitleBar> m_linkedBar;
    bool m_locked = false;
};

// Title bar of dialogs and secondary windows: no minimise button; close hides the window. It
// draws its title in the title colour, left of its buttons, elided to the room there with the
// whole title as the bar's tool tip.
class CDialogTitle : public CTitleBar {
    Q_OBJECT
public:
    explicit CDialogTitle(QWidget* window);
    void setSkinPath(const QString& skinFolder) override;
    QString skinFolder() const { return m_skinFolder; }
    // Off for a bar whose owner shows the title itself (a label, a logo caption).
    void setTitleDrawn(bool drawn);
    bool isTitleDrawn() const { return m_titleDrawn; }
    // Where the title is drawn: from the left end to the first shown button.
    QRect titleRect() const;

signals:
    void closed();

public slots:
    void onMinimal() override;
    // Toggles between the saved normal geometry and the available area of the window's screen.
    void onMaxNormal(bool checked) override;
    void onClose() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTitleTip();

    QString m_skinFolder;
    bool m_titleDrawn = true;
};

// Dialog title with the program's logo and a caption at its left end.
class CLogoTitle : public CDialogTitle {
    Q_OBJECT
public:
    explicit CLogoTitle(QWidget* window);
    void setLogoText(const QString& text);
    void setSkinPath(const QString& skinFolder) override;
    QLabel* logoLabel() const { return m_logo; }
    QLabel* captionLabel() const { return m_caption; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitCaption();

    QLabel* m_logo;
    QLabel* m_caption;
    QString m_captionText;
};
