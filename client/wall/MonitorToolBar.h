#pragma once
// The row of buttons under a video wall: how many windows a page shows (1 to 64) and full
// screen. It only emits signals; its owner applies them. GUI thread only.

#include <QFrame>
#include <QList>

class QAbstractButton;
class QButtonGroup;
class CMyToolButton;

class CMonitorToolBar : public QFrame {
    Q_OBJECT
public:
    // The window counts of the count buttons, in button order.
    static const int kCounts[7];
    static constexpr int kCountCount = 7;

    // The count buttons are the first `countButtons` entries of kCounts (limited to 0..7).
    explicit CMonitorToolBar(QWidget* parent = nullptr, int countButtons = kCountCount);

    void setFullScreenButtonVisible(bool visible);
    // On: the 9 and 25 buttons are disabled (the multi-screen mode refuses those splits).
    void setMultiScreenMode(bool on);
    // The owner mirrors the wall's full-screen state.
    void setFullScreenChecked(bool checked);
    // Marks the button of the wall's window count (none when no button has that count).
    void markCount(int count);

    QButtonGroup* countGroup() const { return m_group; }
    CMyToolButton* fullScreenButton() const { return m_fullScreen; }
    QList<CMyToolButton*> countButtons() const { return m_countButtons; }

signals:
    void changeScreenCount(int count);
    void fullScreen(bool on);
    void sig_KeyPressEvent(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QButtonGroup* m_group;
    CMyToolButton* m_fullScreen = nullptr;
    QList<CMyToolButton*> m_countButtons;
};
