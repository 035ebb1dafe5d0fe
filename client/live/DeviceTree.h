#pragma once
// The device panel of the live monitor page: a search box over the filtered live device tree of
// the controller (departments, devices, channels). Clicks, double clicks and context-menu
// choices leave as signals that the monitor page relays to the display box and the map; the
// panel follows the active window by selecting its channel. It reads item data only. GUI thread.

#include <QFrame>
#include <QMap>
#include <QModelIndex>

#include <memory>

class CMyFilterTreeView;
class FilterWidget;
class QAction;
class QMenu;
class QSignalMapper;

class CDeviceTree : public QFrame {
    Q_OBJECT
public:
    // Menu action ids.
    enum Action {
        Major = 0,
        Accessory = 1,
        OpenAll = 2,
        CloseAll = 3,
        OpenGroup = 4,
        CloseGroup = 5,
        Talk = 8
    };

    explicit CDeviceTree(QWidget* parent = nullptr);
    ~CDeviceTree() override;

    // The context menu of the row, filled as a right click fills it (the row becomes the current
    // item); null for a row without an id. onRightClicked runs it at the cursor.
    std::unique_ptr<QMenu> contextMenu(const QModelIndex& index);
    QAction* action(int id) const { return m_actions.value(id); }
    QString currentId() const { return m_currentId; }
    FilterWidget* searchBox() const { return m_search; }
    CMyFilterTreeView* treeView() const { return m_tree; }

signals:
    void playChannel(const QString& id, int stream);
    void playDevice(const QString& deviceId);
    void closeDevice(const QString& deviceId);
    void playGroup(const QString& departmentId);
    void closeGroup(const QString& departmentId);
    void currentDev(const QString& deviceId);

public slots:
    void onCmsServerStatus(int status);
    void expand();
    void onClicked(const QModelIndex& index);
    void onDoubleClicked(const QModelIndex& index);
    // A row dropped on a window of the wall opens as its double click or its menu's open does:
    // a channel or single-node camera its stream, a device all its channels, a department
    // (not the top one) all of its cameras.
    void openDropped(const QString& id, int type);
    void onRightClicked(const QModelIndex& index);
    void onMenuTriggered(int id, bool ticked);
    void onMenuTriggered(int id) { onMenuTriggered(id, false); }
    void onSelectChannel(const QString& channelId);

private:
    // The stream a channel opens with from the menu entry (Major or Accessory); a ticked
    // Accessory in a one-window layout with single-window main streams set opens the main one.
    static int streamOf(int action, bool ticked);

    FilterWidget* m_search;
    CMyFilterTreeView* m_tree;
    QSignalMapper* m_mapper;
    QMap<int, QAction*> m_actions;
    QString m_currentId;
};
