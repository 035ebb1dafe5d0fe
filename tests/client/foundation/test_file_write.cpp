// The one writer of saved files: whole new bytes or the old ones, never a cut or empty file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "client/foundation/FileWrite.h"
#include "tests/support/FileMode.h"
#include "tests/support/FileSizeLimit.h"

namespace {

// Checks filewrite::replace on a file in a temporary folder of each test's own. A test writes once
// to set the scene, writes again under some condition, and then looks at the bytes, the permission
// bits, the error text and whatever else lies in the folder. SetUp only chooses the path, so the
// first replace creates the file.
class FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        m_path = m_temp.filePath(QStringLiteral("preview.xml"));
    }
    QByteArray bytes() const {
        QFile file(m_path);
        // The marker keeps a file that cannot be opened apart from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Files of the folder other than the target: a writer leaves none behind.
    QStringList strays() const {
        // Hidden names are listed too, so a leftover temporary file that starts with a dot is
        // counted.
        QStringList names = QDir(m_temp.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("preview.xml"));
        return names;
    }
    QTemporaryDir m_temp;
    QString m_path;
};

TEST_F(FileWriteTest, ReplacesTheFileWholeAndKeepsItsPermissions) {
    ASSERT_TRUE(filewrite::replace(m_path, "old"));
    EXPECT_EQ(fileModeOf(m_path), 0644u);
    // Narrowing the mode to 0600 lets the check after the next write tell a kept mode from the
    // 0644 that a new file gets.
    ASSERT_TRUE(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner));
    QString error;
    EXPECT_TRUE(filewrite::replace(m_path, "new text", &error)) << error.toStdString();
    EXPECT_EQ(bytes(), QByteArray("new text"));
    EXPECT_EQ(fileModeOf(m_path), 0600u);
    EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();

    const QString secret = m_temp.filePath(QStringLiteral("Cipher.ini"));
    ASSERT_TRUE(filewrite::replace(secret, "k", nullptr, filewrite::NewFileMode::OwnerOnly));
    EXPECT_EQ(fileModeOf(secret), 0600u);
}

TEST_F(FileWriteTest, AWriteThatCannotFinishKeepsTheOldBytesAndSaysWhy) {
    const QByteArray old(3000, 'o');
    ASSERT_TRUE(filewrite::replace(m_path, old));
    QString error;
    {
        // The limit lies between the two sizes: the 3000 old bytes fit under 4096 and the 5000 new
        // ones do not, so the write fails on its size alone. It is lifted at the end of the block,
        // before the checks.
        sendral::test::FileSizeLimit full(4096);
        ASSERT_TRUE(full.Valid());
        EXPECT_FALSE(filewrite::replace(m_path, QByteArray(5000, 'n'), &error));
    }
    EXPECT_EQ(bytes(), old);
    EXPECT_TRUE(error.contains(m_path)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("cannot write"))) << error.toStdString();
    EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
}

TEST_F(FileWriteTest, AFolderThatCannotBeWrittenIsAFailure) {
    // The path runs through a regular file, so no folder can exist there. Unlike a folder with its
    // write permission removed, this fails for the superuser too.
    const QString inFile = m_path + QStringLiteral("/inside.xml");
    ASSERT_TRUE(filewrite::replace(m_path, "a file, not a folder"));
    QString error;
    EXPECT_FALSE(filewrite::replace(inFile, "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FileWriteTest, ALinkedFileIsWrittenWhereTheLinkPoints) {
    const QString real = m_temp.filePath(QStringLiteral("real.xml"));
    ASSERT_TRUE(filewrite::replace(real, "old"));
    ASSERT_TRUE(QFile::link(real, m_path));
    ASSERT_TRUE(filewrite::replace(m_path, "new"));
    // Renaming a new file onto the link's own path would leave a regular file here and the old
    // text in real.xml.
    EXPECT_TRUE(QFileInfo(m_path).isSymLink());
    EXPECT_EQ(bytes(), QByteArray("new"));
}

}  // namespace
