// The named-object registry, with guarded pointers so that a destroyed object reads as null.

#include "client/foundation/ObjectRegistry.h"

#include <QHash>
#include <QPointer>

namespace {

struct Entry {
    QPointer<QObject> object;         // guarded: a destroyed object reads as null
    IWallWindows* windows = nullptr;  // taken back by the wall before it goes
};

QHash<QString, Entry>& objects() {
    static QHash<QString, Entry> map;
    return map;
}

IWindowNotices*& noticeDisplay() {
    static IWindowNotices* display = nullptr;
    return display;
}

}  // namespace

void registerObject(const QString& name, QObject* object, IWallWindows* windows) {
    if (name.isEmpty() || !object) {
        return;
    }
    objects().insert(name, Entry{object, windows});
}

QObject* findObject(const QString& name) {
    return objects().value(name).object;
}

IWallWindows* findWallWindows(const QString& name) {
    const Entry entry = objects().value(name);
    return entry.object ? entry.windows : nullptr;
}

void unregisterWallWindows(IWallWindows* windows) {
    if (!windows) {
        return;
    }
    for (Entry& entry : objects()) {
        if (entry.windows == windows) {
            entry.windows = nullptr;
        }
    }
}

void clearObjects() {
    objects().clear();
    noticeDisplay() = nullptr;
}

void registerWindowNotices(IWindowNotices* display) {
    noticeDisplay() = display;
}

void unregisterWindowNotices(IWindowNotices* display) {
    if (display && noticeDisplay() == display) {
        noticeDisplay() = nullptr;
    }
}

IWindowNotices* findWindowNotices() {
    return noticeDisplay();
}
