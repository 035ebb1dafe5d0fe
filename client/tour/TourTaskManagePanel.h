#pragma once
// CTourTaskManagePanel: the tour editor page that the control panel opens as a closable tab.

#include <QFrame>
#include <QList>

namespace Ui {
class CTourTaskManagePanel;
}
struct MonitorChannel;
class CMyFilterTreeView;
class CTableTree;
class CTourPlanTable;
class CTourTaskList;
class MonitorTask;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabBar;
class QToolButton;
class QTreeWidgetItem;

// The tour editor: the list of tours on the left, the chosen tour's name, window count and, per
// window, its cameras with stream and stay time in the centre (all windows at once, or one
// window's table per tab), the device tree on the right. Edits go to the list's copy of the tour;
// saving writes the copy into the monitor scheme and uploads the scheme. A channel row stands
// for the entry at the same position of the same window. GUI thread.
class CTourTaskManagePanel : public QFrame {
    Q_OBJECT
public:
    explicit CTourTaskManagePanel(QWidget* parent);
    ~CTourTaskManagePanel() override;

    CTourTaskList* taskList() const { return m_taskList; }
    CTableTree* allWindowsView() const { return m_allWindows; }
    // Window table k (1-based), or null before the window count first reached it.
    CTourPlanTable* planTable(int number) const;
    QTabBar* windowTabs() const { return m_tabBar; }
    QWidget* currentView() const { return m_currentView; }
    MonitorTask* currentTask() const { return m_currentTask; }
    QLineEdit* nameEdit() const;
    QComboBox* windowCountBox() const;
    QComboBox* streamBox() const;
    QSpinBox* hourSpin() const;
    QSpinBox* minuteSpin() const;
    QSpinBox* secondSpin() const;
    QToolButton* saveCurrentButton() const;
    QToolButton* saveAllButton() const;
    CMyFilterTreeView* deviceTree() const;

    // Writes the current task into the scheme and starts the scheme's upload: 1 started (its
    // outcome is told when the server answered), 0 failed before sending (also without a
    // task), -1 refused (name or duplicate; or the scheme is read or saved).
    int saveCurrentTask();
    // The monitor scheme is read or saved (the page shows a busy pointer, both saves off).
    bool working() const;
    void setCurrentTask(bool isNew, MonitorTask* task);
    void clearTaskView();
    // Reloads window tables 1..count from the current task.
    void loadWindowTables(int count);

signals:
    void taskNameChanged(const QString& name);
    void saveAll();

public slots:
    void addChannel(const QModelIndex& index);
    void addChannel(const QString& channelId);
    void removeChannel(QTreeWidgetItem* item);
    void onSaveCurrnent();
    void onSaveAll();
    void onStreamTypeChanged(int index);
    void onHourMinSpanEdited();
    void onTableTreeExpanded(const QModelIndex& index);
    void changeWndNum(const QString& text);
    void changeCurrentWnd(int tab);
    void checkPlanList();
    void newTaskCreated();
    void changeCurrentTask(const QModelIndex& current, const QModelIndex& previous);
    void onNewTaskName(const QString& name);
    void tableWndShow(CTourPlanTable* table);
    void RefreshAllPlanTable();

private:
    // The editable flag (and the window tables') false while the task is the running tour.
    void followRunningTour(const MonitorTask* task);
    void buildViews();
    void buildDeviceTree();
    void applyTexts();
    void connectControls();
    // Creates the window tables, all-windows rows and tabs up to n windows and hides the rest.
    void showWindows(int n);
    QTreeWidgetItem* windowRow(int index) const;
    // Shows the window's channel rows under its all-windows row again, from the current task.
    void reloadWindowRow(QTreeWidgetItem* row);
    // The all-windows row's children again when it is expanded.
    void refreshWindowRow(int index);
    // The entry of the current view's current channel row, with its row; null when none.
    MonitorChannel* currentEntry(QTreeWidgetItem** row, int* window) const;
    void removeFromAllWindows(QTreeWidgetItem* item);
    void removeFromTable(CTourPlanTable* table, QTreeWidgetItem* item);
    void showWorking(bool working);
    void onSchemeSaved(bool saved);
    // Tells how the save of the current task went; the server's tours shown when taken.
    void showSaveOutcome(bool saved);

    Ui::CTourTaskManagePanel* m_ui;
    CTourTaskList* m_taskList = nullptr;
    MonitorTask* m_currentTask = nullptr;  // the list's copy
    bool m_isNewTask = false;
    bool m_awaitingSave = false;  // the current task's save waits for the server's answer
    int m_wndCount = 1;
    int m_currentWnd = -1;
    bool m_editable = true;
    bool m_formLoaded = true;
    QTabBar* m_tabBar = nullptr;
    CTableTree* m_allWindows = nullptr;
    QList<CTourPlanTable*> m_planTables;
    QWidget* m_currentView = nullptr;
};
