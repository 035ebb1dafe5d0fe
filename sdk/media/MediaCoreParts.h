#pragma once
// The media layer's parts of the core: the processors it provides, the shared decode channels
// and direct device access. The shared library installs them when it is loaded; tests that link the
// static libraries install them themselves.

#include "sdk/core/bus/CoreParts.h"

CoreParts MediaCoreParts();
