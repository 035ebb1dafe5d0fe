/*
 * Holds one shared CoreParts table, empty until installed; each install replaces it whole.
 */
#include "sdk/core/bus/CoreParts.h"

namespace {
CoreParts& Parts() {
    static CoreParts parts;
    return parts;
}
}  // namespace

void InstallCoreParts(const CoreParts& parts) { Parts() = parts; }

const CoreParts& InstalledCoreParts() { return Parts(); }
