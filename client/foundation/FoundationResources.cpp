// Registers the foundation library's compiled-in skin pictures, once.

#include "client/foundation/FoundationResources.h"

#include <QtGlobal>

void initFoundationResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(foundation_skin);
        return true;
    }();
    Q_UNUSED(registered);
}
