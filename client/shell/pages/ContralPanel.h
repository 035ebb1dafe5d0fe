#pragma once
// CContralPanel: the control-panel page whose tiles open the configuration pages as tabs.

#include <QFrame>
#include <QPointer>

#include <functional>

class CAlarmConfigPanel;
class IPanelHost;
class CDecCofingPanel;
class CLocalConfigPanel;
class CToolPanel;
class CTourTaskManagePanel;

// The page behind the main window's control-panel tab: one tile per configuration area. A
// tile's first click creates its page without a parent and hands it to its panel host (the main
// window that built the panel) as a closable tab; without a host a tile does nothing; every click
// shows that page and its tab again. The main window owns the pages. In the embedded build a map
// tile follows the tour tile: its first click creates the picture-map dialog, a window of its own
// with this panel as parent, centred over the host; every click raises and shows it.
class CContralPanel : public QFrame {
    Q_OBJECT
public:
    // Tile ids.
    enum TileId {
        kAlarmTile = 1,
        kTourTile = 2,
        kMapTile = 3,
        kDecoderTile = 4,
        kLocalConfigTile = 5
    };
    // Creates the picture-map dialog with the given parent (the embeddable library has it).
    using MapDialogFactory = std::function<QWidget*(QWidget* parent)>;

    // The host outlives the panel; null: a tile opens nothing.
    CContralPanel(QWidget* parent, IPanelHost* host);

    // Set by the embeddable library before its user interface is built; GUI thread. Without one
    // the map tile does nothing.
    static void setMapDialogFactory(MapDialogFactory factory);

    CToolPanel* toolPanel() const { return m_toolPanel; }
    // The page of a tile once it was created; null before.
    QWidget* page(int id) const;

public slots:
    void onSwitchPanel(int id);

private:
    void showMapDialog(QWidget* mainWindow);

    IPanelHost* m_host;

    CToolPanel* m_toolPanel;
    QPointer<CLocalConfigPanel> m_localConfigPanel;
    QPointer<CAlarmConfigPanel> m_alarmConfigPanel;
    QPointer<CTourTaskManagePanel> m_tourPanel;
    QPointer<CDecCofingPanel> m_decoderPanel;
    QPointer<QWidget> m_mapDialog;
};
