// Local settings: what Config.ini, sound.ini and tempConfig give the record, what a save
// writes, and the stored form of the e-mail password.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <future>

#include "client/controller/calls/ServerCalls.h"
#include "client/controller/calls/WriteTurn.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/PasswordCipher.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HeldSettingsLock.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/WaitUntil.h"

namespace {

using localsettings::load;

class LocalSettingsTest : public ControllerFixture {
protected:
    LocalSettings loaded(EmailConfig* email = nullptr) {
        LocalSettings settings;
        EmailConfig config = load(settings, m_appDir);
        if (email) {
            *email = config;
        }
        return settings;
    }
    QVariant stored(const QString& key) {
        return CIniSettings(m_appDir + QStringLiteral("/Config.ini")).value(key);
    }
    // The password key's folder becomes a path below a plain file: no key can be kept there,
    // whoever runs the test. Config.ini stays where it is.
    void loseTheKeyFolder() {
        writeApp(QStringLiteral("blocker"), "not a folder");
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_appDir + QStringLiteral("/blocker/home"), resourceDir());
    }
};

// The warnings logged while it lives.
class WarningLog {
public:
    WarningLog() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg) {
                    s_lines.append(text);
                }
            });
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

EmailConfig emailWithPassword(const QByteArray& password) {
    EmailConfig config;
    config.init(25, "smtp.example.org", "to@example.org", "from@example.org", password, false);
    return config;
}

// No Config.ini: every flag false, the defaults and limits, both folders created.
TEST_F(LocalSettingsTest, MissingFileGivesTheDefaults) {
    const LocalSettings s = loaded();
    EXPECT_EQ(s.recordSize, 300u);
    EXPECT_EQ(s.defaultFluency, 0);
    EXPECT_EQ(s.wndCountType, 7u);
    EXPECT_EQ(s.language, QStringLiteral("English"));
    EXPECT_EQ(s.recordPath, m_appDir + QStringLiteral("/Records"));
    EXPECT_EQ(s.picPath, m_appDir + QStringLiteral("/Pictures"));
    EXPECT_TRUE(QFileInfo(s.recordPath).isDir());
    EXPECT_TRUE(QFileInfo(s.picPath).isDir());
    EXPECT_EQ(s.version, QStringLiteral("V3.00.T.20150101"));
    for (bool flag :
         {s.autoStart, s.autoLogin, s.alarmVideo, s.alarmReport, s.resumeLastTask, s.useAccessory,
          s.singleMulty, s.visitor, s.alarmEmail, s.offlineEmail, s.multiPage}) {
        EXPECT_FALSE(flag);
    }
}

// Files -> record: one row per file content and the fields it decides.
TEST_F(LocalSettingsTest, FileValuesAndTheirLimits) {
    struct Row {
        const char* config;
        std::function<void(const LocalSettings&)> check;
    };
    const Row rows[] = {
        {"[LocalSet_Info]\nRecordSize=0\n", [](auto& s) { EXPECT_EQ(s.recordSize, 300u); }},
        {"[LocalSet_Info]\nRecordSize=600\n", [](auto& s) { EXPECT_EQ(s.recordSize, 600u); }},
        {"[LocalSet_Info]\nRecordSize=6\n", [](auto& s) { EXPECT_EQ(s.recordSize, 60u); }},
        {"[LocalSet_Info]\nRecordSize=99999\n", [](auto& s) { EXPECT_EQ(s.recordSize, 7200u); }},
        {"[LocalSet_Info]\nDefaultFluency=7\n", [](auto& s) { EXPECT_EQ(s.defaultFluency, 1); }},
        {"[LocalSet_Info]\nDefaultFluency=-1\n", [](auto& s) { EXPECT_EQ(s.defaultFluency, 1); }},
        {"[LocalSet_Info]\nDefaultFluency=6\n", [](auto& s) { EXPECT_EQ(s.defaultFluency, 6); }},
        {"[LocalSet_Info]\nAutoStart=true\n", [](auto& s) { EXPECT_FALSE(s.autoStart); }},
        {"[localset]\nvisitor=true\n[Login_Info]\nAutoLogin=true\n",
         [](auto& s) { EXPECT_TRUE(s.visitor && s.autoLogin); }},
        {"[LocalSet_Info]\nWndCountType=4\nMultiPage=true\nUseAccessory=true\n",
         [](auto& s) { EXPECT_TRUE(s.wndCountType == 4 && s.multiPage && s.useAccessory); }},
        {"[skin]\nLanguage=Chinese\n[LocalSet_Info]\nRecordPath=/tmp/rec\nVersion=V9\n",
         [](auto& s) {
             EXPECT_EQ(s.language, QStringLiteral("Chinese"));
             EXPECT_EQ(s.recordPath, QStringLiteral("/tmp/rec"));
             EXPECT_EQ(s.version, QStringLiteral("V9"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.config);
        writeApp(QStringLiteral("Config.ini"), row.config);
        row.check(loaded());
    }
}

// Start with the desktop: only an autostart entry whose Exec= is the quoted program path.
TEST_F(LocalSettingsTest, AutoStartFollowsTheAutostartEntry) {
    const QString program = QCoreApplication::applicationFilePath();
    const QString entry = localsettings::autoStartFile();
    ASSERT_TRUE(entry.startsWith(m_temp.path()));
    const auto write = [&](const QByteArray& text) {
        QDir().mkpath(QFileInfo(entry).absolutePath());
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    EXPECT_FALSE(loaded().autoStart);
    write("[Desktop Entry]\nType=Application\nExec=\"" + program.toUtf8() + "\"\n");
    EXPECT_TRUE(loaded().autoStart);
    write("[Desktop Entry]\nExec=" + program.toUtf8() + "\n");
    EXPECT_FALSE(loaded().autoStart) << "unquoted";
    write("[Desktop Entry]\nExec=\"/usr/bin/other\"\n");
    EXPECT_FALSE(loaded().autoStart);
}

// tempConfig brings back a missing Config.ini and never replaces one that is there; a save
// keeps an older backup; the commit's delete is the caller's.
TEST_F(LocalSettingsTest, BackupRestoresOnlyAMissingFile) {
    writeApp(QStringLiteral("tempConfig"), "[LocalSet_Info]\nRecordSize=120\n");
    EXPECT_EQ(loaded().recordSize, 120u);
    EXPECT_TRUE(appFileExists(QStringLiteral("Config.ini")));
    EXPECT_TRUE(appFileExists(QStringLiteral("tempConfig")));

    // Not the restored copy's size: Qt's settings cache takes a file of the same size and time
    // for unchanged, and the file clock can give both writes the same time.
    writeApp(QStringLiteral("Config.ini"), "[LocalSet_Info]\nRecordSize=2400\n");
    EXPECT_EQ(loaded().recordSize, 2400u);

    LocalSettings s = loaded();
    s.recordSize = 900;
    s.language = QStringLiteral("Chinese");
    s.alarmVideo = true;
    localsettings::save(s, m_appDir);
    EXPECT_EQ(readApp(QStringLiteral("tempConfig")), "[LocalSet_Info]\nRecordSize=120\n")
        << "the older backup stays";
    EXPECT_EQ(stored(QStringLiteral("LocalSet_Info/RecordSize")).toInt(), 900);
    EXPECT_EQ(stored(QStringLiteral("skin/Language")).toString(), QStringLiteral("Chinese"));
    EXPECT_TRUE(stored(QStringLiteral("LocalSet_Info/AlarmVideo")).toBool());
    EXPECT_EQ(loaded().recordSize, 900u);
}

// A start after a save that left Config.ini empty, or full of zero bytes as a crash leaves a
// file, takes it back from tempConfig.
TEST_F(LocalSettingsTest, BackupRestoresAnEmptyOrUnreadableFile) {
    const QByteArray backup = "[LocalSet_Info]\nRecordSize=1200\n";
    for (const QByteArray& broken : {QByteArray(), QByteArray(64, '\0')}) {
        SCOPED_TRACE(broken.size());
        writeApp(QStringLiteral("tempConfig"), backup);
        writeApp(QStringLiteral("Config.ini"), broken);
        EXPECT_EQ(loaded().recordSize, 1200u);
        EXPECT_EQ(readApp(QStringLiteral("Config.ini")), backup);
        EXPECT_TRUE(appFileExists(QStringLiteral("tempConfig")));
    }
}

// Saves on a disk that fills: Config.ini and the autostart entry keep their old bytes, the save
// says it failed, and the backup stays for the next start.
TEST_F(LocalSettingsTest, SavesThatCannotBeWrittenKeepTheOldFiles) {
    const QByteArray config = "[LocalSet_Info]\nRecordSize=1200\n";
    writeApp(QStringLiteral("Config.ini"), config);
    const QString program = QCoreApplication::applicationFilePath();
    ASSERT_TRUE(localsettings::registerAutoStart(QStringLiteral("/old")));
    const QString entry = localsettings::autoStartFile();
    const auto entryBytes = [&entry] {
        QFile file(entry);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray oldEntry = entryBytes();
    LocalSettings s = loaded();
    s.recordPath = QString(300, QLatin1Char('r'));
    {
        sendral::test::FileSizeLimit full(oldEntry.size() + 8);
        ASSERT_TRUE(full.Valid());
        EXPECT_FALSE(localsettings::save(s, m_appDir));
        EXPECT_FALSE(localsettings::registerAutoStart(QString(200, QLatin1Char('p'))));
    }
    EXPECT_EQ(readApp(QStringLiteral("Config.ini")), config);
    EXPECT_EQ(readApp(QStringLiteral("tempConfig")), config);
    EXPECT_EQ(entryBytes(), oldEntry);
    EXPECT_NE(loaded().recordPath, s.recordPath);
    EXPECT_TRUE(localsettings::registerAutoStart(program));
    EXPECT_TRUE(localsettings::autoStartRegistered(program));
}

// A Config.ini that is a link to a file elsewhere, on a disk that fills: the e-mail save and
// Apply both fail and the file the link names keeps its old bytes; the link stays a link.
TEST_F(LocalSettingsTest, SavesOfALinkedConfigThatCannotBeWrittenKeepItsBytes) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString real = elsewhere.filePath(QStringLiteral("Config.ini"));
    const QByteArray config = "[LocalSet_Info]\nRecordSize=1200\nEmailServerIP=smtp.example.org\n";
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(config);
    }
    const QString link = m_appDir + QStringLiteral("/Config.ini");
    ASSERT_TRUE(QFile::link(real, link));
    const auto realBytes = [&real] {
        QFile file(real);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    LocalSettings s = loaded();
    s.recordPath = QString(300, QLatin1Char('r'));
    const EmailConfig email = emailWithPassword("secret");
    {
        sendral::test::FileSizeLimit full(config.size() + 64);
        ASSERT_TRUE(full.Valid());
        EXPECT_FALSE(localsettings::saveEmail(m_appDir, email, true, true));
        EXPECT_EQ(realBytes(), config);
        EXPECT_FALSE(localsettings::save(s, m_appDir));
        EXPECT_EQ(realBytes(), config);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(stored(QStringLiteral("localset_info/EmailServerIP")).toString(),
              QStringLiteral("smtp.example.org"));
}

// A plain e-mail password loads and is rewritten "enc:" + cipher text; the enciphered form
// reads back; server address and a long password stay whole.
TEST_F(LocalSettingsTest, EmailPasswordIsStoredEnciphered) {
    const QByteArray longPassword(60, 'p');
    const QByteArray server = "smtp.mail.example-with-a-rather-long-host-name.org";
    writeApp(QStringLiteral("Config.ini"),
             "[LocalSet_Info]\nLocalEmailPwd=" + longPassword + "\nEmailServerIP=" + server +
                 "\nEmailServerPort=465\nSSL=true\nLocalEmailAddr=a@b.c\n");
    EmailConfig email;
    loaded(&email);
    EXPECT_EQ(QByteArray(email.password), longPassword);
    EXPECT_EQ(QByteArray(email.server), server);
    EXPECT_EQ(email.port, 465);
    EXPECT_TRUE(email.ssl);
    EXPECT_EQ(QByteArray(email.sender), "a@b.c");

    const QString rewritten = stored(QStringLiteral("LocalSet_Info/LocalEmailPwd")).toString();
    EXPECT_TRUE(rewritten.startsWith(QStringLiteral("enc:"))) << rewritten.toStdString();
    EXPECT_FALSE(readApp(QStringLiteral("Config.ini")).contains(longPassword));

    EmailConfig again;
    loaded(&again);
    EXPECT_EQ(QByteArray(again.password), longPassword);
    EXPECT_EQ(stored(QStringLiteral("LocalSet_Info/LocalEmailPwd")).toString(), rewritten);

    localsettings::saveEmail(m_appDir, again, true, false);
    EXPECT_TRUE(stored(QStringLiteral("LocalSet_Info/LocalEmailPwd"))
                    .toString()
                    .startsWith(QStringLiteral("enc:")));
    EXPECT_TRUE(stored(QStringLiteral("LocalSet_Info/AlarmEmail")).toBool());
    EXPECT_EQ(stored(QStringLiteral("LocalSet_Info/EmailServerIP")).toString(),
              QString::fromLatin1(server));
}

// A plain password longer than the cipher takes is stored enciphered as the mail settings use
// it (cut), never replaced by an empty value, and never left in clear.
TEST_F(LocalSettingsTest, OverlongPlainEmailPasswordIsKeptAsUsed) {
    const QByteArray overlong(EmailConfig::kPasswordBytes + 20, 'q');
    const QByteArray used = overlong.left(EmailConfig::kPasswordBytes - 1);
    writeApp(QStringLiteral("Config.ini"), "[LocalSet_Info]\nLocalEmailPwd=" + overlong + "\n");
    EmailConfig email;
    loaded(&email);
    EXPECT_EQ(QByteArray(email.password), used);
    const QString rewritten = stored(QStringLiteral("LocalSet_Info/LocalEmailPwd")).toString();
    EXPECT_TRUE(rewritten.startsWith(QStringLiteral("enc:"))) << rewritten.toStdString();
    EXPECT_FALSE(readApp(QStringLiteral("Config.ini")).contains(used));
    EmailConfig again;
    loaded(&again);
    EXPECT_EQ(QByteArray(again.password), used);
}

// Without a key that can be kept, a password is neither stored empty nor in clear: the save
// fails and Config.ini keeps what it had. An empty password needs no key and is saved.
TEST_F(LocalSettingsTest, EmailSaveFailsWhenThePasswordCannotBeEnciphered) {
    const QByteArray before = "[LocalSet_Info]\nLocalEmailPwd=enc:00\nEmailServerPort=465\n";
    writeApp(QStringLiteral("Config.ini"), before);
    loseTheKeyFolder();
    ASSERT_TRUE(passwordKey().isEmpty());

    EXPECT_FALSE(localsettings::saveEmail(m_appDir, emailWithPassword("secret"), true, true));
    EXPECT_EQ(readApp(QStringLiteral("Config.ini")), before);

    EXPECT_TRUE(localsettings::saveEmail(m_appDir, emailWithPassword(""), true, false));
    EXPECT_EQ(stored(QStringLiteral("LocalSet_Info/LocalEmailPwd")).toString(), QString());
    EXPECT_EQ(stored(QStringLiteral("LocalSet_Info/EmailServerPort")).toInt(), 25);
    EXPECT_FALSE(readApp(QStringLiteral("Config.ini")).contains("secret"));
}

// A plain password that cannot be enciphered at load stays as it was (and is used), never
// replaced by an empty value; once a key can be kept, the next load enciphers it.
TEST_F(LocalSettingsTest, PlainEmailPasswordStaysWhenNoKeyCanBeKept) {
    writeApp(QStringLiteral("Config.ini"), "[LocalSet_Info]\nLocalEmailPwd=plain-secret\n");
    loseTheKeyFolder();
    EmailConfig email;
    loaded(&email);
    EXPECT_EQ(QByteArray(email.password), "plain-secret");
    EXPECT_EQ(stored(QStringLiteral("LocalSet_Info/LocalEmailPwd")).toString(),
              QStringLiteral("plain-secret"));

    CInitLanguage::release();
    CInitLanguage::instance()->init(m_appDir, resourceDir());
    EmailConfig again;
    loaded(&again);
    EXPECT_EQ(QByteArray(again.password), "plain-secret");
    EXPECT_TRUE(stored(QStringLiteral("LocalSet_Info/LocalEmailPwd"))
                    .toString()
                    .startsWith(QStringLiteral("enc:")));
}

// A password stored under a key the installation no longer has loads empty, and the log says
// so; a readable one logs nothing.
TEST_F(LocalSettingsTest, UndecipherableEmailPasswordIsReported) {
    // A fixed key, not a new installation's random one: under a wrong key a stored text still
    // reads, as garbage, when its last deciphered byte happens to be zero (1 key in 256), so the
    // test takes a key and text whose reading under the other keys is known to fail.
    ASSERT_TRUE(setPasswordKey(QByteArray(16, '\x11')));
    ASSERT_TRUE(localsettings::saveEmail(m_appDir, emailWithPassword("secret12"), false, false));
    {
        const WarningLog log;
        EmailConfig email;
        loaded(&email);
        EXPECT_EQ(QByteArray(email.password), "secret12");
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
    }
    ASSERT_TRUE(setPasswordKey(QByteArray(16, '\x5a')));
    const WarningLog log;
    EmailConfig email;
    loaded(&email);
    EXPECT_EQ(QByteArray(email.password), QByteArray());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("e-mail password")))
        << log.lines().first().toStdString();
}

// sound.ini: an empty path gets its default under the resource folder, written back.
TEST_F(LocalSettingsTest, AlarmSoundDefaultsAreWrittenBack) {
    writeApp(QStringLiteral("sound.ini"),
             "[VIDEO_LOST]\nPath=/x/lost.wav\n[VIDEO_ANALYZE]\nPath=\n");
    const AlarmSoundMap sounds =
        localsettings::readAlarmSoundsWithDefaults(m_appDir, QStringLiteral("/res"));
    EXPECT_EQ(sounds.value(AlarmKindVideoLost), QStringLiteral("/x/lost.wav"));
    EXPECT_EQ(sounds.value(AlarmKindVideoAnalysis), QStringLiteral("/res/sound/analyze.wav"));
    EXPECT_EQ(sounds.value(AlarmKindExternal), QStringLiteral("/res/sound/outAlarm.wav"));
    const AlarmSoundMap reread = localsettings::readAlarmSounds(m_appDir);
    EXPECT_EQ(reread, sounds);
}

// The controller's start: the defaults are in use at once and written back off the GUI thread
// (sound.ini's write held back does not hold it).
TEST_F(LocalSettingsTest, TheControllersAlarmSoundDefaultsAreWrittenOffTheGuiThread) {
    writeApp(QStringLiteral("sound.ini"), "[VIDEO_LOST]\nPath=/x/lost.wav\n");
    CClientSettings settings(nullptr, [] { return QDateTime(); });
    {
        sendral::test::HeldSettingsLock busy(m_appDir + QStringLiteral("/sound.ini"));
        ASSERT_TRUE(busy.held());
        settings.loadAlarmSoundsWithDefaults();
        EXPECT_TRUE(settings.defaultSoundsSaveRunning()) << "the write waits, not the GUI thread";
        EXPECT_EQ(settings.alarmSounds().value(AlarmKindVideoLost), QStringLiteral("/x/lost.wav"));
        EXPECT_EQ(settings.alarmSounds().value(AlarmKindExternal),
                  resourceDir() + QStringLiteral("/sound/outAlarm.wav"));
        EXPECT_TRUE(localsettings::readAlarmSounds(m_appDir).value(AlarmKindExternal).isEmpty());
    }
    ASSERT_TRUE(sendral::test::QtWaitUntil([&] { return !settings.defaultSoundsSaveRunning(); }));
    const AlarmSoundMap reread = localsettings::readAlarmSounds(m_appDir);
    EXPECT_EQ(reread, settings.alarmSounds());
}

// Two writes of Config.ini asked one after the other land in that order, though the first
// reaches the disk only once the second would have landed (it holds on until the second has
// landed or waits for its turn): the login dialog's write, then the local settings or the mail
// settings, each setting the same key the other way. The later write's value stays, and it is
// told saved.
TEST_F(LocalSettingsTest, WritesOfOneFileLandInTheOrderAsked) {
    struct Row {
        const char* name;
        const char* key;
        std::function<bool(CClientSettings&)> startLater;  // writes false under the key
        std::function<bool(const CClientSettings&)> laterRunning;
    } rows[] = {
        {"local settings", "Login_Info/AutoLogin",
         [](CClientSettings& s) {
             LocalSettings wanted;
             wanted.autoLogin = false;
             return s.startLocalSettingsSave(wanted, QString());
         },
         [](const CClientSettings& s) { return s.localSettingsSaveRunning(); }},
        {"mail settings", "LocalSet_Info/AlarmEmail",
         [](CClientSettings& s) {
             return s.startEmailConfigSave(emailWithPassword(""), false, false);
         },
         [](const CClientSettings& s) { return s.emailConfigSaveRunning(); }},
    };
    const QString config = m_appDir + QStringLiteral("/Config.ini");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString key = QLatin1String(row.key);
        writeApp(QStringLiteral("Config.ini"), "[Login_Info]\nUser=op\n");
        CClientSettings settings(nullptr, [] { return QDateTime(); });
        QList<bool> laterSaved;
        QObject::connect(&settings, &CClientSettings::localSettingsSaved, &settings,
                         [&](bool saved, bool) { laterSaved << saved; });
        QObject::connect(&settings, &CClientSettings::emailConfigSaved, &settings,
                         [&](bool saved) { laterSaved << saved; });
        const auto laterLanded = [config, key] {
            return CIniSettings(config).value(key).toString() == QStringLiteral("false");
        };
        settings.startLoginSave([config, key, laterLanded] {
            sendral::test::WaitUntil([&] { return CWriteTurn::waiting() > 0 || laterLanded(); });
            CIniSettings ini(config);
            ini.setValue(key, true);
            return ini.sync();
        });
        ASSERT_TRUE(row.startLater(settings));
        ASSERT_TRUE(sendral::test::QtWaitUntil(
            [&] { return !settings.loginSaveRunning() && !row.laterRunning(settings); }));
        EXPECT_EQ(stored(key).toString(), QStringLiteral("false"));
        EXPECT_EQ(laterSaved, QList<bool>{true});
    }
}

// The clear-up while a login write waits for the running one, which a local settings save asked
// later waits for in its turn: the waiting write (the newest login's, whose answer would never
// have started it) lands after the running one, then the save, and the wait for every running
// write ends.
TEST_F(LocalSettingsTest, TheClearUpWritesTheLoginWriteWaiting) {
    const QString config = m_appDir + QStringLiteral("/Config.ini");
    const auto writeUser = [config](const QString& user) {
        CIniSettings ini(config);
        ini.setValue(QStringLiteral("Login_Info/User"), user);
        return ini.sync();
    };
    CClientSettings settings(nullptr, [] { return QDateTime(); });
    settings.startLoginSave([writeUser] {
        return sendral::test::WaitUntil([] { return CWriteTurn::waiting() > 0; }) &&
               writeUser(QStringLiteral("first"));
    });
    settings.startLoginSave([writeUser] { return writeUser(QStringLiteral("newest")); });
    LocalSettings wanted;
    wanted.recordSize = 600;
    ASSERT_TRUE(settings.startLocalSettingsSave(wanted, QString()));
    settings.startWaitingWrites();
    auto ended = std::async(std::launch::async, [] { CServerCalls::endAll(); });
    EXPECT_TRUE(sendral::test::WaitReady(ended)) << "a running write waits for a dropped one";
    ended.get();
    EXPECT_EQ(stored(QStringLiteral("Login_Info/User")).toString(), QStringLiteral("newest"));
    EXPECT_EQ(stored(QStringLiteral("LocalSet_Info/RecordSize")).toInt(), 600);
}

// A save that changes nothing writes nothing (each write puts a new file in place, so the file
// keeps its inode), makes no backup and succeeds; a changed value is written.
TEST_F(LocalSettingsTest, SavesThatChangeNothingWriteNothing) {
    const auto inode = [this](const QString& name) {
        struct stat st {};
        return ::stat(QFile::encodeName(m_appDir + QLatin1Char('/') + name).constData(), &st) == 0
                   ? st.st_ino
                   : ino_t(0);
    };
    LocalSettings settings = loaded();
    AlarmSoundMap sounds = localsettings::readAlarmSoundsWithDefaults(m_appDir, resourceDir());
    struct Row {
        const char* file;
        std::function<bool(bool change)> save;
    } rows[] = {
        {"Config.ini",
         [&](bool change) {
             settings.recordSize += change ? 60 : 0;
             return localsettings::save(settings, m_appDir);
         }},
        {"Config.ini",
         [&](bool change) {
             return localsettings::saveEmail(m_appDir, emailWithPassword(""), change, false);
         }},
        {"sound.ini",
         [&](bool change) {
             if (change) {
                 sounds.insert(AlarmKindMotion, QStringLiteral("/other/motion.wav"));
             }
             return localsettings::writeAlarmSounds(m_appDir, sounds);
         }},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.file);
        const QString file = QLatin1String(row.file);
        ASSERT_TRUE(row.save(false));
        QFile::remove(m_appDir + QStringLiteral("/tempConfig"));
        const ino_t first = inode(file);
        ASSERT_NE(first, ino_t(0));
        EXPECT_TRUE(row.save(false));
        EXPECT_EQ(inode(file), first);
        EXPECT_FALSE(appFileExists(QStringLiteral("tempConfig")));
        EXPECT_TRUE(row.save(true));
        EXPECT_NE(inode(file), first);
    }
    EXPECT_EQ(stored(QStringLiteral("LocalSet_Info/RecordSize")).toUInt(), settings.recordSize);
    EXPECT_TRUE(stored(QStringLiteral("LocalSet_Info/AlarmEmail")).toBool());
    EXPECT_EQ(localsettings::readAlarmSounds(m_appDir).value(AlarmKindMotion),
              QStringLiteral("/other/motion.wav"));
}

}  // namespace
