#pragma once
// CFenceInfoManager: the dialog in which the operator ticks the devices a geofence applies to.

#include <QDialog>
#include <QSet>

#include "client/controller/gps/GpsTracks.h"

class CDialogTitle;
class QModelIndex;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

// A copy of the departments and devices of the controller's device tree with check boxes: the
// fence's devices start ticked, departments follow their devices (partly checked when some are),
// ticking or clearing a department ticks or clears everything below it, and top-level rows
// cannot be ticked. OK sends the ticked device ids (never department ids) to the server, with the
// fence's devices that the tree does not show (outside this operator's organisation) kept after
// them, and closes the dialog once the server took them; more ids than the server's record
// holds, or an id too long for it, are refused before anything is sent. The server is read and
// written off the GUI thread: meanwhile the dialog shows a busy pointer and takes no ticks and
// no second OK; a dialog closed before the answer came is told nothing of it. GUI thread only.
class CFenceInfoManager : public QDialog {
    Q_OBJECT
public:
    explicit CFenceInfoManager(QWidget* parent = nullptr);
    ~CFenceInfoManager() override;

    // Builds the tree from the controller's cached record of the fence at once, and again from
    // the server's record once that is read (the cached one stays when it cannot be read).
    void setFence(unsigned id);
    // Whether a read or a save of the fence runs.
    bool working() const { return m_reading || m_saving; }

    QTreeView* treeView() const { return m_tree; }
    QStandardItemModel* model() const { return m_model; }
    const FenceInfo& fence() const { return m_fence; }

public slots:
    void treeItemChanged(QStandardItem* item);
    void onOK();
    void onCancel();

private:
    void showFence(unsigned id, const FenceInfo& fence);
    void startRead();
    void onRecordRead(unsigned id, int result, const FenceInfo& record);
    // The save's answer: the links written (the dialog closes), or why not (told).
    void onAssigned(const CGpsTracks::FenceAssignment& answer);
    void showWorking();
    void copyChildren(QStandardItem* target, const QModelIndex& source);
    void updateAncestors(QStandardItem* item);
    static void setStateBelow(QStandardItem* item, Qt::CheckState state);
    static void collectDevices(QStandardItem* item, QStringList& devices);

    CDialogTitle* m_title;
    QPushButton* m_ok;
    QTreeView* m_tree;
    QStandardItemModel* m_model;
    FenceInfo m_fence;
    // The device ids the tree shows.
    QSet<QString> m_shown;
    unsigned m_wanted = 0;  // the fence last asked for
    bool m_reading = false;
    bool m_saving = false;
};
