// Registers the picture-map view's compiled-in pictures, once.

#include "embed/picturemaps/view/PictureMapResources.h"

#include <QtGlobal>

void ensurePictureMapResources() {
    // In a function of the global namespace: the initialiser it declares must not be taken
    // into a namespace.
    static const bool done = [] {
        Q_INIT_RESOURCE(picturemaps_view);
        return true;
    }();
    (void)done;
}
