#pragma once
// CFenceInfoManager: the dialog in which the operator ticks the devices a geofence applies to.

#include <QDialog>
#include <QSet>

#include "client/controller/gps/GpsTracks.h"

class CDialogTitle;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

// A copy of the departments and devices of the controller's device tree with check boxes: the
// fence's devices start ticked, departments follow their devices (partly checked when some are),
// ticking or clearing a department ticks or clears everything below it, and top-level rows
// cannot be ticked. OK sends the ticked device ids (never department ids) to the server, with the
// fence's devices that the tree does not show (outside this operator's organisation) kept after
// them, and closes the dialog once the server took them; more ids than the server's record
// holds, or an id too long for it, are refused before anything is sent. GUI thread only.
class CFenceInfoManager : public QDialog {
    Q_OBJECT
public:
    explicit CFenceInfoManager(QWidget* parent = nullptr);
    ~CFenceInfoManager() override;

    // Reads the fence's record from the server (the controller's cached copy when it cannot be
    // read) and builds the tree from it.
    void setFence(unsigned id);

    QTreeView* treeView() const { return m_tree; }
    QStandardItemModel* model() const { return m_model; }
    const FenceInfo& fence() const { return m_fence; }

public slots:
    void treeItemChanged(QStandardItem* item);
    void onOK();
    void onCancel();

private:
    void showFence(unsigned id, const FenceInfo& fence);
    // Reads the fence's links again and writes `devices` only when the server still holds the
    // links the dialog was built from; false when nothing was written (the operator was told).
    bool writtenOverServer(const QStringList& devices);
    void copyChildren(QStandardItem* target, const QModelIndex& source);
    void updateAncestors(QStandardItem* item);
    static void setStateBelow(QStandardItem* item, Qt::CheckState state);
    static void collectDevices(QStandardItem* item, QStringList& devices);

    CDialogTitle* m_title;
    QTreeView* m_tree;
    QStandardItemModel* m_model;
    FenceInfo m_fence;
    // The device ids the tree shows.
    QSet<QString> m_shown;
};
