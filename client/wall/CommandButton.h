#pragma once
// A tool button that carries a command number and reports presses and releases of the left
// button as clicked(command, parameter): 1 on press, 0 on release (a checkable button reports
// its check state instead). Other buttons report nothing. GUI thread only.

#include <QPointer>
#include <QToolButton>

class CCommandButton : public QToolButton {
    Q_OBJECT
public:
    explicit CCommandButton(QWidget* parent = nullptr);
    void setCommand(int command) { m_command = command; }
    int command() const { return m_command; }
    // A button whose command acts on its release (storing or deleting a preset) takes a release
    // outside the button as the cancel gesture: it reports nothing for it.
    void setReleaseInsideOnly(bool on) { m_releaseInsideOnly = on; }

signals:
    void clicked(int command, int parameter);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A held press whose release the button can no longer see ends here: its window blocked by
    // a modal box, hidden or deactivated, or the button hidden or disabled. A held command
    // (a move) reports its release then, so that it stops; one that acts on its release takes
    // it as the cancel gesture. The real release that may follow reports nothing more.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void beginHold();
    void endHold();
    void releaseLost();

    int m_command = 0;
    bool m_releaseInsideOnly = false;
    bool m_held = false;          // a press of a non-checkable button waits for its release
    QPointer<QWidget> m_watched;  // the window watched while held
};
