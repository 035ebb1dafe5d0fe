// Registers the wall's compiled-in pictures, once.

#include "client/wall/WallResources.h"

#include <QtGlobal>

void initWallResources() {
    static const bool done = [] {
        // In a function of the global namespace: the initialiser it declares must not be
        // taken into a namespace.
        Q_INIT_RESOURCE(wall);
        return true;
    }();
    (void)done;
}
