// The table of one tour window's cameras: loading from a task, row texts, refused removal.

#include "client/tour/TourPlanTable.h"

#include <QTreeWidgetItem>

#include "client/controller/Client.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/WireText.h"
#include "client/tour/TourRules.h"
#include "common/xml/MonitorScheme.h"

CTourPlanTable::CTourPlanTable(QWidget* parent) : CTableTree(parent) {
    setRootIsDecorated(false);
    setHeaderLabels(headerLabels(), 1);
}

QStringList CTourPlanTable::headerLabels() {
    const CInitLanguage* lang = CInitLanguage::instance();
    return {lang->getString(QStringLiteral("ID")),
            lang->getString(QStringLiteral("Device Name")),
            lang->getString(QStringLiteral("Channel No.")),
            lang->getString(QStringLiteral("Stayed Time")),
            lang->getString(QStringLiteral("Stream Type")),
            QString()};
}

void CTourPlanTable::loadTask(MonitorTask* task) {
    removeAllRows();
    // Window numbers count from 1 and the task's windows from 0, so number 1 reads GetWindow(0).
    // With the number still at -1 the table just stays empty.
    if (task && m_window > 0) {
        loadWindow(task->GetWindow(m_window - 1));
    }
}

void CTourPlanTable::loadWindow(MonitorWindow* window) {
    if (!window) {
        return;
    }
    int position = 0;
    // The window itself keeps the place of this walk, so nothing in the loop body may start
    // another walk over the same window.
    for (MonitorChannel* c = window->GetFirstChannel(); c; c = window->GetNextChannel()) {
        // Building the item with the table as its parent appends it and gives the table ownership.
        // The counter is raised first, so the first row shows 1.
        fillChannelRow(new QTreeWidgetItem(this), ++position, *c);
    }
}

QString CTourPlanTable::streamTypeText(int stream) {
    const CInitLanguage* lang = CInitLanguage::instance();
    switch (stream) {
        case 1:
            return lang->getString(QStringLiteral("Monitor.Major"));
        case 2:
            return lang->getString(QStringLiteral("Monitor.Accessory"));
        default:
            return QStringLiteral("0");
    }
}

void CTourPlanTable::fillChannelRow(QTreeWidgetItem* row, int position,
                                    const MonitorChannel& entry) {
    // The id comes from a field of fixed size, so its size goes along as the limit of the read.
    const QString id = fromGb18030(entry.id, static_cast<int>(sizeof entry.id));
    CClient* client = CClient::instance();
    row->setText(0, QString::number(position));
    row->setText(1, client->getDeviceNameOfChannel(id));
    row->setText(2, client->getChannelName(id));
    row->setText(3, tourrules::stayText(entry.timeSpan));
    row->setText(4, streamTypeText(entry.subStream));
    // Stops before the close icon's column, which has no text to align.
    for (int column = 0; column < kCloseColumn; ++column) {
        row->setTextAlignment(column, Qt::AlignCenter);
    }
    row->setData(0, itemrole::Closable, 1);
    // The columns show names only; the channel id is kept here so that the row can still be traced
    // to its channel.
    row->setData(0, itemrole::NodeId, id);
}

bool CTourPlanTable::remove(QTreeWidgetItem* item) {
    if (m_editable) {
        // Deleting a tree item also takes it out of its tree, so receivers of itemChanged find the
        // table without the row. The caller's pointer is dead from here on.
        delete item;
        emit itemChanged();
        return true;
    }
    const CInitLanguage* lang = CInitLanguage::instance();
    ModalBoxRequest box;
    box.kind = ModalBoxKind::Warning;
    box.title = lang->getString(QStringLiteral("System.Prompt"));
    box.text = lang->getString(QStringLiteral("Tip.Please first stop the task!"));
    box.buttons = ModalBoxButton::Ok;
    box.parent = this;
    askModalBox(box);
    // The same result as after a deletion: a caller cannot tell from it whether the row went.
    return true;
}

void CTourPlanTable::showEvent(QShowEvent* event) {
    // Sent ahead of the base class's handling, so a directly connected receiver can fill the table
    // first.
    emit tableShow(this);
    CTableTree::showEvent(event);
}
