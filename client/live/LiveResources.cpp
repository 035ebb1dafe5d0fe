// Registers the wall's compiled-in pictures, once.

#include "client/live/LiveResources.h"

#include <QtGlobal>

void initLiveResources() {
    static const bool done = [] {
        // In a function of the global namespace: the initialiser it declares must not be
        // taken into a namespace.
        Q_INIT_RESOURCE(live);
        return true;
    }();
    (void)done;
}
