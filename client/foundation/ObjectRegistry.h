#pragma once
// Named objects: the walls, which the controller's wall access hands to the pages.

#include <QObject>
#include <QString>

class IWallWindows;
class IWindowNotices;

// The process-wide registry of named objects: the video walls ("DisplayBox", "MonitorWnd", ...),
// which only client/controller/windows/WallAccess.cpp looks up and hands to the pages that use
// them, and the main window and its tab bar, which tests find by name. An object destroyed while
// registered reads as null. GUI thread.

// Stores the pair, replacing an older object of that name; nothing for an empty name or a null
// object. A video wall (or a page of it) gives its windows too (client/foundation/WallWindows.h),
// which findWallWindows() then gives under that name.
void registerObject(const QString& name, QObject* object, IWallWindows* windows = nullptr);
// The object of that name, or null.
QObject* findObject(const QString& name);
// The windows of the wall registered under that name; null without one (or once it went).
IWallWindows* findWallWindows(const QString& name);
// Forgets the windows under every name they were given with: a wall calls it before it goes.
void unregisterWallWindows(IWallWindows* windows);
// Forgets every entry and the display (tests start each case with an empty registry).
void clearObjects();

// The display the window records' messages go to from now on (client/foundation/WallWindows.h),
// in place of the one before; null leaves none.
void registerWindowNotices(IWindowNotices* display);
// Forgets the display when it is the one registered: a display calls it before it goes.
void unregisterWindowNotices(IWindowNotices* display);
// The display registered last, or null.
IWindowNotices* findWindowNotices();
