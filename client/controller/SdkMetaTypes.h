#pragma once
// The SDK types that queued signals carry, declared to Qt's meta-type system.

#include <QDateTime>
#include <QMetaType>

#include "sdk/include/Sendral.h"

// The SDK's window handle as a Qt meta-type, so that signals carrying it can be
// queued. registerSdkMetaTypes() runs once, before the first such connection.
Q_DECLARE_OPAQUE_POINTER(HWND)
Q_DECLARE_METATYPE(HWND)

void registerSdkMetaTypes();
