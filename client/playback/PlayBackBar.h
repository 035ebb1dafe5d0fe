#pragma once
// CPlayBackBar: the playback page's transport bar, which turns presses into commands.

#include <QFrame>

class QSlider;
class QToolButton;

// The transport bar under the playback windows. It controls nothing itself: every press
// becomes a command code on commanded(), which the playback page carries out on its windows;
// the page tells the bar which buttons are usable, the sound state and the speed in force.
// Command codes: 0 play, 1 stop, 2 pause, 3 faster, 4 slower, 5 frame forward, 6 frame back,
// 7 show the track on the map; (8, -1) sound on, (8, -2) sound off, (8, v) volume v. GUI thread.
class CPlayBackBar : public QFrame {
    Q_OBJECT
public:
    enum Command {
        Play = 0,
        Stop = 1,
        Pause = 2,
        Faster = 3,
        Slower = 4,
        FrameForward = 5,
        FrameBack = 6,
        ShowMap = 7,
        Sound = 8
    };
    static constexpr int kSoundOn = -1;
    static constexpr int kSoundOff = -2;

    explicit CPlayBackBar(QWidget* parent = nullptr);

    // Play, pause, stop, next frame, slow and fast follow on; previous frame stays disabled;
    // then the sound controls follow on. Disabled, the bar shows no paused state.
    void setControlsEnabled(bool on);
    // Off unticks the sound button and moves the slider to 0 (which sends volume 0).
    void setVoiceEnabled(bool on);
    // Ticks the sound button (no command) and moves the slider to the volume, or to 0 when off.
    void setVoiceState(bool on, int volume);
    // The speed in force as the speed buttons' tooltip; empty restores their own tooltips.
    void setSpeedTip(const QString& text);
    void setMapChecked(bool checked);
    // Shows the paused state (also while stepping) as the pause button held down; no command.
    void setPaused(bool paused);
    bool isPaused() const;

    QToolButton* playButton() const { return m_play; }
    QToolButton* pauseButton() const { return m_pause; }
    QToolButton* stopButton() const { return m_stop; }
    QToolButton* previousFrameButton() const { return m_previousFrame; }
    QToolButton* nextFrameButton() const { return m_nextFrame; }
    QToolButton* slowButton() const { return m_slow; }
    QToolButton* fastButton() const { return m_fast; }
    QToolButton* soundButton() const { return m_sound; }
    QSlider* volumeSlider() const { return m_volume; }
    // Null in the embedded build.
    // Null in the embedded build.
    QToolButton* mapButton() const { return m_map; }

signals:
    void commanded(int command);
    void commanded(int command, int value);

public slots:
    void onPlay();
    void onPause();
    void onStop();
    void onSpeed();
    void onSlow();
    void onForward();
    void onRewind();
    void onEmap();
    void onVoice(bool on);
    void onVoice();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* transportButton(const char* tipKey, const char* icon);
    // The sound button, the volume slider and, outside the embedded build, the map button.
    void makeSoundAndMapControls();

    QToolButton* m_play;
    QToolButton* m_pause;
    QToolButton* m_stop;
    QToolButton* m_previousFrame;
    QToolButton* m_nextFrame;
    QToolButton* m_slow;
    QToolButton* m_fast;
    QToolButton* m_sound;
    QSlider* m_volume;
    QToolButton* m_map = nullptr;  // none in the embedded build
};
