#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include "client/foundation/IniSettings.h"

namespace {

class IniSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        path_ = temp_.filePath(QStringLiteral("Config.ini"));
    }
    void write(const QByteArray& bytes) {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QTemporaryDir temp_;
    QString path_;
};

const QByteArray kConfig =
    "[Skin]\n"
    "LANGUAGE=Chinese\n"
    "style=Rovana\n"
    "[login_info]\n"
    "ServerIP=10.0.0.1\n"
    "[String]\n"
    "Tip.No Record=\xE6\xB2\xA1\xE6\x9C\x89\xE5\xBD\x95\xE5\x83\x8F\n"
    "tip.lower=lower text\n"
    "List=a, b\n"
    "Quoted=\"a, b\"\n"
    "Escaped=one\\ntwo\n"
    "[General]\n"
    "-52=Error.Invalid argument\n";

}  // namespace

TEST_F(IniSettingsTest, LookupIgnoresCaseOfGroupAndKey) {
    write(kConfig);
    const CIniSettings ini(path_);
    const struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"skin/Language", "Chinese"},
        {"SKIN/language", "Chinese"},
        {"skin/Style", "Rovana"},
        {"Login_Info/ServerIP", "10.0.0.1"},
        {"LOGIN_INFO/serverip", "10.0.0.1"},
        {"String/Tip.No Record", "没有录像"},
        {"string/TIP.NO RECORD", "没有录像"},
        {"String/Tip.Lower", "lower text"},
        {"String/Quoted", "a, b"},
        {"String/Escaped", "one\ntwo"},
        {"-52", "Error.Invalid argument"},
        {"String/Absent", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.value(QString::fromUtf8(c.key)).toString(), QString::fromUtf8(c.expected))
            << c.key;
    }
    EXPECT_TRUE(ini.contains(QStringLiteral("sKiN/lAnGuAgE")));
    EXPECT_FALSE(ini.contains(QStringLiteral("skin/Colour")));
    EXPECT_EQ(ini.value(QStringLiteral("skin/Colour"), 7).toInt(), 7);
}

TEST_F(IniSettingsTest, UnquotedCommaReadsAsListWithoutText) {
    write(kConfig);
    const CIniSettings ini(path_);
    const QVariant list = ini.value(QStringLiteral("string/list"));
    EXPECT_EQ(list.toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(list.toString().isEmpty());
}

TEST_F(IniSettingsTest, WritesKeepTheFilesSpellingAndReadBackThroughQSettings) {
    write(kConfig);
    {
        CIniSettings ini(path_);
        ini.setValue(QStringLiteral("skin/language"), QStringLiteral("English"));
        ini.setValue(QStringLiteral("Login_Info/UserName"), QStringLiteral("admin"));
        ini.setValue(QStringLiteral("login_info/username"), QStringLiteral("operator"));
        EXPECT_EQ(ini.value(QStringLiteral("LOGIN_INFO/USERNAME")).toString(),
                  QStringLiteral("operator"));
    }
    const QSettings plain(path_, QSettings::IniFormat);
    EXPECT_EQ(plain.value(QStringLiteral("Skin/LANGUAGE")).toString(), QStringLiteral("English"));
    EXPECT_FALSE(plain.contains(QStringLiteral("skin/language")));
    EXPECT_EQ(plain.value(QStringLiteral("login_info/UserName")).toString(),
              QStringLiteral("operator"));
    const QStringList keys = plain.allKeys();
    EXPECT_EQ(keys.filter(QStringLiteral("username"), Qt::CaseInsensitive).size(), 1);
}

TEST_F(IniSettingsTest, WrittenFileIsOwnerOnlyAndAReadOnlyOpenChangesNothing) {
    write(kConfig);
    QFile::setPermissions(
        path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        const CIniSettings reader(path_);
        reader.value(QStringLiteral("skin/Style"));
    }
    EXPECT_TRUE(QFile::permissions(path_) & QFile::ReadOther);

    {
        CIniSettings writer(path_);
        writer.setValue(QStringLiteral("skin/Style"), QStringLiteral("Blue"));
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QString fresh = temp_.filePath(QStringLiteral("sound.ini"));
    {
        CIniSettings writer(fresh);
        writer.setValue(QStringLiteral("VIDEO_LOST/Path"), QStringLiteral("/x.wav"));
    }
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(IniSettingsTest, OneStoreSharedByReadingThreads) {
    write(kConfig);
    CIniSettings ini(path_);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&ini, &wrong] {
            for (int i = 0; i < 300; ++i) {
                if (ini.value(QStringLiteral("string/tip.no record")).toString() !=
                    QString::fromUtf8("没有录像")) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}
