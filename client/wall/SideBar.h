#pragma once
// The one side bar of the process: a narrow translucent strip against the right edge of the
// active live video window, with two items that show and hide the shared PTZ and colour panels.
// The bar owns both panels; it is created by the first render surface through the wall's
// side-bar door (installLiveSideBar() installs this kind there) and deleted, with its panels,
// before the QApplication goes. A window of its own, it follows its target window: hidden (with
// its panels) while the target is not shown or another window of the program has the focus
// (the playback page over the live page), kept on top (with its panels) while the target's
// window is, moved with its open panels when the target's window moves, and letting input
// through to the windows below while it is not shown (painted).
// GUI thread only.

#include <QAction>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QPointer>

#include "client/wall/WallSideBar.h"

class QPropertyAnimation;
class CColorControlWidget;
class CPtzCtrlPanel;

class SideBar : public QFrame, public CWallSideBar {
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)
public:
    // Height of one item band, and the widths of the folded strip and of the unfolded bar.
    static constexpr int kItemHeight = 60;
    static constexpr int kFoldedWidth = 12;
    static constexpr int kUnfoldedWidth = 40;
    static constexpr int kDefaultFadeMs = 1000;
    // Room left free on either side of an item's label, so that a label made smaller to fit
    // ("Colour") stands off the bar's sides.
    static constexpr int kLabelMargin = 3;

    explicit SideBar(QWidget* parent = nullptr);
    ~SideBar() override;

    // The fade's duration for bars made from now on and for this one.
    static void setDefaultFadeMs(int ms);
    void setFadeMs(int ms);

    // CWallSideBar
    QWidget* widget() override { return this; }
    // Raises the bar; the target is held by a guarded pointer, so a window that goes away
    // leaves the bar without a target (and hidden) instead of a dangling one.
    void setTarget(QWidget* target) override;
    void setFolded(bool fold, bool animate) override;
    void setShown(bool shown) override;
    bool isShown() const override { return m_shown; }
    void updatePosition() override;
    CColorControlWidget* colorPanel() override;
    CPtzCtrlPanel* ptzPanel() override;
    void setColorValues(int brightness, int contrast, int saturation, int hue) override;
    void setPtzExtendPanel(QWidget* panel) override;

    QWidget* target() const { return m_target; }
    bool isFolded() const { return m_folded; }
    float fader() const { return m_fader; }
    void setFader(float fader);
    QAction* addAction(const QString& text, const QIcon& icon);
    QAction* actionAt(const QPoint& p) const;
    QList<QAction*> items() const { return m_items; }
    CColorControlWidget* colorControl() const { return m_colour; }
    CPtzCtrlPanel* ptzControl() const { return m_ptz; }
    // Shown only while the target is shown: a wall that shows the bar before its windows are
    // (or while their page is hidden) leaves it hidden until then.
    void setVisible(bool visible) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The label's font: `font`, made smaller (down to 6 points) until the text fits `width`.
    static QFont labelFont(QFont font, const QString& text, int width);

public slots:
    void onAnimationFinished(bool finished);
    void onAnimationFinished() { onAnimationFinished(true); }
    void onColorContral(bool on);
    void onPTZContral(bool on);

signals:
    void itemPressed(QAction* item);
    void itemClicked(QAction* item);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int firstBandTop() const;
    void settle();
    void placePanel(QWidget* panel, int below, bool on);
    // Shows the bar over a shown target (on top when the target's window is), or hides the bar
    // and its panels.
    void followTarget(bool targetShown);
    // No other window of the program has the focus: the target's own window, the bar's and its
    // panels', a pop-up's, the window the target's window is kept above, or none of the
    // program's at all.
    bool targetInFront() const;
    void onFocusWindowChanged();
    // Watches the window that holds the target (its moves move no child widget).
    void watchTargetWindow();
    // The target's window moved: the bar and its open panels go along.
    void followWindowMove();
    void setStaysOnTop(bool on);
    // Lets input through while the bar is not shown, so that its transparent pixels take no
    // click meant for what lies below.
    void applyInputTransparency();
    // Makes the input region the bar's whole size again (once input transparency was used).
    void refreshInputRegion();

    float m_fader = 1.0f;
    QList<QAction*> m_items;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_targetWindow;  // the target's window, watched for its moves
    bool m_folded = true;
    bool m_shown = true;
    bool m_changingFlags = false;   // while the windows are hidden to take a new flag
    bool m_targetShown = false;     // the target is shown (and not minimised)
    bool m_inputRegionSet = false;  // the native window's input region was set explicitly
    QPropertyAnimation* m_fade = nullptr;
    CColorControlWidget* m_colour = nullptr;
    CPtzCtrlPanel* m_ptz = nullptr;
};

// Makes SideBar the kind that the wall's side-bar door creates.
void installLiveSideBar();
