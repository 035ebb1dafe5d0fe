#pragma once
// Receives the SDK's alarms for logging, linked video, sounds and mails (a stand-in for now).

#include <QObject>
#include <QString>

#include "sdk/include/Sendral.h"

// Turns the SDK's alarms into log records, linked video, sounds and mails. Created by the
// controller's callback receiver with it as parent; registers itself as "AlarmManager".
//
// Stand-in until the alarm handling lands: it registers itself and receives the alarms, and
// does nothing with them yet. GUI thread.
class CAlarmManager : public QObject {
    Q_OBJECT

public:
    explicit CAlarmManager(QObject* parent = nullptr);

signals:
    // A log record (its id in the play-window registry) was added.
    void alarmLog(int id);

public slots:
    void onAlarmEmited(enum_P_Client_AlarmMsg type, QString deviceId, int channel, int param,
                       int reserved);
};
