// The notice strip: reports a left click and clears itself when the log window is hidden.

#include "client/alarm/NoticeBar.h"

#include <QMouseEvent>

CNoticeBar::CNoticeBar(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("NoticeBar"));
    setMinimumHeight(24);
}

void CNoticeBar::onHidePromote(int) {
    clear();
}

void CNoticeBar::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
}
