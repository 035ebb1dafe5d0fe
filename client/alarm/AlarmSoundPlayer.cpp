// The alarm manager's sound player on the desktop: QSound, once per alarm.

#include "client/alarm/AlarmSoundPlayer.h"

#include <QSound>

#include "client/controller/Client.h"
#include "client/services/alarm/AlarmManager.h"

void installAlarmSoundPlayer() {
    if (auto* manager = CClient::alarms()) {
        manager->setSoundPlayer([](const QString& path) { QSound::play(path); });
    }
}
