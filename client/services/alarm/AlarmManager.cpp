// The alarm receiver's stand-in: registered as "AlarmManager", it drops the SDK's alarms.

#include "client/services/alarm/AlarmManager.h"

#include "client/foundation/ObjectRegistry.h"

CAlarmManager::CAlarmManager(QObject* parent) : QObject(parent) {
    registerObject(QStringLiteral("AlarmManager"), this);
}

void CAlarmManager::onAlarmEmited(enum_P_Client_AlarmMsg, QString, int, int, int) {}
