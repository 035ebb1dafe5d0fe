#pragma once
// CAlarmLinkVideoDlg: the pop-up that shows the cameras linked to an alarm, each in its window,
// at its preset, for its stay time, with later alarms waiting their turn.

#include <QFrame>
#include <QList>
#include <QString>

#include "client/alarm/AlarmVideoQueue.h"
#include "client/controller/SdkMetaTypes.h"

class AlarmLinkType;
struct AlarmLinkPolicy;
class CDialogTitle;
class CVideoWnd;
class QActionGroup;
class QLineEdit;
class QMenu;
class QSignalMapper;
class QToolButton;

// The alarm video pop-up. The main window creates it once, hidden; it receives the alarm
// manager's alarmLinkVideo, opens each camera of the alarm's linkage rule in the window the rule
// names (open type 3, the window's alarm record), sends the camera to the rule's preset and
// closes the video when its stay time has passed; alarms that come while videos stay wait in a
// list, oldest first, and those on screen when the link to the CMS drops wait again at its head
// with the stay they had left. It shows itself with the first camera it opens; with the alarm
// video setting off it takes no alarm and opens no camera at all (nobody would see the videos).
// Its wall is registered as "AlarmWnd". The rules of the list, the stays and the link are its
// AlarmVideoQueue's; the pop-up carries them out on its wall. GUI thread.
class CAlarmLinkVideoDlg : public QFrame {
    Q_OBJECT

public:
    using WaitingAlarm = AlarmVideoQueue::WaitingAlarm;

    explicit CAlarmLinkVideoDlg(QWidget* parent = nullptr);
    ~CAlarmLinkVideoDlg() override;

    using StayClock = AlarmVideoQueue::StayClock;

    // The stay timer's interval (1000 ms) and the stay clock (the system's monotonic clock by
    // default); tests shorten and inject them.
    void setStayInterval(int ms);
    void setClock(StayClock clock) { m_queue.setClock(std::move(clock)); }

    CVideoWnd* wall() const { return m_wall; }
    const QList<WaitingAlarm>& waitingAlarms() const { return m_queue.waiting(); }
    QLineEdit* waitingCountField() const { return m_waitingCount; }
    QLineEdit* nextSourceField() const { return m_nextSource; }
    QLineEdit* nextVideoField() const { return m_nextVideo; }
    QToolButton* splitButton() const { return m_splitButton; }
    QToolButton* talkButton() const { return m_talkButton; }
    QToolButton* nextButton() const { return m_nextButton; }
    QMenu* splitMenu() const { return m_splitMenu; }

public slots:
    // An alarm with video linkage: shown at once with `replace`, else queued.
    void pushOneAlarmVideo(QString key, int type, bool replace);
    // Takes the next waiting alarm (none while the link to the CMS is down).
    void onNext();
    // A live video closed somewhere: a window of the pop-up that no longer plays shows no
    // picture and no text.
    void onVideoClosed(QString channelId, HWND window);
    void changeScreenCount(int count);
    // Voice talk with the device of the active window's alarm video, when it plays.
    void onSwitchTalk();

protected:
    // The stay timer: closes the videos whose stay has passed, then takes the next alarm when
    // no alarm video stays and the link to the CMS is up (while it is down the waiting alarms
    // stay waiting: their cameras could not open).
    void timerEvent(QTimerEvent* event) override;
    // Closes every video of the wall; the waiting list stays.
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    QWidget* buildInfoGrid();
    QToolButton* makeButton(const char* textKey);
    void buildSplitMenu();
    // Opens the cameras of the alarm's rule in the windows it names (nothing for a null rule),
    // growing the split to show them and bringing the pop-up back when it was minimised.
    void showLinkVideo(const WaitingAlarm& alarm, AlarmLinkType* rule);
    // The split grown to the smallest of the menu's that shows `count` windows (none past 9).
    void growSplitTo(int count);
    // Shows the pop-up in front, restored when it was minimised.
    void bringUp();
    // Opens the policy's camera in its window or keeps it there for `stay` seconds: the start
    // of the stay on the stay clock, as the window's record holds it; 0 when the policy is
    // skipped. The window's record is looked up again after the opening.
    qint64 openPolicy(const AlarmLinkPolicy& policy, int stream, int stay);
    // The link to the CMS changed (CClient::cmsServerStatus): a loss puts the alarms on screen
    // back at the head of the waiting list with the stays they had left.
    void onCmsLink(int status);
    // Cameras can open now (see the source).
    bool linkUp() const;
    // Takes the first waiting alarm with the repeats right behind it.
    void takeNextAlarm();
    // The window shows no picture and no text (its stream ended).
    void blankWindow(HWND window);
    void updateWaitingInfo();
    // "<device name>" for a device id, "<device id>:<channel name>" for a channel id.
    QString sourceText(const QString& id) const;

    CDialogTitle* m_title = nullptr;
    CVideoWnd* m_wall = nullptr;
    QLineEdit* m_waitingCount = nullptr;
    QLineEdit* m_nextSource = nullptr;
    QLineEdit* m_nextVideo = nullptr;
    QToolButton* m_splitButton = nullptr;
    QToolButton* m_talkButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QActionGroup* m_splitGroup = nullptr;
    QMenu* m_splitMenu = nullptr;
    QSignalMapper* m_splitMapper = nullptr;
    int m_stayTimer = 0;
    int m_shownWindows = 0;  // the windows the split shows
    AlarmVideoQueue m_queue;
};
