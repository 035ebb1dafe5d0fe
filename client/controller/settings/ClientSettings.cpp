// The controller's local settings: Config.ini, sound.ini and the mail sender.

#include "client/controller/settings/ClientSettings.h"

#include <QFile>

#include <utility>

#include "client/controller/SdkMetaTypes.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/devices/DeviceConfig.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/PasswordCipher.h"
#include "client/services/alarm/EmailPro.h"

namespace {

// The server call of the password change: one at a time.
constexpr char kPasswordCall[] = "password change";
// The saves of Config.ini, off the GUI thread: one of each at a time.
constexpr char kLocalSave[] = "local settings save";
constexpr char kEmailSave[] = "mail settings save";

// What a local settings save did.
struct LocalSave {
    bool saved = false;
    bool autoStartSet = true;
};

QString appFolder() {
    return CInitLanguage::instance()->appPath();
}

}  // namespace

CClientSettings::CClientSettings(QObject* parent, std::function<QDateTime()> clock)
    : QObject(parent), m_clock(std::move(clock)) {}

int CClientSettings::loadLocalSettings() {
    const EmailConfig email = localsettings::load(m_settings, appFolder());
    if (!m_settings.emailPro) {
        m_settings.emailPro = new CEmailPro(email);
        connect(m_settings.emailPro, &CEmailPro::EmailConfigErr, this,
                &CClientSettings::onEmailCfgErr);
    }
    return 0;
}

bool CClientSettings::startLocalSettingsSave(const LocalSettings& wanted, const QString& program) {
    const QString folder = appFolder();
    const auto job = [wanted, program, folder] {
        LocalSave save;
        save.saved = localsettings::save(wanted, folder);
        if (!save.saved) {
            return save;  // the backup stays: it restores the file at start
        }
        QFile::remove(localsettings::backupFile(folder));
        if (wanted.autoStart) {
            save.autoStartSet = localsettings::autoStartRegistered(program) ||
                                localsettings::registerAutoStart(program);
        } else {
            save.autoStartSet = localsettings::unregisterAutoStart();
        }
        return save;
    };
    const auto done = [this, wanted, program](LocalSave save) {
        // Settings that could not be stored are not put to use either (as the mail settings):
        // new recordings would go to a folder the next start no longer knows.
        if (save.saved) {
            P_Client_SetMediaProtocol(1);
            localsettings::takeSaved(m_settings, wanted);
            if (!save.autoStartSet) {
                // The entry decides whether the program starts with the session.
                m_settings.autoStart = localsettings::autoStartRegistered(program);
            }
        }
        emit localSettingsSaved(save.saved, save.autoStartSet);
    };
    return CServerCalls::run(this, kLocalSave, job, done) == CServerCalls::Start::Started;
}

bool CClientSettings::localSettingsSaveRunning() const {
    return CServerCalls::isRunning(this, kLocalSave);
}

void CClientSettings::loadAlarmSoundPaths() {
    m_alarmSounds = localsettings::readAlarmSounds(appFolder());
}

void CClientSettings::loadAlarmSoundsWithDefaults() {
    m_alarmSounds = localsettings::readAlarmSoundsWithDefaults(
        appFolder(), CInitLanguage::instance()->resourcePath());
}

bool CClientSettings::startEmailConfigSave(const EmailConfig& config, bool alarmEmail,
                                           bool offlineEmail) {
    const QString folder = appFolder();
    const auto job = [config, alarmEmail, offlineEmail, folder] {
        return localsettings::saveEmail(folder, config, alarmEmail, offlineEmail);
    };
    const auto done = [this, config, alarmEmail, offlineEmail](bool saved) {
        // Settings that could not be stored are not put to use either: the next start would
        // lose them, and the operator keeps the dialog to try again.
        if (saved) {
            m_settings.alarmEmail = alarmEmail;
            m_settings.offlineEmail = offlineEmail;
            if (m_settings.emailPro) {
                m_settings.emailPro->setConfig(config);
            }
        }
        emit emailConfigSaved(saved);
    };
    return CServerCalls::run(this, kEmailSave, job, done) == CServerCalls::Start::Started;
}

bool CClientSettings::emailConfigSaveRunning() const {
    return CServerCalls::isRunning(this, kEmailSave);
}

void CClientSettings::getEmailConfig(EmailConfig* out) const {
    if (m_settings.emailPro) {
        m_settings.emailPro->getConfig(out);
    }
}

void CClientSettings::releaseMailSender() {
    delete m_settings.emailPro;
    m_settings.emailPro = nullptr;
}

bool CClientSettings::rememberPassword(const QString& password) {
    CIniSettings ini(CInitLanguage::instance()->appPath() + QStringLiteral("/Config.ini"));
    if (!ini.value(QStringLiteral("Login_Info/Check")).toBool()) {
        return true;
    }
    QByteArray stored;
    const bool enciphered = encryptPassword(password, stored) == PasswordResult::Ok;
    if (enciphered) {
        ini.setValue(QStringLiteral("Login_Info/Password"), QString::fromLatin1(stored));
    } else {
        ini.remove(QStringLiteral("Login_Info/Password"));
    }
    return ini.sync() && enciphered;
}

void CClientSettings::onLatePasswordAnswer(int result) {
    if (m_latePasswords.isEmpty()) {
        return;  // answered in time: the change's caller has seen its result
    }
    if (result == P_CLIENT_OK && !rememberPassword(m_latePasswords.first())) {
        showPromptBox(nullptr, QStringLiteral("Tip.Password not remembered"));
    }
    forgetLatePassword(false);
}

void CClientSettings::forgetLatePassword(bool last) {
    if (m_latePasswords.isEmpty()) {
        return;
    }
    QString password = last ? m_latePasswords.takeLast() : m_latePasswords.takeFirst();
    password.fill(QLatin1Char('\0'));
}

bool CClientSettings::startPasswordChange(const QString& oldPassword, const QString& newPassword) {
    const auto job = [oldPassword, newPassword] {
        return deviceconfig::modifyPassword(oldPassword, newPassword);
    };
    const auto done = [this, newPassword](int code) {
        bool remembered = true;
        if (code == P_CLIENT_OK) {
            remembered = rememberPassword(newPassword);
        }
        // Unanswered, the change's late answer decides (it may have come already).
        if (code != P_CLIENT_ERR_QUERY_TIMEOUT) {
            forgetLatePassword(true);
        }
        emit passwordChangeAnswered(code, remembered);
    };
    if (CServerCalls::run(this, kPasswordCall, job, done) != CServerCalls::Start::Started) {
        return false;
    }
    // The late answer of a change the SDK stopped waiting for is queued to the GUI thread at
    // once: it may come before the call's own answer, and must find the password then.
    m_latePasswords << newPassword;
    return true;
}

bool CClientSettings::passwordChangeRunning() const {
    return CServerCalls::isRunning(this, kPasswordCall);
}
