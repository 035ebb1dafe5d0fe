#include "client/live/LiveResources.h"

#include <QtGlobal>

static void initLiveQrc() {
    Q_INIT_RESOURCE(live);
}

void initLiveResources() {
    static const bool done = [] {
        initLiveQrc();
        return true;
    }();
    (void)done;
}
