#pragma once
// The alarm configuration tab of the control panel (a titled placeholder for now).

#include <QFrame>

// The alarm configuration page that the control panel opens as a closable tab. For now a
// placeholder page with its title; the page itself comes with the alarm configuration.
class CAlarmConfigPanel : public QFrame {
    Q_OBJECT
public:
    explicit CAlarmConfigPanel(QWidget* parent);
};
