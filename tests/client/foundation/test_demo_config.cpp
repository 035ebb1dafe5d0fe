// The demo's configuration tool: the Config.ini of an automatic login, with the password taken
// from standard input and stored with the client's own cipher under the folder's own key.

#include <QProcess>
#include <QProcessEnvironment>

#include "client/foundation/IniSettings.h"
#include "client/foundation/MapTileSettings.h"
#include "client/foundation/PasswordCipher.h"
#include "tests/client/foundation/FoundationFixture.h"
#include "tests/support/WaitUntil.h"

namespace {

// Runs the configuration tool as a child process and checks the Config.ini it leaves in m_appDir,
// or that it leaves none. A test passes arguments and a password line to run(), compares the exit
// code, then reads the result with the client's own CIniSettings, readMapTileSource and
// decryptPassword. SENDRAL_HOME names m_appDir both in this process and in the child, so the key
// the tool makes is the one decryptPassword finds here. SetUp and TearDown save and restore that
// variable around each test.
class DemoConfigTest : public FoundationFixture {
protected:
    void SetUp() override {
        FoundationFixture::SetUp();
        m_previousHome = qgetenv("SENDRAL_HOME");
        // An unset variable and an empty one both read as an empty array, so this flag is what
        // lets TearDown unset the variable instead of leaving it set to nothing.
        m_hadHome = qEnvironmentVariableIsSet("SENDRAL_HOME");
        qputenv("SENDRAL_HOME", m_appDir.toUtf8());
    }
    void TearDown() override {
        if (m_hadHome) {
            qputenv("SENDRAL_HOME", m_previousHome);
        } else {
            qunsetenv("SENDRAL_HOME");
        }
        FoundationFixture::TearDown();
    }
    // Runs the tool with the arguments and the password line on its input; its exit code.
    int run(const QStringList& args, const QByteArray& input) {
        QProcess tool;
        // A process environment replaces the inherited one whole, so it starts as a copy of this
        // process's variables and only the home folder is put on top.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SENDRAL_HOME"), m_appDir);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(MAKE_DEMO_CONFIG), args);
        EXPECT_TRUE(tool.waitForStarted());
        tool.write(input);
        // Closing the channel gives the tool an end of input after the password line; a tool that
        // reads on to the end would otherwise wait until the time limit.
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(sendral::test::WaitLimitMs()));
        // A crashed process has no meaningful exit code. It becomes -1, which none of the expected
        // codes 0, 1 and 2 can match.
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }
    QString config() const { return m_appDir + QStringLiteral("/Config.ini"); }

    QByteArray m_previousHome;
    bool m_hadHome = false;
};

}  // namespace

TEST_F(DemoConfigTest, WritesTheAutomaticLoginWithTheEncipheredPassword) {
    // The line break only ends the password line. The space inside belongs to the password, and
    // the last check expects it back.
    ASSERT_EQ(run({"--server", "127.0.0.1", "--port", "9000", "--user", "admin"}, "s3cret pw\n"),
              0);
    CIniSettings ini(config());
    EXPECT_EQ(ini.value("Login_Info/ServerIP").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ini.value("Login_Info/ServerPort").toString(), QStringLiteral("9000"));
    EXPECT_EQ(ini.value("Login_Info/UserName").toString(), QStringLiteral("admin"));
    EXPECT_TRUE(ini.value("Login_Info/Check").toBool());
    EXPECT_TRUE(ini.value("Login_Info/AutoLogin").toBool());
    EXPECT_TRUE(ini.value("LocalSet_Info/ResumeLastTask").toBool());
    const QByteArray stored = ini.value("Login_Info/Password").toString().toLatin1();
    EXPECT_FALSE(stored.contains("s3cret")) << "never in clear";
    // The raw bytes are searched as well, because the lookup above would not notice a clear
    // password written under another key.
    QFile file(config());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret"));
    // The folder's own key (made by the tool) deciphers it, as the client will.
    EXPECT_TRUE(QFile::exists(m_appDir + QStringLiteral("/Cipher.ini")));
    QString password;
    ASSERT_EQ(decryptPassword(stored, password), PasswordResult::Ok);
    EXPECT_EQ(password, QStringLiteral("s3cret pw"));
}

TEST_F(DemoConfigTest, RefusesAnIncompleteCommandLineAndWritesNothing) {
    // Exit code 2 stands for a command line that is refused: here no user option, then a user
    // option without its value, then an unknown option.
    EXPECT_EQ(run({"--server", "127.0.0.1", "--port", "9000"}, "admin\n"), 2);
    EXPECT_EQ(run({"--server", "127.0.0.1", "--port", "9000", "--user"}, "admin\n"), 2);
    EXPECT_EQ(run({"--server", "127.0.0.1", "--port", "9000", "--user", "a", "--x", "1"}, ""), 2);
    EXPECT_FALSE(QFile::exists(config()));
    // A password too long to remember is refused.
    EXPECT_EQ(run({"--server", "h", "--port", "1", "--user", "a"}, QByteArray(96, 'p') + "\n"), 1);
    EXPECT_FALSE(QFile::exists(config()));
}

TEST_F(DemoConfigTest, WritesTheMapTileSourceAndRefusesOneWithoutItsPlaces) {
    const QString url = QStringLiteral("http://127.0.0.1:9003/tiles/{z}/{x}/{y}.png");
    ASSERT_EQ(run({"--server", "h", "--port", "1", "--user", "a", "--tiles", url,
                   "--tile-attribution", "Simulated town, generated", "--tile-max-zoom", "19"},
                  "pw\n"),
              0);
    const MapTileSource tiles = readMapTileSource(config());
    EXPECT_TRUE(tiles.usable());
    EXPECT_EQ(tiles.urlTemplate, url);
    EXPECT_EQ(tiles.attribution, QStringLiteral("Simulated town, generated"));
    EXPECT_EQ(tiles.maxZoom, 19);
    // The good run above left a Config.ini. It has to go first, or the checks for a missing file
    // below would fail whatever the refused runs did.
    QFile::remove(config());
    // One fault each: a scheme other than HTTP, a template without {y}, and an address with
    // neither scheme nor host.
    for (const char* bad :
         {"ftp://h/{z}/{x}/{y}.png", "http://h/{z}/{x}.png", "tiles/{z}/{x}/{y}"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(run({"--server", "h", "--port", "1", "--user", "a", "--tiles", bad}, "pw\n"), 2);
        EXPECT_FALSE(QFile::exists(config()));
    }
    // Without a source the map keeps its grid.
    EXPECT_FALSE(readMapTileSource(config()).usable());
}
