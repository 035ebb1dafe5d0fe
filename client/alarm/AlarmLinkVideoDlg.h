#pragma once
// The alarm-linked video pop-up. Until the alarm pages exist it is an empty frameless dialog:
// it registers itself as "AlarmWnd" and stays hidden until an alarm shows it. GUI thread.

#include <QDialog>

class CAlarmLinkVideoDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAlarmLinkVideoDlg(QWidget* parent = nullptr);
    ~CAlarmLinkVideoDlg() override;
};
