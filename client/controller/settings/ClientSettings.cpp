// The controller's local settings: Config.ini, sound.ini and the mail sender.

#include "client/controller/settings/ClientSettings.h"

#include <QFile>

#include <cstdint>
#include <mutex>
#include <utility>

#include "client/controller/SdkMetaTypes.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/calls/WriteTurn.h"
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
// The write of the default alarm sounds into sound.ini: one at a time.
constexpr char kDefaultSoundsSave[] = "default sounds save";
// The login dialog's write of the login's fields: one at a time.
constexpr char kLoginSave[] = "login save";
// The password a change's late answer keeps, off the GUI thread: one at a time.
constexpr char kLatePasswordSave[] = "late password save";
// The clear-up's start of the login write and the late password's write that wait for one of
// their kind: each beside the one running, after it in its turn.
constexpr char kLoginSaveAtQuit[] = "login save at quit";
constexpr char kLatePasswordSaveAtQuit[] = "late password save at quit";

// What a password change did: the SDK's result and whether a password the server took is kept.
struct PasswordChange {
    int code = 0;
    bool remembered = true;
};

// The remembered password is written by the change's own job or by a late answer's save, on
// workers that may overlap; the server takes the changes in the order they were sent, so the
// password of a later change is never overwritten by an earlier one's.
std::mutex g_passwordWriteLock;
uint64_t g_passwordWritten = 0;  // under g_passwordWriteLock: the newest change written
uint64_t g_passwordChanges = 0;  // GUI thread: the changes sent, numbering them

// Keeps the password of change `change` for the next automatic login in the folder's
// Config.ini, only when the operator asked to keep it (Login_Info/Check). False when it was to be
// kept and could not be. Any thread.
bool storePassword(const QString& folder, const QString& password, uint64_t change) {
    const std::lock_guard<std::mutex> guard(g_passwordWriteLock);
    if (change < g_passwordWritten) {
        return true;  // a later change the server took is kept already
    }
    CIniSettings ini(folder + QStringLiteral("/Config.ini"));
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
    const bool written = ini.sync();
    if (written) {
        g_passwordWritten = change;
    }
    return written && enciphered;
}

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
    const auto job = [wanted, program, folder, turn = CWriteTurn::take()] {
        LocalSave save;
        save.saved = turn->run([&] { return localsettings::save(wanted, folder); });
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
    const QString folder = appFolder();
    m_alarmSounds = localsettings::readAlarmSounds(folder);
    const AlarmSoundMap defaults = localsettings::missingAlarmSoundDefaults(
        m_alarmSounds, CInitLanguage::instance()->resourcePath());
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        m_alarmSounds.insert(it.key(), it.value());
    }
    if (defaults.isEmpty() || CServerCalls::isRunning(this, kDefaultSoundsSave)) {
        return;  // nothing to keep, or the running write keeps the same defaults
    }
    // A failure is logged by the write: the defaults play all the same, the next start writes
    // them again.
    const auto job = [folder, defaults, turn = CWriteTurn::take()] {
        return turn->run([&] { return localsettings::writeDefaultAlarmSounds(folder, defaults); });
    };
    CServerCalls::run(this, kDefaultSoundsSave, job, [](bool) {});
}

bool CClientSettings::defaultSoundsSaveRunning() const {
    return CServerCalls::isRunning(this, kDefaultSoundsSave);
}

bool CClientSettings::startEmailConfigSave(const EmailConfig& config, bool alarmEmail,
                                           bool offlineEmail) {
    const QString folder = appFolder();
    const auto job = [config, alarmEmail, offlineEmail, folder, turn = CWriteTurn::take()] {
        return turn->run(
            [&] { return localsettings::saveEmail(folder, config, alarmEmail, offlineEmail); });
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

void CClientSettings::startLoginSave(std::function<bool()> write) {
    // Its place among the writes is taken now: a write asked after it lands after it.
    m_loginSave = [write = std::move(write), turn = CWriteTurn::take()] {
        return turn->run(write);
    };
    startWaitingLoginSave();
}

void CClientSettings::startWaitingLoginSave() {
    if (!m_loginSave || CServerCalls::isRunning(this, kLoginSave)) {
        return;  // the running write's done starts the one waiting
    }
    const auto job = std::exchange(m_loginSave, nullptr);
    const auto done = [this](bool remembered) {
        if (!remembered) {
            showPromptBox(nullptr, QStringLiteral("Tip.Password not remembered"));
        }
        startWaitingLoginSave();
    };
    CServerCalls::run(this, kLoginSave, job, done);
}

void CClientSettings::startWaitingWrites() {
    // The clear-up delivers no answer, so the running writes' ends would never start them; their
    // turns put them after the running ones.
    if (m_loginSave) {
        CServerCalls::run(this, kLoginSaveAtQuit, std::exchange(m_loginSave, nullptr), [](bool) {});
    }
    if (m_lateSave) {
        CServerCalls::run(this, kLatePasswordSaveAtQuit, takeLatePasswordSave(), [](bool) {});
    }
}

bool CClientSettings::loginSaveRunning() const {
    return CServerCalls::isRunning(this, kLoginSave);
}

void CClientSettings::onLatePasswordAnswer(int result) {
    if (m_latePasswords.isEmpty()) {
        return;  // answered in time: the change's caller has seen its result
    }
    if (result == P_CLIENT_OK) {
        m_lateSave = m_latePasswords.first();
        m_lateSaveTurn = CWriteTurn::take();
        startLatePasswordSave();
    }
    forgetLatePassword(false);
}

void CClientSettings::startLatePasswordSave() {
    if (!m_lateSave || CServerCalls::isRunning(this, kLatePasswordSave)) {
        return;  // the running save's done starts the one waiting
    }
    const std::function<bool()> job = takeLatePasswordSave();
    const auto done = [this](bool remembered) {
        if (!remembered) {
            showPromptBox(nullptr, QStringLiteral("Tip.Password not remembered"));
        }
        startLatePasswordSave();
    };
    CServerCalls::run(this, kLatePasswordSave, job, done);
}

std::function<bool()> CClientSettings::takeLatePasswordSave() {
    const LatePassword late = *std::exchange(m_lateSave, std::nullopt);
    return [late, folder = appFolder(), turn = std::exchange(m_lateSaveTurn, nullptr)] {
        return turn->run([&] { return storePassword(folder, late.password, late.change); });
    };
}

bool CClientSettings::latePasswordSaveRunning() const {
    return CServerCalls::isRunning(this, kLatePasswordSave);
}

void CClientSettings::forgetLatePassword(bool last) {
    if (m_latePasswords.isEmpty()) {
        return;
    }
    LatePassword late = last ? m_latePasswords.takeLast() : m_latePasswords.takeFirst();
    late.password.fill(QLatin1Char('\0'));
}

bool CClientSettings::startPasswordChange(const QString& oldPassword, const QString& newPassword) {
    const uint64_t change = ++g_passwordChanges;
    const QString folder = appFolder();
    // The write's place is taken when the change is sent: a write asked later waits for the
    // server's answer to it.
    const auto job = [oldPassword, newPassword, change, folder, turn = CWriteTurn::take()] {
        PasswordChange answer;
        answer.code = deviceconfig::modifyPassword(oldPassword, newPassword);
        if (answer.code == P_CLIENT_OK) {
            answer.remembered =
                turn->run([&] { return storePassword(folder, newPassword, change); });
        }
        return answer;
    };
    const auto done = [this](PasswordChange answer) {
        // Unanswered, the change's late answer decides (it may have come already).
        if (answer.code != P_CLIENT_ERR_QUERY_TIMEOUT) {
            forgetLatePassword(true);
        }
        emit passwordChangeAnswered(answer.code, answer.remembered);
    };
    if (CServerCalls::run(this, kPasswordCall, job, done) != CServerCalls::Start::Started) {
        return false;
    }
    // The late answer of a change the SDK stopped waiting for is queued to the GUI thread at
    // once: it may come before the call's own answer, and must find the password then.
    m_latePasswords << LatePassword{newPassword, change};
    return true;
}

bool CClientSettings::passwordChangeRunning() const {
    return CServerCalls::isRunning(this, kPasswordCall);
}
