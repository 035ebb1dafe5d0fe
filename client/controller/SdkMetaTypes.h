#pragma once
// The SDK types that queued signals carry, declared to Qt's meta-type system.

#include <QDateTime>
#include <QMetaType>

#include "sdk/include/Sendral.h"

// The SDK's window handle and alarm type as Qt meta-types, so that signals carrying them can be
// queued. registerSdkMetaTypes() runs once, before the first such connection.
Q_DECLARE_OPAQUE_POINTER(HWND)
Q_DECLARE_METATYPE(HWND)
Q_DECLARE_METATYPE(enum_P_Client_AlarmMsg)

void registerSdkMetaTypes();
