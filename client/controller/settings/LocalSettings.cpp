// Reads and writes Config.ini (with its backup), the mail settings, sound.ini and the auto-start.
// Reading Config.ini (load) runs past 60 lines: one line a key, so that every key is read in one
// place.

#include "client/controller/settings/LocalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QStandardPaths>
#include <QTextStream>
#include <QVariant>

#include <algorithm>
#include <cstring>

#include "client/foundation/FileWrite.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/PasswordCipher.h"

namespace localsettings {

namespace {

const QLatin1String kEncPrefix("enc:");

QByteArray readWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether Config.ini holds settings: it is there, can be read, and holds at least one key (a
// file a crash left full of zero bytes holds none).
bool configUsable(const QString& config) {
    QFile file(config);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) {
        return false;
    }
    return !CIniSettings(config).allKeys().isEmpty();
}

// The backup brings back a Config.ini that is missing, empty or unreadable (a save cut short by
// an older version, or by a crash); a usable Config.ini is never replaced. The backup stays.
void restoreFromBackup(const QString& config, const QString& backup) {
    if (!QFileInfo::exists(backup) || configUsable(config)) {
        return;
    }
    const QByteArray saved = readWhole(backup);
    if (!saved.isEmpty()) {
        QString error;
        if (!filewrite::replace(config, saved, &error, filewrite::NewFileMode::OwnerOnly)) {
            qWarning("settings: Config.ini could not be restored from tempConfig: %s",
                     qPrintable(error));
        }
    }
}

// The backup taken before a save; an older backup that is still there stays, as it holds the
// last file known to be whole.
// Sets the keys whose values the file does not hold already, so that a save that changes
// nothing writes nothing (and waits for no disk); whether any was set.
bool setChanged(CIniSettings& ini, const QList<QPair<QString, QVariant>>& values) {
    bool changed = false;
    for (const auto& entry : values) {
        if (!ini.contains(entry.first) ||
            ini.value(entry.first).toString() != entry.second.toString()) {
            ini.setValue(entry.first, entry.second);
            changed = true;
        }
    }
    return changed;
}

void backUp(const QString& config, const QString& backup) {
    if (QFileInfo::exists(backup) || !QFileInfo::exists(config)) {
        return;
    }
    QString error;
    if (!filewrite::replace(backup, readWhole(config), &error, filewrite::NewFileMode::OwnerOnly)) {
        qWarning("settings: no backup of Config.ini: %s", qPrintable(error));
    }
}

QString folderOr(const QString& value, const QString& fallback) {
    return value.isEmpty() ? fallback : value;
}

}  // namespace

QString configFile(const QString& appPath) {
    return appPath + QStringLiteral("/Config.ini");
}

QString backupFile(const QString& appPath) {
    return appPath + QStringLiteral("/tempConfig");
}

QString soundFile(const QString& appPath) {
    return appPath + QStringLiteral("/sound.ini");
}

QString encodeEmailPassword(const QByteArray& plain) {
    if (plain.isEmpty()) {
        return QString();
    }
    char hex[kPasswordBufferSize] = {};
    if (!encryptPassword(plain.constData(), hex, sizeof hex)) {
        return QString();
    }
    return kEncPrefix + QString::fromLatin1(hex);
}

QByteArray decodeEmailPassword(const QString& stored) {
    if (!stored.startsWith(kEncPrefix)) {
        return stored.toUtf8();
    }
    char plain[kPasswordBufferSize] = {};
    if (!decryptPassword(stored.mid(kEncPrefix.size()).toLatin1().constData(), plain,
                         sizeof plain)) {
        return QByteArray();
    }
    return QByteArray(plain);
}

QString autoStartFile() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/autostart/Client.desktop");
}

bool autoStartRegistered(const QString& programPath) {
    QFile file(autoStartFile());
    if (programPath.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    const QString expected = QStringLiteral("Exec=\"%1\"").arg(programPath);
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        if (in.readLine().trimmed() == expected) {
            return true;
        }
    }
    return false;
}

bool registerAutoStart(const QString& programPath) {
    const QString path = autoStartFile();
    if (programPath.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Client\n"
                              "Exec=\"%1\"\n"
                              "X-GNOME-Autostart-enabled=true\n")
                              .arg(programPath);
    return filewrite::replace(path, entry.toUtf8());
}

bool unregisterAutoStart() {
    const QString path = autoStartFile();
    return !QFileInfo::exists(path) || QFile::remove(path);
}

EmailConfig load(LocalSettings& s, const QString& appPath) {
    const QString config = configFile(appPath);
    restoreFromBackup(config, backupFile(appPath));

    EmailConfig email;
    {
        CIniSettings ini(config);
        const auto flag = [&](const char* key) { return ini.value(QLatin1String(key)).toBool(); };
        s.visitor = flag("LocalSet/Visitor");
        s.autoLogin = flag("Login_Info/AutoLogin");
        s.autoStart = flag("LocalSet_Info/AutoStart");
        s.resumeLastTask = flag("LocalSet_Info/ResumeLastTask");
        s.recordSize = ini.value(QStringLiteral("LocalSet_Info/RecordSize")).toUInt();
        s.alarmReport = flag("LocalSet_Info/AlarmReport");
        s.alarmVideo = flag("LocalSet_Info/AlarmVideo");
        s.wndCountType = ini.value(QStringLiteral("LocalSet_Info/WndCountType"), 7).toUInt();
        s.multiPage = ini.value(QStringLiteral("LocalSet_Info/MultiPage"), false).toBool();
        s.useAccessory = flag("LocalSet_Info/UseAccessory");
        s.singleMulty = flag("LocalSet_Info/SingleMulty");
        s.defaultFluency = ini.value(QStringLiteral("LocalSet_Info/DefaultFluency")).toInt();
        s.alarmEmail = flag("LocalSet_Info/AlarmEmail");
        s.offlineEmail = flag("LocalSet_Info/OfflineEmail");

        const QString storedPassword =
            ini.value(QStringLiteral("LocalSet_Info/LocalEmailPwd")).toString();
        const QByteArray password = decodeEmailPassword(storedPassword);
        if (password.isEmpty() && storedPassword.size() > kEncPrefix.size() &&
            storedPassword.startsWith(kEncPrefix)) {
            // Kept under a key this installation no longer has: the mail sender goes without.
            qWarning(
                "settings: the stored e-mail password no longer deciphers (the password "
                "key changed); enter it again in the e-mail settings");
        }
        const auto text = [&ini](const char* key) {
            return ini.value(QLatin1String(key)).toString().toUtf8();
        };
        email.init(ini.value(QStringLiteral("LocalSet_Info/EmailServerPort")).toInt(),
                   text("LocalSet_Info/EmailServerIP"), text("LocalSet_Info/RecvEmailAddr"),
                   text("LocalSet_Info/LocalEmailAddr"), password, flag("LocalSet_Info/SSL"));
        if (!storedPassword.isEmpty() && !storedPassword.startsWith(kEncPrefix)) {
            // A password kept in plain text by an older version: stored enciphered from now on.
            // One longer than the cipher takes is stored as the mail settings cut it, so that
            // what is stored is what the mail sender uses. Without a key to encipher it under,
            // the plain value stays rather than an empty one in its place.
            const QString enciphered = encodeEmailPassword(QByteArray(email.password));
            if (enciphered.startsWith(kEncPrefix)) {
                ini.setValue(QStringLiteral("LocalSet_Info/LocalEmailPwd"), enciphered);
            }
        }
    }

    s.autoStart = autoStartRegistered(QCoreApplication::applicationFilePath());
    if (s.recordSize == 0) {
        s.recordSize = 300;
    }
    // Held to what the configuration page offers: a cut or edited file gave splits of seconds.
    s.recordSize = qBound(kRecordSizeMinSeconds, s.recordSize, kRecordSizeMaxSeconds);
    if (s.defaultFluency < 0 || s.defaultFluency > 6) {
        s.defaultFluency = 1;
    }

    {
        CIniSettings ini(config);
        s.language = folderOr(ini.value(QStringLiteral("skin/Language")).toString(),
                              QStringLiteral("English"));
        s.recordPath = folderOr(ini.value(QStringLiteral("LocalSet_Info/RecordPath")).toString(),
                                appPath + QStringLiteral("/Records"));
        s.version =
            ini.value(QStringLiteral("LocalSet_Info/Version"), QStringLiteral("V3.00.T.20150101"))
                .toString();
        s.picPath = folderOr(ini.value(QStringLiteral("LocalSet_Info/PicPath")).toString(),
                             appPath + QStringLiteral("/Pictures"));
    }
    QDir().mkpath(s.recordPath);
    QDir().mkpath(s.picPath);
    return email;
}

bool save(const LocalSettings& s, const QString& appPath) {
    const QString config = configFile(appPath);
    CIniSettings ini(config);
    const bool changed =
        setChanged(ini, {{QStringLiteral("Login_Info/AutoLogin"), s.autoLogin},
                         {QStringLiteral("LocalSet_Info/AutoStart"), s.autoStart},
                         {QStringLiteral("LocalSet_Info/ResumeLastTask"), s.resumeLastTask},
                         {QStringLiteral("LocalSet_Info/RecordSize"), s.recordSize},
                         {QStringLiteral("skin/Language"), s.language},
                         {QStringLiteral("LocalSet_Info/RecordPath"), s.recordPath},
                         {QStringLiteral("LocalSet_Info/PicPath"), s.picPath},
                         {QStringLiteral("LocalSet_Info/AlarmReport"), s.alarmReport},
                         {QStringLiteral("LocalSet_Info/AlarmVideo"), s.alarmVideo},
                         {QStringLiteral("LocalSet_Info/UseAccessory"), s.useAccessory},
                         {QStringLiteral("LocalSet_Info/SingleMulty"), s.singleMulty}});
    if (!changed) {
        return true;
    }
    backUp(config, backupFile(appPath));
    return ini.sync();
}

void takeSaved(LocalSettings& inUse, const LocalSettings& saved) {
    inUse.autoLogin = saved.autoLogin;
    inUse.autoStart = saved.autoStart;
    inUse.resumeLastTask = saved.resumeLastTask;
    inUse.recordSize = saved.recordSize;
    inUse.language = saved.language;
    inUse.recordPath = saved.recordPath;
    inUse.picPath = saved.picPath;
    inUse.alarmReport = saved.alarmReport;
    inUse.alarmVideo = saved.alarmVideo;
    inUse.useAccessory = saved.useAccessory;
    inUse.singleMulty = saved.singleMulty;
}

bool saveEmail(const QString& appPath, const EmailConfig& c, bool alarmEmail, bool offlineEmail) {
    // A password that cannot be enciphered (no key could be kept) is not stored as an empty
    // one, nor in clear: nothing is written and the save fails.
    const QByteArray password = emailfield::bytes(c.password, sizeof c.password);
    const QString storedPassword = encodeEmailPassword(password);
    if (!password.isEmpty() && storedPassword.isEmpty()) {
        return false;
    }
    CIniSettings ini(configFile(appPath));
    setChanged(ini, {{QStringLiteral("LocalSet_Info/EmailServerPort"), c.port},
                     {QStringLiteral("LocalSet_Info/EmailServerIP"),
                      emailfield::text(c.server, sizeof c.server)},
                     {QStringLiteral("LocalSet_Info/RecvEmailAddr"),
                      emailfield::text(c.receiver, sizeof c.receiver)},
                     {QStringLiteral("LocalSet_Info/LocalEmailAddr"),
                      emailfield::text(c.sender, sizeof c.sender)},
                     {QStringLiteral("LocalSet_Info/LocalEmailPwd"), storedPassword},
                     {QStringLiteral("LocalSet_Info/SSL"), c.ssl},
                     {QStringLiteral("LocalSet_Info/AlarmEmail"), alarmEmail},
                     {QStringLiteral("LocalSet_Info/OfflineEmail"), offlineEmail}});
    return ini.sync();
}

const AlarmSoundKey kAlarmSoundKeys[5] = {
    {AlarmKindVideoLost, "VIDEO_LOST/Path", "lost.wav"},
    {AlarmKindExternal, "EXTERNAL_ALARM/Path", "outAlarm.wav"},
    {AlarmKindMotion, "MOTION_DETECT/Path", "motion.wav"},
    {AlarmKindVideoCover, "VIDEO_SHELTER/Path", "cover.wav"},
    {AlarmKindVideoAnalysis, "VIDEO_ANALYZE/Path", "analyze.wav"},
};

AlarmSoundMap readAlarmSounds(const QString& appPath) {
    AlarmSoundMap sounds;
    CIniSettings ini(soundFile(appPath));
    for (const AlarmSoundKey& k : kAlarmSoundKeys) {
        sounds.insert(k.kind, ini.value(QLatin1String(k.key)).toString());
    }
    return sounds;
}

AlarmSoundMap missingAlarmSoundDefaults(const AlarmSoundMap& sounds, const QString& resourcePath) {
    AlarmSoundMap defaults;
    for (const AlarmSoundKey& k : kAlarmSoundKeys) {
        if (sounds.value(k.kind).isEmpty()) {
            defaults.insert(
                k.kind, resourcePath + QStringLiteral("/sound/") + QLatin1String(k.defaultFile));
        }
    }
    return defaults;
}

bool writeDefaultAlarmSounds(const QString& appPath, const AlarmSoundMap& defaults) {
    CIniSettings ini(soundFile(appPath));
    for (const AlarmSoundKey& k : kAlarmSoundKeys) {
        // A path the file holds when the write starts stays.
        if (defaults.contains(k.kind) && ini.value(QLatin1String(k.key)).toString().isEmpty()) {
            ini.setValue(QLatin1String(k.key), defaults.value(k.kind));
        }
    }
    // The defaults play all the same when they cannot be kept: the next start writes them again.
    if (!ini.sync()) {
        qWarning("settings: the default alarm sounds could not be saved: %s",
                 qPrintable(ini.lastError()));
        return false;
    }
    return true;
}

AlarmSoundMap readAlarmSoundsWithDefaults(const QString& appPath, const QString& resourcePath) {
    AlarmSoundMap sounds = readAlarmSounds(appPath);
    const AlarmSoundMap defaults = missingAlarmSoundDefaults(sounds, resourcePath);
    writeDefaultAlarmSounds(appPath, defaults);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        sounds.insert(it.key(), it.value());
    }
    return sounds;
}

bool writeAlarmSounds(const QString& appPath, const AlarmSoundMap& sounds) {
    CIniSettings ini(soundFile(appPath));
    QList<QPair<QString, QVariant>> values;
    for (const AlarmSoundKey& k : kAlarmSoundKeys) {
        values.append({QLatin1String(k.key), sounds.value(k.kind)});
    }
    setChanged(ini, values);
    return ini.sync();
}

}  // namespace localsettings
