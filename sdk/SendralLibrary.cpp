// The shared library's own translation unit. Everything it exports lives in sdk_api, linked in
// whole; the layers above the core (media processors, decode channels, direct device access)
// install themselves here with InstallCoreParts when the library is loaded.

#include "sdk/media/MediaCoreParts.h"

namespace {

struct InstallParts {
    InstallParts() { InstallCoreParts(MediaCoreParts()); }
} g_installParts;

}  // namespace
