#pragma once
// The SDK's calendar time of a local date and time.

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "sdk/include/Sendral.h"

// The SDK's calendar time (to the second) of a local date and time.
inline P_Client_TIME sdkTime(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return P_Client_TIME{date.year(),  date.month(),   date.day(),
                         clock.hour(), clock.minute(), clock.second()};
}
