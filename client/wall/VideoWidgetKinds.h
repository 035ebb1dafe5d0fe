#pragma once
// The two kinds of video window a wall creates: live windows (CMonitorWidget) and
// playback-type windows (CPlaybackWidget). Both keep the title strip hidden for their life; a
// playback-type window never drives the side bar. GUI thread only.

#include "client/wall/VideoWidget.h"

class QToolButton;

class CMonitorWidget : public CVideoWidget {
    Q_OBJECT
public:
    CMonitorWidget(QWidget* owner, int number);

    QToolButton* audioButton() const { return m_audio; }
    QToolButton* stopButton() const { return m_stop; }
    QToolButton* recordButton() const { return m_record; }
    QToolButton* snapshotButton() const { return m_snapshot; }

public slots:
    void slot_onAudioClick();
    void slot_onStopClick();
    void slot_onRecordClick();
    void slot_onCaptureClick();
    void slot_setBtnCheck(Btn_type_EX button, bool checked) override;
    void slot_resetWnd() override;

private:
    void reportButton(Btn_type_EX button);

    QToolButton* m_audio = nullptr;
    QToolButton* m_stop = nullptr;
    QToolButton* m_record = nullptr;
    QToolButton* m_snapshot = nullptr;
    QLabel* m_separator = nullptr;
};

class CPlaybackWidget : public CVideoWidget {
    Q_OBJECT
public:
    CPlaybackWidget(QWidget* owner, int number);
};
