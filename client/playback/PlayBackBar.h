#pragma once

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

    QToolButton* playButton() const { return play_; }
    QToolButton* pauseButton() const { return pause_; }
    QToolButton* stopButton() const { return stop_; }
    QToolButton* previousFrameButton() const { return previousFrame_; }
    QToolButton* nextFrameButton() const { return nextFrame_; }
    QToolButton* slowButton() const { return slow_; }
    QToolButton* fastButton() const { return fast_; }
    QToolButton* soundButton() const { return sound_; }
    QSlider* volumeSlider() const { return volume_; }
    QToolButton* mapButton() const { return map_; }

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

    QToolButton* play_;
    QToolButton* pause_;
    QToolButton* stop_;
    QToolButton* previousFrame_;
    QToolButton* nextFrame_;
    QToolButton* slow_;
    QToolButton* fast_;
    QToolButton* sound_;
    QSlider* volume_;
    QToolButton* map_;
};
