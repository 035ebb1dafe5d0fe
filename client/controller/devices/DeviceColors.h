#pragma once
// The text colours of online and offline devices and channels in the device trees.

#include <QBrush>
#include <QColor>
#include <QStandardItem>

#include "client/controller/devices/DeviceNodes.h"

// Offline devices and channels are drawn grey, online ones black (items 0 and 1).
inline const QColor kOfflineColor(111, 111, 111);

inline void setNodeColor(CNode* node, bool online) {
    for (int view : {0, 1}) {
        if (node->items[view]) {
            node->items[view]->setForeground(QBrush(online ? QColor(Qt::black) : kOfflineColor));
        }
    }
}
