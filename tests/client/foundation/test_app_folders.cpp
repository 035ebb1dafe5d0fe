// The application folders: the folder table, and the folders the environment names.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "client/foundation/AppFolders.h"
#include "tests/support/FileMode.h"

namespace {

// Sets an environment variable for the scope of one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name)) {
        m_had = qEnvironmentVariableIsSet(name);
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

}  // namespace

TEST(AppFolders, NormalizedFolderTable) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Program Files\\Client", "C:/Program Files/Client"},
        {"/opt/client/", "/opt/client"},
        {"/opt/client//", "/opt/client"},
        {"\\\\server\\share\\", "//server/share"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizedFolder(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(AppFolders, ApplicationFolderFromEnvironmentIsCreatedPrivate) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString wanted = temp.path() + QStringLiteral("/a/b/home/");
    ScopedEnv env(kAppFolderEnv, QFile::encodeName(wanted));

    const QString folder = applicationFolder();
    EXPECT_EQ(folder, temp.path() + QStringLiteral("/a/b/home"));
    ASSERT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(fileModeOf(folder), 0700u);
    // A second call finds the folder as it is.
    EXPECT_EQ(applicationFolder(), folder);

    // A folder of the user's that others may read is made private again.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_EQ(applicationFolder(), folder);
    EXPECT_EQ(fileModeOf(folder), 0700u);
}

TEST(AppFolders, ResourceFolderFromEnvironmentElseTheBuiltResources) {
    {
        ScopedEnv env(kResourceFolderEnv, "/somewhere/res/");
        EXPECT_EQ(resourceFolder(), QStringLiteral("/somewhere/res"));
    }
    ScopedEnv cleared(kResourceFolderEnv, QByteArray());
    {
        // Tests read the resources of the source tree when they say so.
        ScopedEnv fromSource(kSourceResourcesEnv, "1");
        const QString folder = resourceFolder();
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Language/English.lang")).isFile())
            << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/errors.ini")).isFile());
    }
    // Without that setting a program never reads the folder it was built from.
    for (const QByteArray& value : {QByteArray(), QByteArray("0"), QByteArray("yes")}) {
        ScopedEnv installed(kSourceResourcesEnv, value);
        EXPECT_EQ(resourceFolder(),
                  QCoreApplication::applicationDirPath() + QStringLiteral("/resources"))
            << value.constData();
    }
}

// The embeddable library's rule: its own folder in place of the program's.
TEST(AppFolders, ResourceFolderBesideAFolderOfTheCallersChoice) {
    QTemporaryDir library;
    ASSERT_TRUE(library.isValid());
    ScopedEnv fromSource(kSourceResourcesEnv, "1");
    {
        ScopedEnv moved(kResourceFolderEnv, "/somewhere/res");
        EXPECT_EQ(resourceFolderBeside(library.path()), QStringLiteral("/somewhere/res"));
    }
    ScopedEnv cleared(kResourceFolderEnv, QByteArray());
    // No "resources" beside the library yet: the source tree's, as tests ask.
    EXPECT_NE(resourceFolderBeside(library.path()), library.path() + QStringLiteral("/resources"));
    ASSERT_TRUE(QDir(library.path()).mkdir(QStringLiteral("resources")));
    EXPECT_EQ(resourceFolderBeside(library.path()), library.path() + QStringLiteral("/resources"));
    ScopedEnv installed(kSourceResourcesEnv, QByteArray());
    EXPECT_EQ(resourceFolderBeside(library.path() + QStringLiteral("/elsewhere")),
              library.path() + QStringLiteral("/elsewhere/resources"));
}
