#pragma once
// The media layer's parts of the core: the processors it provides and the shared decode
// channels. The shared library installs them when it is loaded; tests that link the static
// libraries install them themselves.

#include "sdk/core/CoreParts.h"

CoreParts MediaCoreParts();
