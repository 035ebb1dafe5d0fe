#pragma once
// CBoundaryInfoStore: the outlines of administrative regions that the map page returned, kept by
// place name in "boundaryInfo.db" so that a region is asked of the page once.

#include <QString>
#include <QStringList>

// The process-wide cache of region outlines: the SQLite connection "BoundaryInfo" on
// "boundaryInfo.db" in the per-user application folder, table "BoundaryInfo" (Key, the place
// name as typed; Value, the outline text). Keys are compared exactly (letter case counts); names
// and outlines travel as bound parameters, so any text is stored as it is. The store has no
// state of its own: the connection is found by its name. A database that cannot be opened makes
// every lookup and insert fail. The file is never synced to the disk (the cache can be filled
// again), so no call waits for the disk. GUI thread only.
class CBoundaryInfoStore {
public:
    // The store, opened on the first call (the table is created when it is missing).
    static CBoundaryInfoStore* instance();
    // Closes the connection; the next instance() opens the file of the application folder of
    // that moment (tests, between cases).
    static void release();

    // Stores the outline under the name; false when it could not be stored (a name stored
    // already keeps its first outline).
    bool insert(const QString& key, const QString& value);
    // The outline stored under the name: true and the text in value; false, value untouched,
    // when there is none.
    bool lookup(const QString& key, QString& value);
    // The names that have an outline stored, in no particular order; none when the database
    // cannot be read.
    QStringList names();

private:
    CBoundaryInfoStore();

    static CBoundaryInfoStore* m_instance;
};
