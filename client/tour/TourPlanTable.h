#pragma once
// CTourPlanTable: the table of one tour window's cameras in the tour editor.

#include "client/widgets/TableTree.h"

struct MonitorChannel;
class MonitorTask;
class MonitorWindow;

// The cameras of one window of a tour, a row each: position, device name, channel name, stay
// time, stream. Row removal is refused while the tour is the one running (the editable flag).
// GUI thread.
class CTourPlanTable : public CTableTree {
    Q_OBJECT
public:
    explicit CTourPlanTable(QWidget* parent = nullptr);

    // 1-based; -1 until set.
    int windowNumber() const { return m_window; }
    void setWindowNumber(int number) { m_window = number; }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

    // Empties the table and, with a task and a window number, shows that window of the task.
    void loadTask(MonitorTask* task);
    // Appends a row per entry of the window, in list order.
    void loadWindow(MonitorWindow* window);
    // "Monitor.Major" for 1, "Monitor.Accessory" for 2 (as UI texts), else "0".
    static QString streamTypeText(int stream);
    // Fills a channel row: texts of the entry at 1-based `position`, the channel id, and the
    // closable mark.
    static void fillChannelRow(QTreeWidgetItem* row, int position, const MonitorChannel& entry);
    // The six column headers of the channel rows (the last one, the close icon's, is empty).
    static QStringList headerLabels();

signals:
    void tableShow(CTourPlanTable* table);
    void itemChanged();

public slots:
    // Deletes the row while the table is editable; otherwise a warning says to stop the tour
    // first and the row stays. Returns true.
    bool remove(QTreeWidgetItem* item) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int m_window = -1;
    bool m_editable = true;
};
