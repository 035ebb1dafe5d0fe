#pragma once
// The text colours of online and offline devices and channels in the device trees.

#include <QColor>

#include "client/controller/devices/DeviceNodes.h"
#include "client/foundation/Skin.h"

// Offline devices and channels are drawn grey, online ones in the skin's text colour (views 0
// and 1), which the dark skin makes light.
inline const QColor kOfflineColor(111, 111, 111);

inline void setNodeColor(CNode* node, bool online) {
    for (int view : {0, 1}) {
        node->setColor(view, online ? CNode::TextColor : CNode::OfflineColor);
    }
}
