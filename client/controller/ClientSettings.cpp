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
    const bool saved = localsettings::save(m_settings, appPath());
    P_Client_SetMediaProtocol(1);
    return saved ? 0 : P_CLIENT_ERR_GENERAL;
}

int CClient::commitLocalSettings(const LocalSettings& wanted) {
    // Settings that could not be stored are not put to use either (as the mail settings): new
    // recordings would go to a folder the next start no longer knows. The backup stays while
    // Config.ini could not be written: it restores the file at start.
    if (!localsettings::save(wanted, appPath())) {
        return P_CLIENT_ERR_GENERAL;
    }
    P_Client_SetMediaProtocol(1);
    CEmailPro* sender = m_settings.emailPro;
    m_settings = wanted;
    m_settings.emailPro = sender;
    QFile::remove(localsettings::backupFile(appPath()));
    return 0;
}

void CClient::loadAlarmSoundPaths() {
    m_alarmSounds = localsettings::readAlarmSounds(appPath());
}

bool CClient::setEmailConfig(EmailConfig config, bool alarmEmail, bool offlineEmail) {
    // Settings that could not be stored are not put to use either: the next start would lose
    // them, and the operator keeps the dialog to try again.
    if (!localsettings::saveEmail(appPath(), config, alarmEmail, offlineEmail)) {
        return false;
    }
    m_settings.alarmEmail = alarmEmail;
    m_settings.offlineEmail = offlineEmail;
    if (m_settings.emailPro) {
        m_settings.emailPro->setConfig(config);
    }
    return true;
}

void CClient::getEmailConfig(EmailConfig* out) const {
    if (m_settings.emailPro) {
        m_settings.emailPro->getConfig(out);
    }
}
