#pragma once
// The live monitor page: the device tree on the left and the display box in the middle, with
// the map. In video mode a small map sits under the tree; in map mode the map fills the middle
// and the display box is hidden (its windows keep playing). The page wires the tree to the box,
// lets the map follow the chosen device and the active window, and takes its panels out of the
// main window and back for the multi-screen mode. The embedded build has no map: the page keeps
// the video layout with its tab shown above the tree. Created once by the main window; GUI
// thread.

#include <QFrame>
#include <QSizePolicy>

class CDeviceTree;
class CDisplayBox;
class CFenceList;
class CFloatingFrame;
class CMapView;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

class CMonitorPanel : public QFrame {
    Q_OBJECT
public:
    enum LayoutMode { VideoMode = 0, MapMode = 1 };

    explicit CMonitorPanel(QWidget* parent = nullptr);
    ~CMonitorPanel() override;

    void undockForMultiScreen();
    void dockAfterMultiScreen();
    void toggleFloatingDeviceTree();
    int getWndCount() const;
    // The split of page 0 (the windows the tool bar's count buttons set).
    int mainPageWndCount() const;

    LayoutMode layoutMode() const { return m_mode; }
    CDeviceTree* deviceTree() const { return m_tree; }
    CDisplayBox* displayBox() const { return m_box; }
    // Null in the embedded build, which has neither.
    CMapView* mapView() const { return m_map; }
    CFenceList* fenceList() const { return m_fences; }
    // The map's first load has drawn the fences kept on the server.
    bool fencesOnMap() const { return m_fencesOnMap; }
    CFloatingFrame* leftFrame() const { return m_leftFrame; }
    QTabBar* tabBar() const { return m_tabBar; }
    QVBoxLayout* leftColumn() const { return m_leftColumn; }
    QVBoxLayout* centreColumn() const { return m_centreColumn; }

signals:
    void mapMode();
    void sig_KeyPressEvent(int key);

public slots:
    void onTreePlay(const QString& id, int stream);
    void onTreePlayDevice(const QString& deviceId);
    void onTreeCloseDevice(const QString& deviceId);
    void onTreePlayGroup(const QString& departmentId);
    void onTreeCloseGroup(const QString& departmentId);
    void setupLayouts(LayoutMode mode);
    void setupLayouts() { setupLayouts(m_mode); }
    void onActiveWnd(void* window);
    void onCurrentDev(const QString& deviceId);
    void onMapViewPressed();
    void onAddFence(int fenceId, const QString& name, int type);
    void onMapLoaded(bool ok);

protected:
    // The box the map opened goes with the page: hidden with it, shown again in map mode.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent*) override {}

private:
    void buildColumns();
    void buildLeftPages();
    void buildMap();
    void setupMaplessLayout();
    void showMapVideoBox(bool shown);
    void connectTree();

    CDeviceTree* m_tree = nullptr;
    CDisplayBox* m_box = nullptr;
    CFenceList* m_fences = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_stack = nullptr;
    CMapView* m_map = nullptr;
    // The map's size policy in the left column, given back when the map leaves the centre.
    QSizePolicy m_mapPolicy;
    QLabel* m_title = nullptr;
    LayoutMode m_mode = VideoMode;
    bool m_fencesOnMap = false;
    QHBoxLayout* m_mainRow = nullptr;
    CFloatingFrame* m_leftFrame = nullptr;
    QVBoxLayout* m_leftColumn = nullptr;
    QFrame* m_rightFrame = nullptr;
    QVBoxLayout* m_rightColumn = nullptr;
    QVBoxLayout* m_centreColumn = nullptr;
};
