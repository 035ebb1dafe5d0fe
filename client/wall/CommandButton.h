#pragma once
// A tool button that carries a command number and reports presses and releases of the left
// button as clicked(command, parameter): 1 on press, 0 on release (a checkable button reports
// its check state instead). Other buttons report nothing. GUI thread only.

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

private:
    int m_command = 0;
    bool m_releaseInsideOnly = false;
};
