// The boundary cache on a real SQLite file in a private folder: exact keys, untouched output on
// a miss, data kept across a reopening, texts that would break or change a pasted statement, the
// first outline of a name kept, and no sync that the GUI thread would wait for.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "client/foundation/InitLanguage.h"
#include "client/map/boundary/BoundaryInfoStore.h"
#include "tests/support/TempFolder.h"

namespace {

class BoundaryInfoStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Made());
        CBoundaryInfoStore::release();
        CInitLanguage::release();
        CInitLanguage::instance()->init(QString::fromStdString(m_folder.Path()));
    }
    void TearDown() override {
        CBoundaryInfoStore::release();
        CInitLanguage::release();
    }
    // Opens the file again, as a new run of the program would.
    CBoundaryInfoStore* reopened() {
        CBoundaryInfoStore::release();
        return CBoundaryInfoStore::instance();
    }
    // The rows of the table, read past the store.
    int rowCount() {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("BoundaryInfo")));
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM BoundaryInfo")) || !query.next()) {
            return -1;
        }
        return query.value(0).toInt();
    }

    sendral::test::TempFolder m_folder{"boundary-cache"};
};

TEST_F(BoundaryInfoStoreTest, FileIsMadeInTheAppFolderAndKeepsItsDataWhenReopened) {
    CBoundaryInfoStore* store = CBoundaryInfoStore::instance();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(m_folder.File("boundaryInfo.db"))));
    ASSERT_TRUE(store->insert(QStringLiteral("示例区"), QStringLiteral("{(116.1,39.9)}")));

    store = reopened();
    QString value;
    ASSERT_TRUE(store->lookup(QStringLiteral("示例区"), value));
    EXPECT_EQ(value, QStringLiteral("{(116.1,39.9)}"));
    // A second opening finds the table there and still stores.
    EXPECT_TRUE(store->insert(QStringLiteral("Other"), QStringLiteral("(1,2)")));
    EXPECT_EQ(rowCount(), 2);
}

// The GUI thread that opens and fills the cache never waits for the disk: the connection
// writes without syncing, from its first statement (the table's creation) on.
TEST_F(BoundaryInfoStoreTest, TheCacheIsNeverSyncedToTheDisk) {
    CBoundaryInfoStore* store = CBoundaryInfoStore::instance();
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("BoundaryInfo")));
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA synchronous")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 0) << "0 is OFF";
    EXPECT_TRUE(store->insert(QStringLiteral("Haidian"), QStringLiteral("(1,2)")));
}

TEST_F(BoundaryInfoStoreTest, KeysAreExactAndAMissLeavesTheOutputAlone) {
    CBoundaryInfoStore* store = CBoundaryInfoStore::instance();
    ASSERT_TRUE(store->insert(QStringLiteral("Haidian"), QStringLiteral("(1,2)")));
    for (const char* miss : {"haidian", "HAIDIAN", "Haidian ", "Haidia", ""}) {
        SCOPED_TRACE(miss);
        QString value = QStringLiteral("before");
        EXPECT_FALSE(store->lookup(QString::fromUtf8(miss), value));
        EXPECT_EQ(value, QStringLiteral("before"));
    }
    // Two names that differ in letter case are two places.
    ASSERT_TRUE(store->insert(QStringLiteral("haidian"), QStringLiteral("(3,4)")));
    QString upper, lower;
    EXPECT_TRUE(store->lookup(QStringLiteral("Haidian"), upper));
    EXPECT_TRUE(store->lookup(QStringLiteral("haidian"), lower));
    EXPECT_EQ(upper, QStringLiteral("(1,2)"));
    EXPECT_EQ(lower, QStringLiteral("(3,4)"));
}

TEST_F(BoundaryInfoStoreTest, QuotesAndStatementTextAreStoredAsTheyAre) {
    const QString texts[] = {
        QStringLiteral("O'Hare"),
        QStringLiteral("x' OR '1'='1"),
        QStringLiteral("'); DROP TABLE BoundaryInfo;--"),
    };
    CBoundaryInfoStore* store = CBoundaryInfoStore::instance();
    ASSERT_TRUE(store->insert(QStringLiteral("plain"), QStringLiteral("(0,0)")));
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(store->insert(text, text + QStringLiteral(" value")));
        ASSERT_TRUE(store->insert(text + QStringLiteral(" key"), text));
    }
    store = reopened();
    EXPECT_EQ(rowCount(), 7);
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QString value;
        ASSERT_TRUE(store->lookup(text, value));
        EXPECT_EQ(value, text + QStringLiteral(" value"));
        ASSERT_TRUE(store->lookup(text + QStringLiteral(" key"), value));
        EXPECT_EQ(value, text);
    }
    // A key that would match every row as pasted text matches none.
    QString value = QStringLiteral("before");
    EXPECT_FALSE(store->lookup(QStringLiteral("' OR '1'='1"), value));
    EXPECT_EQ(value, QStringLiteral("before"));
}

TEST_F(BoundaryInfoStoreTest, ASecondInsertOfANameFailsAndKeepsTheFirstOutline) {
    CBoundaryInfoStore* store = CBoundaryInfoStore::instance();
    ASSERT_TRUE(store->insert(QStringLiteral("示例区"), QStringLiteral("first")));
    EXPECT_FALSE(store->insert(QStringLiteral("示例区"), QStringLiteral("second")));
    QString value;
    ASSERT_TRUE(store->lookup(QStringLiteral("示例区"), value));
    EXPECT_EQ(value, QStringLiteral("first"));
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(BoundaryInfoStoreTest, AFileThatCannotBeOpenedFailsEveryCall) {
    // The database's name is a folder: SQLite cannot open it.
    QDir(QString::fromStdString(m_folder.Path())).mkdir(QStringLiteral("boundaryInfo.db"));
    CBoundaryInfoStore* store = CBoundaryInfoStore::instance();
    EXPECT_FALSE(store->insert(QStringLiteral("a"), QStringLiteral("b")));
    QString value = QStringLiteral("before");
    EXPECT_FALSE(store->lookup(QStringLiteral("a"), value));
    EXPECT_EQ(value, QStringLiteral("before"));
}

}  // namespace
