#pragma once
// The device tree views: a text-filtered tree and the tour page's tree with its menu.

#include <QHash>
#include <QString>
#include <QTreeView>

class CMyFilterProxyModel;
class QAction;

// One-column device tree that shows its model through a text filter of its own: devices whose
// display text does not match the typed pattern are hidden. Pages give it the device model (or a
// mode proxy over it) with setModel, and connect their search box to searchActived. A hidden tree
// (a page not shown yet) expands its top rows and fits its column when it is shown: laying out
// and measuring the rows of a large organisation that nobody sees would be wasted. The rows the
// operator opened and closed stay so when the rows go and come back (the tree emptied while the
// server's link is lost, the model reset at a login): their state is kept by node id.
class CMyFilterTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit CMyFilterTreeView(QWidget* parent = nullptr);
    ~CMyFilterTreeView() override;

    // Makes the model the filter's source; the view keeps showing the filter.
    void setModel(QAbstractItemModel* model) override;
    CMyFilterProxyModel* filterModel() const { return m_proxy; }
    QSize sizeHint() const override;

    // Empties (true) or refills (false) the tree at once, its rows opened as they were; clears
    // any typed pattern.
    void setAllHidden(bool hidden);
    // Selects the row of a source-model index, expanding its parent and scrolling it to the top.
    void setCurrentSourceIndex(const QModelIndex& sourceIndex);
    void expandParent(const QModelIndex& index);
    // Scrolls vertically as QTreeView does and horizontally so that the index's indentation is
    // scrolled away.
    void scrollToIndex(const QModelIndex& index, ScrollHint hint);

signals:
    void rightClicked(const QModelIndex& index);
    void addDevice(const QString& deviceId);

public slots:
    // Expands every top row (at the next show while the tree is hidden), and while a pattern is
    // set every department below them and every device that matched by a channel or an id,
    // then fits the column once.
    void expand();
    void expand(const QModelIndex& index);
    void onexpand_collapse();
    void patternChanged(const QString& text);
    void searchActived(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A row whose name the view's edge or its column cuts shows the whole name as its tip.
    bool viewportEvent(QEvent* event) override;

    QString m_deviceId;

private:
    void scrollVerticallyTo(const QModelIndex& index, ScrollHint hint);
    // Expands the row (and, searching, the rows below it that hold matches); whether any
    // row was expanded.
    bool expandRow(const QModelIndex& index, bool searching);
    // Widens the column to its rows' text, now or (hidden) at the next show.
    void fitColumn();
    // Takes each row's open state by its node id while the tree shows rows; gives it back to the
    // rows of those ids once the tree shows rows again.
    void keepOpenRows();
    void reopenKeptRows();
    // Whether the row's text is cut: by its column or by the view's edge.
    bool textCut(const QModelIndex& index, const QString& text) const;

    CMyFilterProxyModel* m_proxy;
    bool m_expandWhenShown = false;
    bool m_fitWhenShown = false;
    bool m_fitQueued = false;         // a fit after expanded or collapsed rows is on its way
    bool m_expanding = false;         // expand() is expanding rows: the column is fitted after them
    QHash<QString, bool> m_keptOpen;  // node id: open, of the rows shown before they went
};

// Device tree with a one-entry context menu on devices for adding the device to a tour.
class CTourDeviceTree : public CMyFilterTreeView {
    Q_OBJECT
public:
    static constexpr int kAddDeviceAction = 13;

    explicit CTourDeviceTree(QWidget* parent = nullptr);

public slots:
    void onRightClicked(const QModelIndex& index);
    void onMenuTriggered(QAction* action);
};
