#pragma once
// The geofence and GPS track-query records the controller keeps.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "client/controller/SdkMetaTypes.h"

// A geofence as the controller caches it (CClient::loadFences and the fence calls).
struct FenceInfo {
    unsigned id = 0;
    int type = 0;  // 0 administrative region, 1 route
    QString name;
    QStringList devices;  // the device ids assigned to the fence
};

// The state of a track query over several devices: the devices still to query, the span, the
// points of the device queried last, and whether the map still draws them.
struct GpsPathQuery {
    QStringList devices;
    QDateTime begin;
    QDateTime end;
    QList<P_Client_GpsPoint> points;
    bool busy = false;
};
