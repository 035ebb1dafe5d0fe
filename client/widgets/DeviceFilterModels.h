#pragma once
// The proxy models that filter the device trees by text and by node kind.

#include <QSortFilterProxyModel>

class QMimeData;

// A device-tree row carried by a drag: the node's id and node-type code (itemrole::NodeId and
// itemrole::NodeType), under a format of its own.
namespace nodedrag {
constexpr char kMimeType[] = "application/x-sendral-tree-node";
QMimeData* encode(const QString& id, int type);
// False when the data holds no tree row.
bool decode(const QMimeData* data, QString* id, int* type);
}  // namespace nodedrag

// Text filter over a device model: devices (node types 1 and 3) must match the pattern by their
// display text, their id, or the name or id of one of their channels or inputs; every other
// row passes, so departments, channels and alarm inputs stay in place
// (a channel still shows only under a device that passed). Hide-all rejects every row. Rows are
// filtered as they arrive and whenever the pattern is set, never when existing data changes.
class CMyFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CMyFilterProxyModel(QObject* parent = nullptr);

    // Stores the flag only; the rows are filtered again at the next pattern change.
    void setAllHidden(bool hidden) { m_allHidden = hidden; }
    bool isAllHidden() const { return m_allHidden; }

    // A drag carries the first dragged row (nodedrag).
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // Where every row under the parent passes, the source's answer: a view asks it of each row
    // it lays out, and the base class filters the row's children to answer it.
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // Every row under the source index passes: nothing is hidden, and either no pattern is set
    // or the parent is a device (whose channels and alarm inputs are never matched).
    virtual bool passesEveryChildOf(const QModelIndex& sourceParent) const;

private:
    // The device (a source index) matches the pattern by its id or by a row under it.
    bool matchesBeyondItsName(const QModelIndex& device) const;
    bool m_allHidden = false;
};

// Device filter that also keeps or drops camera channels (mode bit 0) and alarm inputs
// (mode bit 1).
class CMyModeProxyModel : public CMyFilterProxyModel {
    Q_OBJECT
public:
    enum ModeBit { Channels = 1, AlarmInputs = 2 };

    explicit CMyModeProxyModel(int mode, QObject* parent = nullptr);
    int mode() const { return m_mode; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // Only while the mode keeps both channels and alarm inputs.
    bool passesEveryChildOf(const QModelIndex& sourceParent) const override;

private:
    int m_mode;
};
