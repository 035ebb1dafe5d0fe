#pragma once
// The controller's receiver of SDK callbacks, which moves them onto the GUI thread.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>

#include "client/controller/CallbackQueue.h"
#include "client/controller/Client.h"
#include "client/controller/SdkMetaTypes.h"

class CAlarmManager;
struct AlarmManagerContext;
class CClient;
class CErrorMessager;

// One status message of the SDK as the status callback copied it.
struct StatusMessage {
    int type = 0;
    int param = 0;
    QByteArray text;  // the text argument, up to its zero byte
    int reserved = 0;
    int value = 0;
    const void* handle = nullptr;  // the extra argument as a value (a window for message 8)
    QByteArray handleText;         // the extra argument read as text (messages 3, 12 and 13)
};

// The controller's receiver of SDK callbacks: the user word of every callback. The callbacks
// run on SDK threads and only copy their arguments and put them in this object's queue, so that
// the dispatch below runs on the GUI thread in the order the SDK called. A device's live upload
// texts are taken together once a tick (kUploadTickMs after the first), the last of each device
// in the tick only, unless other work came between them (see CCallbackQueue). GUI thread
// otherwise.
class CClientPrivate : public QObject {
    Q_OBJECT

public:
    // How long the first upload text of a tick waits for the others: a fleet's positions cost
    // the GUI thread a turn a tick instead of one a text.
    static constexpr int kUploadTickMs = 100;

    explicit CClientPrivate(CClient* owner);

    // The status dispatch (GUI thread).
    void dispatchStatus(const StatusMessage& message);
    CClient::CmsLink cmsLink() const { return m_cmsLink; }
    // A device's online state as a status notice gives it (1 online, 0 offline): the device
    // model, the system log, the offline mail and CClient::deviceStatusChanged. A rebuild sends
    // the changes it finds this way too.
    void announceDeviceStatus(const QString& deviceId, int state);
    // How many notices after which the SDK's organisation may differ (a reload, a link change, a
    // session's end) its threads have sent so far, counted before they are posted. Any thread.
    unsigned organizationNotices() const { return m_organizationNotices.load(); }

    // The callbacks given to the SDK, with this object as user word.
    static void P_CLIENT_CALL statusCallBack(int msgType, int param, const char* text, int reserved,
                                             int value, const void* handle, void* user);
    static void P_CLIENT_CALL uploadDataCallBack(const char* deviceId, int kind, const char* data,
                                                 int length, void* user);
    static void P_CLIENT_CALL alarmCallBack(int alarmType, const char* deviceId, int channel,
                                            int param, int reserved, void* user);
    static void P_CLIENT_CALL transPortCallBack(const char* deviceId, const char* data, int length,
                                                void* user);
    // Progress of a playback or download started by the controller: a playback's end (0) or
    // failure (a negative code), a download's percentage. Given to the playback and download
    // starts; called on the SDK's bus thread.
    static void P_CLIENT_CALL playbackCallBack(int handle, int percent, void* user);

    // Puts a callback's work in the queue, in order; a device's upload text for the tick (any
    // thread).
    void putCallback(CCallbackQueue::Work work);
    void putUpload(const QByteArray& deviceId, CCallbackQueue::Work work);
    // The tick's length; tests shorten or lengthen it.
    void setUploadTick(int ms);

    // The playback progress (GUI thread), under the controller's state and download-list locks.
    void onPlaybackProgress(int handle, int percent);

signals:
    void deviceStatusChanged(QString, int);
    void deviceListChanged();
    void videoFailed(int);
    void videoClosed(int);
    void playBackClosed(int);
    void playBackFiled(int, int);
    void updatePrePoint(QString);
    void process(int, int);
    void captureResult(int, QString);
    void captureFinished(QString);
    void cmsServerStatus(int);
    void videoException(int, QString);
    void getEmapResult(int, QString);
    void grantResult(int, QString, int);
    void restartApp(int);
    void talkResult(int, int, int, QString);

public slots:
    void onCmsServerStatus(int status);
    void onChangeDeviceStatus(QString deviceId, int online);
    void onCaptureResult(int result, QString file);
    void onOpenVideoResult(int handle, int code);
    void onVideoException(int kind, QString channelId);
    void onPlayBackClosed(int handle);
    void onGetEmapResult(int code, QString text);
    void onGrantResult(int code, QString deviceId, int value);
    void onRestartApp(int code);

    CAlarmManager* alarmManager() const { return m_alarmManager; }

private:
    // What the alarm manager reads of this controller (ClientAlarms.cpp).
    AlarmManagerContext alarmManagerContext() const;
    // A live session's status (message 1): opened, closed, in progress or failed.
    void dispatchLiveStatus(const StatusMessage& message);
    // A snapshot's or the picture-map document's status (message 13).
    void dispatchPictureStatus(const StatusMessage& message);
    void dispatchPlaybackStatus(const StatusMessage& message);
    // A preset message (12): the channel's presets changed, or a preset command was refused.
    void dispatchPresetStatus(const StatusMessage& message);
    // A system log record announced through CClient::sysLog.
    void announceSystemLog(const QString& sourceId, const QString& text);
    // CClient::videoOpened for the live session of the handle, when it has a window record.
    void announceVideoOpened(int handle);

    // Takes the callbacks' work in order until none is held.
    void runCallbacks();

    CClient* m_client;
    CCallbackQueue m_callbacks;
    QTimer m_uploadTick;
    // The SDK's notices after which its organisation may differ, counted on its threads as they
    // come (before they are posted).
    std::atomic<unsigned> m_organizationNotices{0};
    CClient::CmsLink m_cmsLink = CClient::CmsLink::Up;
    // The loss of the link saved the layout; the return reopens it.
    bool m_layoutSavedAtLoss = false;
    CErrorMessager* m_messager;
    CAlarmManager* m_alarmManager;
};
