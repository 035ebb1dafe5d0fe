// The boundary cache on its SQLite file: opening, the table, and the two bound statements.
#include "client/map/boundary/BoundaryInfoStore.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

#include "client/foundation/InitLanguage.h"

namespace {

// The connection, file and table names; an existing database of earlier runs reads as it is.
const char* const kConnection = "BoundaryInfo";
const char* const kFileName = "boundaryInfo.db";

// The cache is never synced to the disk: the page can give every outline again, and the GUI
// thread that opens and fills the cache must not wait for a busy disk (a sync there took over a
// third of a second on a loaded machine). A file lost or spoilt by a crash of the system only
// makes the page be asked again.
const char* const kNoSync = "PRAGMA synchronous = OFF";
const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS BoundaryInfo (Key VARCHAR(256) PRIMARY KEY,Value VARCHAR(204800) "
    "NOT NULL)";
const char* const kInsert = "INSERT INTO BoundaryInfo (Key,Value) VALUES (?,?)";
const char* const kSelect = "SELECT Value FROM BoundaryInfo WHERE Key = ?";
const char* const kSelectNames = "SELECT Key FROM BoundaryInfo";

QSqlDatabase connection() {
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection));
    return db;
}

}  // namespace

CBoundaryInfoStore* CBoundaryInfoStore::m_instance = nullptr;

CBoundaryInfoStore* CBoundaryInfoStore::instance() {
    if (!m_instance) {
        m_instance = new CBoundaryInfoStore;
    }
    return m_instance;
}

void CBoundaryInfoStore::release() {
    delete m_instance;
    m_instance = nullptr;
    if (QSqlDatabase::contains(QLatin1String(kConnection))) {
        QSqlDatabase::database(QLatin1String(kConnection), false).close();
        QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    }
}

CBoundaryInfoStore::CBoundaryInfoStore() {
    const QString path = QDir(CInitLanguage::instance()->appPath()).absoluteFilePath(kFileName);
    QSqlDatabase db =
        QSqlDatabase::contains(QLatin1String(kConnection))
            ? QSqlDatabase::database(QLatin1String(kConnection), false)
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    db.setDatabaseName(path);
    if (!db.open()) {
        qWarning() << "boundary cache not opened:" << db.lastError().text();
        return;
    }
    QSqlQuery create(db);
    if (!create.exec(QLatin1String(kNoSync))) {
        qWarning() << "boundary cache kept synced:" << create.lastError().text();
    }
    if (!create.exec(QLatin1String(kCreateTable))) {
        qWarning() << "create table error" << create.lastError().text();
    }
}

bool CBoundaryInfoStore::insert(const QString& key, const QString& value) {
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return false;
    }
    QSqlQuery query(db);
    if (!query.prepare(QLatin1String(kInsert))) {
        return false;
    }
    query.addBindValue(key);
    query.addBindValue(value);
    return query.exec();
}

bool CBoundaryInfoStore::lookup(const QString& key, QString& value) {
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return false;
    }
    QSqlQuery query(db);
    if (!query.prepare(QLatin1String(kSelect))) {
        qDebug() << query.lastError().text();
        return false;
    }
    query.addBindValue(key);
    if (!query.exec()) {
        qDebug() << query.lastError().text();
        return false;
    }
    if (!query.next()) {
        return false;
    }
    value = query.value(0).toString();
    return true;
}

QStringList CBoundaryInfoStore::names() {
    QStringList found;
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return found;
    }
    QSqlQuery query(db);
    if (!query.exec(QLatin1String(kSelectNames))) {
        qDebug() << query.lastError().text();
        return found;
    }
    while (query.next()) {
        found << query.value(0).toString();
    }
    return found;
}
