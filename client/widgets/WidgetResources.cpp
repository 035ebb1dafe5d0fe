#include "client/widgets/WidgetResources.h"

#include <QtGlobal>

// The resource initialiser must be called from outside any namespace.
static void initWidgetResources() {
    Q_INIT_RESOURCE(widgets);
}

void ensureWidgetResources() {
    static const bool done = (initWidgetResources(), true);
    (void)done;
}
