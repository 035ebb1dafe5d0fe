#pragma once
// The map's floating video box: a small window on the map's top-right corner that shows the
// first four cameras of the vehicle whose balloon asked for them.

#include <QFrame>
#include <QList>
#include <QMap>
#include <QString>

#include "client/controller/SdkMetaTypes.h"
#include "client/wall/StreamSwitch.h"
#include "client/widgets/TitleBar.h"

class CVideoWnd;

// The box's title bar: minimising does nothing; closing hides the box and emits closed().
class CMapDisplayTitle : public CDialogTitle {
    Q_OBJECT
public:
    explicit CMapDisplayTitle(QWidget* window);

public slots:
    void onMinimal() override;
};

// A top-level frame with its title bar and a four-window live wall, whose windows the saved
// window layout holds (through existing()). There is one per process:
// shared() creates it hidden on the first call and it is deleted once, when the application
// ends (or at release()). Inside, it acts like the live wall for colours, the PTZ extension panel
// and the main/sub stream switch on maximising a window. GUI thread only.
class CMapDisplayBox : public QFrame {
    Q_OBJECT
public:
    // The windows of the box.
    static constexpr int kWindows = 4;

    // The process's box, created hidden on the first call.
    static CMapDisplayBox* shared();
    // The box when one exists, else null (never creates one).
    static CMapDisplayBox* existing();
    // Deletes the box now (the embeddable library ends an interface so); the next shared()
    // creates a new one.
    static void release();
    // The live page's wall, which gets the active window back when a box closes with it; the
    // live page hands it over as it builds it. Kept for every box to come; a wall that went
    // reads as none.
    static void setLiveWall(CVideoWnd* wall);

    ~CMapDisplayBox() override;

    // Opens channels 0 to 3 of the device in windows 0 to 3 (the sub stream when
    // "LocalSet_Info/UseAccessory" is set, else the main stream); the title names the device.
    // An empty id does nothing. Opening may show a message in a loop of its own.
    void showDevice(const QString& deviceId);

    CVideoWnd* wall() const { return m_wall; }
    CMapDisplayTitle* titleBar() const { return m_title; }
    // The windows the window saved when it was maximised, given back when it is restored.
    QList<streamswitch::SavedWindow> savedWindows(HWND window) const {
        return m_saved.value(window);
    }

    // The map view that now carries the box: every other view stops counting it as its own.
    void claim(QObject* opener) { emit claimed(opener); }

signals:
    // The box was closed and its four videos stopped.
    void closed();
    void claimed(QObject* opener);

public slots:
    // Stops the videos of windows 0 to 3, gives back the windows outside the box that a
    // maximised window of it saved, hands the active window back to the live wall when it was
    // in the box, then emits closed().
    void onClosed();
    void onActiveWnd(void* window);
    void onDefaultColor();
    void onColorDefault(int brightness, int contrast, int saturation, int hue);
    void onColorChanged(int brightness, int contrast, int saturation, int hue);
    void onShowModeChanged(void* window, int mode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    explicit CMapDisplayBox(QWidget* parent = nullptr);
    void setPtzControlsEnabled(bool on);
    // Stops the window's video and clears what it showed; false when the box went meanwhile.
    bool stopWindow(HWND window);
    void clearWindow(HWND window);
    // Hears the current controller's ends of videos (the box outlives every controller).
    void followClient();
    void onVideoClosed(const QString& channelId, HWND window);

    CVideoWnd* m_wall;
    CMapDisplayTitle* m_title;
    streamswitch::SavedWindows m_saved;
};
