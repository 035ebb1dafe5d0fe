// The geofence list stand-in: it keeps the add results it is given, in order.

#include "client/map/FenceList.h"

CFenceList::CFenceList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FenceList"));
}

void CFenceList::onAddResult(int fenceId, int result) {
    m_results.append({fenceId, result});
}
