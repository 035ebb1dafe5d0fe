#pragma once
// The decoder and TV-wall configuration tab of the control panel (a titled placeholder for now).

#include <QFrame>

// The decoder and TV-wall configuration page that the control panel opens as a closable tab.
// For now a placeholder page with its title; the page comes with the decoder pages.
class CDecCofingPanel : public QFrame {
    Q_OBJECT
public:
    explicit CDecCofingPanel(QWidget* parent);
};
