// The alarm-linked video pop-up: registered as "AlarmWnd" and hidden until an alarm shows it.

#include "client/alarm/AlarmLinkVideoDlg.h"

#include "client/foundation/ObjectRegistry.h"

CAlarmLinkVideoDlg::CAlarmLinkVideoDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("AlarmLinkVideoDlg"));
    registerObject(QStringLiteral("AlarmWnd"), this);
    hide();
}

CAlarmLinkVideoDlg::~CAlarmLinkVideoDlg() = default;
