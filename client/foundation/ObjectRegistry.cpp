// The named-object registry, with guarded pointers so that a destroyed object reads as null.

#include "client/foundation/ObjectRegistry.h"

#include <QHash>
#include <QPointer>

namespace {

// Guarded pointers: an object destroyed while registered reads as null instead of dangling.
QHash<QString, QPointer<QObject>>& objects() {
    static QHash<QString, QPointer<QObject>> map;
    return map;
}

}  // namespace

void registerObject(const QString& name, QObject* object) {
    if (name.isEmpty() || !object) {
        return;
    }
    objects().insert(name, object);
}

QObject* findObject(const QString& name) {
    return objects().value(name);
}

void clearObjects() {
    objects().clear();
}

CRegistrySignals* CRegistrySignals::instance() {
    static CRegistrySignals signals_;
    return &signals_;
}

void CRegistrySignals::answerWindowRequests(QObject* wall, std::function<void*(int)> handle,
                                            std::function<void(void*, const QString&)> message) {
    CRegistrySignals* requests = instance();
    connect(requests, &CRegistrySignals::windowHandleWanted, wall,
            [wall, handle = std::move(handle)](QObject* to, int index, void** window) {
                if (to == wall) {
                    *window = handle(index);
                }
            });
    connect(requests, &CRegistrySignals::windowMessageWanted, wall,
            [wall, message = std::move(message)](QObject* to, void* window, const QString& text) {
                if (to == wall) {
                    message(window, text);
                }
            });
}
