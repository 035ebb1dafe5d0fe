#pragma once
// CEMapDisplay: the picture map's camera pop-up, live video of a marker's channel with a PTZ
// panel that steers whatever the pop-up's window plays.

#include <QString>
#include <QWidget>

#include "client/live/LivePtz.h"
#include "sdk/include/Sendral.h"

class CDialogTitle;
class CPTZExtendPanel;
class CPtzCtrlPanel;
class CRenderFrame;

// One per picture-map dialog, created on the first double-click of a device, camera or
// alarm-input marker and reused; closing it from its title bar hides it and stops its video.
// The PTZ controls only emit ptzContral(command, parameter); onPTZCommand turns them into
// commands for the channel the window plays, a held move's release into one for the channel
// its press went to (the video may have ended meanwhile). GUI thread only.
class CEMapDisplay : public QWidget {
    Q_OBJECT

public:
    explicit CEMapDisplay(QWidget* parent);
    ~CEMapDisplay() override;

    // Titles the pop-up with the channel and opens its main stream, unless the device model
    // does not know it or it is an alarm input (the title then says the id). The caller shows
    // the pop-up.
    void play(const QString& id);

    HWND videoWindow() const;
    CRenderFrame* videoFrame() const { return m_video; }
    CDialogTitle* titleBar() const { return m_title; }
    CPtzCtrlPanel* ptzPanel() const { return m_ptz; }
    CPTZExtendPanel* extendPanel() const { return m_extend; }

signals:
    void ptzContral(int command, int parameter);

public slots:
    void onClosed();
    // Presets act on the release with the selected row + 1 (nothing without a selection); the
    // speed only changes the registry's PTZ speed; every other command goes to the channel.
    void onPTZCommand(int command, int parameter);
    void onCommanded(int kind, int command, int parameter);
    void onCruiseConfig();

private:
    CDialogTitle* m_title = nullptr;
    CRenderFrame* m_video = nullptr;
    CPtzCtrlPanel* m_ptz = nullptr;
    CPTZExtendPanel* m_extend = nullptr;
    PtzHeldMove m_held;
};
