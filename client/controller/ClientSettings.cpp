// The controller's local settings: Config.ini, sound.ini and the mail sender.

#include <QFile>

#include "client/controller/Client.h"
#include "client/foundation/InitLanguage.h"
#include "client/services/alarm/EmailPro.h"

int CClient::loadLocalSettings() {
    const EmailConfig email = localsettings::load(m_settings, appPath());
    if (!m_settings.emailPro) {
        m_settings.emailPro = new CEmailPro(email);
        connect(m_settings.emailPro, &CEmailPro::EmailConfigErr, this, &CClient::onEmailCfgErr);
    }
    return 0;
}

int CClient::saveLocalSettings() {
    localsettings::save(m_settings, appPath());
    P_Client_SetMediaProtocol(1);
    return 0;
}

int CClient::commitLocalSettings() {
    saveLocalSettings();
    QFile::remove(localsettings::backupFile(appPath()));
    return 0;
}

void CClient::loadAlarmSoundPaths() {
    m_alarmSounds = localsettings::readAlarmSounds(appPath());
}

void CClient::setEmailConfig(EmailConfig config, bool alarmEmail, bool offlineEmail) {
    localsettings::saveEmail(appPath(), config, alarmEmail, offlineEmail);
    m_settings.alarmEmail = alarmEmail;
    m_settings.offlineEmail = offlineEmail;
    if (m_settings.emailPro) {
        m_settings.emailPro->setConfig(config);
    }
}

void CClient::getEmailConfig(EmailConfig* out) const {
    if (m_settings.emailPro) {
        m_settings.emailPro->getConfig(out);
    }
}
