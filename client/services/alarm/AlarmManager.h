#pragma once
// CAlarmManager: turns each pushed alarm into a log record, a mail, linked video, a sound and a
// picture-map signal, after its notice settings, arm schedule and armed period.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

#include "sdk/include/Sendral.h"

class AlarmLinkType;
class XMLAlarmEnableParser;
class XMLAlarmGlobalParser;
struct LogInfo;

// How a device appears in the device model, as far as an alarm needs it.
enum class AlarmDeviceShape { Unknown, WithChannels, SingleNode };

// What the alarm manager reads and calls of the controller, given by the controller that
// creates it. Every function is called on the GUI thread, from inside onAlarmEmited only; an
// empty one reads as "nothing there" (no document, no device, no record) or does nothing.
struct AlarmManagerContext {
    std::function<XMLAlarmGlobalParser*()> globalSettings;  // the notices, CoverPrevious, periods
    std::function<XMLAlarmEnableParser*()> armSchedule;
    // The linkage rule of a linkage key and alarm kind, or null.
    std::function<AlarmLinkType*(const QString& key, int kind)> linkRule;
    std::function<AlarmDeviceShape(const QString& deviceId)> deviceShape;
    // The id of the device's channel node of that number and node type; empty when none.
    std::function<QString(const QString& deviceId, int number, int nodeType)> channelNodeId;
    // A record of the log pool for a new entry (owned by the pool), or null.
    std::function<LogInfo*()> newLogInfo;
    // Queues the alarm mail when alarm mails are on and the device has that channel.
    std::function<void(const QString& text, const QString& deviceId, const QString& channelId)>
        sendAlarmEmail;
    // The sound file of an alarm kind (from "sound.ini"); empty when none.
    std::function<QString(int kind)> soundPath;
    // The controller's clock (local time).
    std::function<QDateTime()> now;
};

// Plays a sound file once without blocking; called on the GUI thread. The widget side installs
// one; without it no sound plays.
using AlarmSoundPlayer = std::function<void(const QString& path)>;

// The one place where a pushed alarm becomes the client's reactions. Created by the controller's
// callback receiver with it as parent; the pages reach it through CClient::alarms() and connect
// to its signals. It keeps nothing between alarms: the documents it reads are the
// controller's current ones, so an edit counts from the next alarm. GUI thread.
class CAlarmManager : public QObject {
    Q_OBJECT

public:
    explicit CAlarmManager(QObject* parent = nullptr);

    void setContext(AlarmManagerContext context) { m_context = std::move(context); }
    void setSoundPlayer(AlarmSoundPlayer player) { m_soundPlayer = std::move(player); }

signals:
    // A log record (its id in the play-window registry's pool) holds the alarm.
    void alarmLog(int id);
    // The alarm has a linkage rule: its key, its type, and whether its video replaces the shown.
    void alarmLinkVideo(QString key, int type, bool replace);
    // For the picture maps: the alarm's channel id, type and state.
    void emapAlarm(QString channelId, int type, int state);

public slots:
    // One pushed alarm (type, device id, 0-based channel or alarm input, state, reserved): the
    // rules in their fixed order; an alarm that misses a setting is dropped silently. The type
    // is an int: the SDK passes types other than enum_P_Client_AlarmMsg's through.
    void onAlarmEmited(int type, QString deviceId, int channel, int state, int reserved);

private:
    // The linkage key and the channel id of an alarm, from the device model.
    struct AlarmSource {
        QString key;
        QString channelId;
    };

    // Overspeed: only a log record named "<device id><1-based channel, two digits>".
    void logOverspeed(const QString& deviceId, int channel, int state);
    // The key and channel id of the alarm's channel node; false when the device model lacks it.
    bool findSource(int type, const QString& deviceId, int channel, AlarmSource* out) const;
    // A new log record of the pool filled with the entry; its id, or 0 without a pool.
    int addLog(int type, quint8 state, const QString& deviceId, const QString& name, int channel);
    QDateTime now() const;

    AlarmManagerContext m_context;
    AlarmSoundPlayer m_soundPlayer;
};
