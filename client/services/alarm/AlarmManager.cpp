// The alarm manager's rules: which alarms are handled, whether they fall in their armed period,
// and the fixed order of the reactions.

#include "client/services/alarm/AlarmManager.h"

#include <tuple>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/LogInfo.h"
#include "client/foundation/WireText.h"
#include "common/xml/AlarmEnable.h"
#include "common/xml/AlarmGlobal.h"

namespace {

// An alarm kind with settings: where its arming stands in the schedule and its text key. The
// external input (no channel fields) is armed per alarm input of the device.
struct KindRule {
    int type;
    uint8_t AlarmEnableChannel::*armed;
    uint8_t AlarmEnableChannel::*period;
    const char* textKey;
};

constexpr KindRule kKindRules[] = {
    {P_CLIENT_ALARM_VIDEO_LOST, &AlarmEnableChannel::lost, &AlarmEnableChannel::lostTime,
     "Alarm.video lost"},
    {P_CLIENT_ALARM_EXTERNAL_INPUT, nullptr, nullptr, "Alarm.outer alarm"},
    {P_CLIENT_ALARM_MOTION, &AlarmEnableChannel::motion, &AlarmEnableChannel::motionTime,
     "Alarm.motion detect"},
    {P_CLIENT_ALARM_VIDEO_COVER, &AlarmEnableChannel::cover, &AlarmEnableChannel::coverTime,
     "Alarm.video cover"},
    {P_CLIENT_ALARM_VIDEO_ANALYSIS, &AlarmEnableChannel::anylize, &AlarmEnableChannel::alizeTime,
     "Alarm.Video Analyze"},
};

// The raised state; alarms of other states only reach the picture maps.
constexpr int kRaised = 1;
// The two periods of the global settings: 0 day, 1 night.
constexpr int kPeriods = 2;

const KindRule* ruleOf(int type) {
    for (const KindRule& rule : kKindRules) {
        if (rule.type == type) {
            return &rule;
        }
    }
    return nullptr;
}

// Whether the time of day falls in the period, compared as (hour, minute): after the begin
// minute and up to the end minute, across midnight when the begin is after the end; a period
// whose begin equals its end is empty.
bool inPeriod(const AlarmPeriod& period, const QTime& time) {
    const auto begin = std::make_tuple(period.beginHour, period.beginMinute);
    const auto end = std::make_tuple(period.endHour, period.endMinute);
    const auto now = std::make_tuple(time.hour(), time.minute());
    if (begin == end) {
        return false;
    }
    if (begin < end) {
        return begin < now && now <= end;
    }
    return now > begin || now <= end;
}

template <typename T>
T* call(const std::function<T*()>& f) {
    return f ? f() : nullptr;
}

}  // namespace

CAlarmManager::CAlarmManager(QObject* parent) : QObject(parent) {}

QDateTime CAlarmManager::now() const {
    return m_context.now ? m_context.now() : QDateTime::currentDateTime();
}

void CAlarmManager::onAlarmEmited(int type, QString deviceId, int channel, int state, int) {
    if (type == P_CLIENT_ALARM_OVERSPEED) {
        logOverspeed(deviceId, channel, state);
        return;
    }
    const KindRule* rule = ruleOf(type);
    XMLAlarmGlobalParser* global = call(m_context.globalSettings);
    const AlarmNotice* notice = rule && global ? global->FindNotice(uint8_t(type)) : nullptr;
    if (!notice || notice->view == 0) {
        return;
    }
    const bool replace = global->GetCoverPrevious() != 0;
    XMLAlarmEnableParser* schedule = call(m_context.armSchedule);
    const AlarmEnableDevice* armed =
        schedule ? schedule->FindDevice(toGb18030(deviceId).constData()) : nullptr;
    const AlarmEnableChannel* armedChannel = armed ? armed->GetChannel(channel) : nullptr;
    AlarmSource source;
    if (!armedChannel || !findSource(type, deviceId, channel, &source)) {
        return;
    }
    if (state == kRaised) {
        const uint8_t on = rule->armed ? armedChannel->*rule->armed : armed->GetOutside(channel);
        const uint8_t period =
            rule->armed ? armedChannel->*rule->period : armed->GetExTime(channel);
        // A stored period other than day or night arms nothing.
        if (on == 0 || period >= kPeriods || !inPeriod(*global->GetPeriod(period), now().time())) {
            return;
        }
        if (const int id = addLog(type, kRaised, deviceId, source.key, channel)) {
            emit alarmLog(id);
        }
        if (m_context.sendAlarmEmail) {
            const QString text = CInitLanguage::instance()->getString(QLatin1String(rule->textKey));
            m_context.sendAlarmEmail(text, deviceId, source.channelId);
        }
        if (m_context.linkRule && m_context.linkRule(source.key, type)) {
            emit alarmLinkVideo(source.key, type, replace);
        }
        const QString sound =
            notice->sound && m_context.soundPath ? m_context.soundPath(type) : QString();
        if (!sound.isEmpty() && m_soundPlayer) {
            m_soundPlayer(sound);
        }
    }
    emit emapAlarm(source.channelId, type, state);
}

void CAlarmManager::logOverspeed(const QString& deviceId, int channel, int state) {
    const QString name = deviceId + QStringLiteral("%1").arg(channel + 1, 2, 10, QLatin1Char('0'));
    const int id = addLog(P_CLIENT_ALARM_OVERSPEED, quint8(state & 0xff), deviceId, name, channel);
    if (id != 0) {
        emit alarmLog(id);
    }
}

// The alarm input (type 2) or video channel of that number; a device shown as one node is keyed
// by its own id for its video channel, and a device with channels falls back to its channel of
// kind 1 of that number.
bool CAlarmManager::findSource(int type, const QString& deviceId, int channel,
                               AlarmSource* out) const {
    const AlarmDeviceShape shape =
        m_context.deviceShape ? m_context.deviceShape(deviceId) : AlarmDeviceShape::Unknown;
    if (shape == AlarmDeviceShape::Unknown || !m_context.channelNodeId) {
        return false;
    }
    const bool input = type == P_CLIENT_ALARM_EXTERNAL_INPUT;
    const int nodeType = input ? nodetype::AlarmInput : nodetype::Channel;
    QString id = m_context.channelNodeId(deviceId, channel, nodeType);
    if (shape == AlarmDeviceShape::SingleNode) {
        out->channelId = id;
        out->key = input ? id : deviceId;
        return !id.isEmpty();
    }
    if (id.isEmpty()) {
        id = m_context.channelNodeId(deviceId, channel, nodetype::ChannelType1);
    }
    out->channelId = id;
    out->key = id;
    return !id.isEmpty();
}

int CAlarmManager::addLog(int type, quint8 state, const QString& deviceId, const QString& name,
                          int channel) {
    LogInfo* info = call(m_context.newLogInfo);
    if (!info) {
        return 0;
    }
    info->kind = type;
    info->state = state;
    info->released = 0;
    info->format = 0;
    info->sourceId = deviceId;
    info->text = name;
    info->channel = channel;
    info->time = now();
    return info->id;
}
