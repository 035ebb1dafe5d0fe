#pragma once
// The tour task editor tab of the control panel (a titled placeholder for now).

#include <QFrame>

// The tour task editor page that the control panel opens as a closable tab. For now a
// placeholder page with its title; the editor comes with the tour pages.
class CTourTaskManagePanel : public QFrame {
    Q_OBJECT
public:
    explicit CTourTaskManagePanel(QWidget* parent);
};
