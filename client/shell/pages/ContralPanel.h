#pragma once
// CContralPanel: the control-panel page whose tiles open the configuration pages as tabs.

#include <QFrame>
#include <QPointer>

class CAlarmConfigPanel;
class CDecCofingPanel;
class CLocalConfigPanel;
class CToolPanel;
class CTourTaskManagePanel;

// The page behind the main window's control-panel tab: one tile per configuration area. A
// tile's first click creates its page without a parent and hands it to the main window (the
// object registered as "MainWindow") as a closable tab; every click shows that page and its tab
// again. The main window owns the pages.
class CContralPanel : public QFrame {
    Q_OBJECT
public:
    // Tile ids.
    enum TileId { kAlarmTile = 1, kTourTile = 2, kDecoderTile = 4, kLocalConfigTile = 5 };

    explicit CContralPanel(QWidget* parent);

    CToolPanel* toolPanel() const { return m_toolPanel; }
    // The page of a tile once it was created; null before.
    QWidget* page(int id) const;

public slots:
    void onSwitchPanel(int id);

private:
    CToolPanel* m_toolPanel;
    QPointer<CLocalConfigPanel> m_localConfigPanel;
    QPointer<CAlarmConfigPanel> m_alarmConfigPanel;
    QPointer<CTourTaskManagePanel> m_tourPanel;
    QPointer<CDecCofingPanel> m_decoderPanel;
};
