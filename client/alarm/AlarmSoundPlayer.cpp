// The alarm manager's sound player on the desktop: QSound, once per alarm.

#include "client/alarm/AlarmSoundPlayer.h"

#include <QSound>

#include "client/foundation/ObjectRegistry.h"
#include "client/services/alarm/AlarmManager.h"

void installAlarmSoundPlayer() {
    if (auto* manager = qobject_cast<CAlarmManager*>(findObject(QStringLiteral("AlarmManager")))) {
        manager->setSoundPlayer([](const QString& path) { QSound::play(path); });
    }
}
