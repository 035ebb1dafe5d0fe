#pragma once
// CDisplay: an alarm pop-up of the picture-map dialog, a small frameless window of live video
// placed on a grid over the parent's screen.

#include <QString>
#include <QWidget>

#include "sdk/include/Sendral.h"

class CDialogTitle;
class CRenderFrame;

// Alarm pop-up `number`: free (it plays nothing) or busy with one channel. play() makes it busy
// and shows it; stop() frees it and leaves it on screen; closing it from its title bar hides it
// and frees it. Lives until its parent, the dialog, goes. GUI thread only.
class CDisplay : public QWidget {
    Q_OBJECT

public:
    CDisplay(int number, QWidget* parent);
    ~CDisplay() override;

    // Opens the channel (the sub stream when the local settings ask for it) and shows the
    // pop-up.
    void play(const QString& id);
    void stop();
    void stopIfPlaying(const QString& id);
    bool isPlaying(const QString& id) const { return !m_channel.isEmpty() && m_channel == id; }
    bool isFree() const { return m_channel.isEmpty(); }
    QString channel() const { return m_channel; }
    int number() const { return m_number; }

    HWND videoWindow() const;
    CRenderFrame* videoFrame() const { return m_video; }
    CDialogTitle* titleBar() const { return m_title; }

public slots:
    void onClosed();

private:
    int m_number;
    CDialogTitle* m_title = nullptr;
    CRenderFrame* m_video = nullptr;
    QString m_channel;
};
