// Registers the widget library's compiled-in pictures, once.

#include "client/widgets/WidgetResources.h"

#include <QtGlobal>

void ensureWidgetResources() {
    // In a function of the global namespace: the initialiser it declares must not be taken
    // into a namespace.
    static const bool done = [] {
        Q_INIT_RESOURCE(widgets);
        return true;
    }();
    (void)done;
}
