#pragma once
// The one PTZ panel of the process: the eight-sector direction pad, zoom, iris and focus buttons
// and the speed slider. It never talks to the SDK: every press, release and speed change leaves
// as ptzContral(command, parameter) with the PTZ command codes below; the video walls relay it
// and the live page sends it to the active window's camera. It docks the extension panel (presets,
// cruises, auto pan) below itself. Owned by the side bar. GUI thread only.

#include <QFrame>
#include <QList>
#include <QPointer>

class CCommandButton;
class CDialogTitle;
class QLabel;
class QSlider;
class QVBoxLayout;

// The side panels' common top: a vertical layout on the panel (no margins, top-aligned) that
// holds the panel's title bar (white title of the text key drawn by a label "SidePanelTitle",
// close button only, 20 px high).
CDialogTitle* makeSidePanelTitle(QWidget* panel, const QString& titleKey, QVBoxLayout** layout);

// PTZ command codes of the panels: continuous ones send 1 on press and 0 on release.
namespace PtzCommand {
enum : int {
    kUp = 0,
    kDown = 1,
    kLeft = 2,
    kRight = 3,
    kUpLeft = 4,
    kDownLeft = 5,
    kUpRight = 6,
    kDownRight = 7,
    kZoomIn = 8,
    kFocusFar = 9,
    kIrisOpen = 10,
    kZoomOut = 11,
    kFocusNear = 12,
    kIrisClose = 13,
    kGotoPreset = 14,
    kSetPreset = 15,
    kDeletePreset = 16,
    kStartCruise = 17,
    kStopCruise = 18,
    kAddCruisePoint = 19,
    kRemoveCruisePoint = 20,
    kRemoveCruise = 21,
    kAutoPan = 22,
    kSpeed = 23,
};
}

// The direction pad: eight 45-degree sector buttons stacked over each other, each masked to its
// sector between the inner and outer ring, and a disabled centre.
class CPTZButtons : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 94;
    static constexpr int kHeight = 91;
    static constexpr int kOuterRadius = 46;
    static constexpr int kInnerRadius = 20;

    explicit CPTZButtons(QWidget* parent = nullptr);
    // The eight sectors clockwise from up, then the centre.
    QList<CCommandButton*> buttons() const { return m_buttons; }

signals:
    void clicked(int command, int parameter);

private:
    QList<CCommandButton*> m_buttons;
};

class CPtzCtrlPanel : public QFrame {
    Q_OBJECT
public:
    explicit CPtzCtrlPanel(QWidget* parent = nullptr);

    // Docks the widget under the panel as a frameless window it owns; the narrower of the two
    // widens to the other.
    void setExtendPanel(QWidget* panel);
    QWidget* extendPanel() const { return m_extend; }
    // Enables or disables the pad, the six buttons and the slider together.
    void setControlsEnabled(bool on);

    CDialogTitle* titleBar() const { return m_title; }
    CPTZButtons* pad() const { return m_pad; }
    // Zoom +, zoom -, iris +, iris -, focus +, focus - (grid order).
    QList<CCommandButton*> lensButtons() const { return m_lens; }
    QSlider* speedSlider() const { return m_speed; }
    QLabel* speedValue() const { return m_speedValue; }

public slots:
    void onSpeedValueChange(int speed);

signals:
    void ptzContral(int command, int parameter);

protected:
    bool event(QEvent* event) override;

private:
    void dock();

    CDialogTitle* m_title = nullptr;
    CPTZButtons* m_pad = nullptr;
    QList<CCommandButton*> m_lens;
    QSlider* m_speed = nullptr;
    QLabel* m_speedCaption = nullptr;
    QLabel* m_speedValue = nullptr;
    QPointer<QWidget> m_extend;
};
