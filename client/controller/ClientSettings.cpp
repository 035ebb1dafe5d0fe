// The controller's local settings: Config.ini, sound.ini and the mail sender.

#include <QFile>

#include "client/alarm/EmailPro.h"
#include "client/controller/Client.h"
#include "client/foundation/InitLanguage.h"

int CClient::loadLocalSettings() {
    const EmailConfig email = localsettings::load(settings_, appPath());
    if (!settings_.emailPro) {
        settings_.emailPro = new CEmailPro(email);
        connect(settings_.emailPro, &CEmailPro::EmailConfigErr, this, &CClient::onEmailCfgErr);
    }
    return 0;
}

int CClient::saveLocalSettings() {
    localsettings::save(settings_, appPath());
    P_Client_SetMediaProtocol(1);
    return 0;
}

int CClient::commitLocalSettings() {
    saveLocalSettings();
    QFile::remove(localsettings::backupFile(appPath()));
    return 0;
}

void CClient::loadAlarmSoundPaths() {
    alarmSounds_ = localsettings::readAlarmSounds(appPath());
}

void CClient::setEmailConfig(EmailConfig config, bool alarmEmail, bool offlineEmail) {
    localsettings::saveEmail(appPath(), config, alarmEmail, offlineEmail);
    settings_.alarmEmail = alarmEmail;
    settings_.offlineEmail = offlineEmail;
    if (settings_.emailPro) {
        settings_.emailPro->setConfig(config);
    }
}

void CClient::getEmailConfig(EmailConfig* out) const {
    if (settings_.emailPro) {
        settings_.emailPro->getConfig(out);
    }
}
