#pragma once
// The one door from the video wall to the process-wide side bar and its two shared panels
// (colour and PTZ). The wall and its render surfaces ask wallSideBar() for the bar; until a
// side bar kind is installed with setWallSideBarFactory() there is none, and every side-bar
// duty of the wall does nothing. GUI thread only.

#include <QtGlobal>

class CColorControlWidget;
class CPtzCtrlPanel;
class QWidget;

// What the wall uses of the side bar. The object behind it is created once, by the first render
// surface, and lives until releaseWallSideBar() (which also runs by itself when the
// QCoreApplication goes away, before its destruction completes).
class CWallSideBar {
public:
    virtual ~CWallSideBar() = default;
    // The bar as a widget: its width, and the object whose events the first surface watches.
    virtual QWidget* widget() = 0;
    virtual void setTarget(QWidget* target) = 0;
    virtual void setFolded(bool fold, bool animate) = 0;
    virtual void setShown(bool shown) = 0;
    virtual bool isShown() const = 0;
    virtual void updatePosition() = 0;
    // The shared colour panel, whose signals the wall relays. Null when there is none.
    virtual CColorControlWidget* colorPanel() = 0;
    // The shared PTZ panel, whose ptzContral the wall relays. Null when there is none.
    virtual CPtzCtrlPanel* ptzPanel() = 0;
    // Moves the colour panel's sliders without it emitting colorChanged.
    virtual void setColorValues(int brightness, int contrast, int saturation, int hue) = 0;
    // Hands a widget to the PTZ panel, which hosts it.
    virtual void setPtzExtendPanel(QWidget* panel) = 0;
};

using WallSideBarFactory = CWallSideBar* (*)();

// The side bar; created on the first call after a factory is installed, null without one.
CWallSideBar* wallSideBar();
// Whether the side bar has been created (the first surface creates it).
bool wallSideBarExists();
void setWallSideBarFactory(WallSideBarFactory factory);
// Deletes the side bar (the next wallSideBar() creates a new one).
void releaseWallSideBar();
