// The log window for now: an empty window that reports no unread entries when it is hidden.

#include "client/alarm/LogInfoDlg.h"

CLogInfoDlg::CLogInfoDlg(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("LogInfoDlg"));
    resize(640, 400);
}

void CLogInfoDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit hidePromote(0);
}
