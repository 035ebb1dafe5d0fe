// The process-wide flag that tells the client libraries they run embedded in a host window.

#include "client/foundation/EmbeddedBuild.h"

#include <atomic>

namespace {
std::atomic<bool> g_embedded{false};
}

void setEmbeddedBuild(bool embedded) {
    g_embedded.store(embedded, std::memory_order_release);
}

bool isEmbeddedBuild() {
    return g_embedded.load(std::memory_order_acquire);
}
