// Local settings: what Config.ini, sound.ini and tempConfig give the record, what a save
// writes, and the stored form of the e-mail password.
#include <QCoreApplication>

#include "client/controller/LocalSettings.h"
#include "client/foundation/IniSettings.h"
#include "tests/client/controller/ControllerFixture.h"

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
};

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

}  // namespace
