#pragma once
// Named objects through which the pages find each other without holding pointers.

#include <QString>

class QObject;

// The process-wide registry of named objects, through which pages find each other without
// holding pointers ("MainWindow", "DisplayBox", "MonitorWnd", "AlarmManager", ...). Entries are
// never removed. GUI thread.

// Stores the pair, replacing an older object of that name; nothing for an empty name or a null
// object.
void registerObject(const QString& name, QObject* object);
// The object of that name, or null.
QObject* findObject(const QString& name);
// Forgets every entry (tests start each case with an empty registry).
void clearObjects();
