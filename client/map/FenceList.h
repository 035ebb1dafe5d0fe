#pragma once
// CFenceList: the geofence list of the monitor page, beside the device tree.

#include <QFrame>
#include <QStringList>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QToolButton;

// The fences of the controller's cache by name, in ascending id order, with a strip of four
// buttons: refresh, assign devices (modify), add and remove. Adding asks for a type and a name
// and hands them to the page (addFence); the map view answers with onAddResult. Removing
// deletes the fence on the server and tells the map (removeFence). The first show refreshes the
// list, unless a refresh ran before it (loadOnce). A refresh runs off the GUI thread (the list
// shows a busy pointer meanwhile; a second one joins it) and ends with fencesLoaded, once the
// list shows the controller's cache; fences the server did not answer for in time keep their
// rows, greyed, and the time-out is told. Messages are warning boxes with the fixed title of
// client/map/FenceTexts.h. GUI thread only.
class CFenceList : public QFrame {
    Q_OBJECT
public:
    // The item data role that carries a row's fence id.
    static constexpr int kFenceIdRole = Qt::UserRole + 6;

    explicit CFenceList(QWidget* parent = nullptr);
    ~CFenceList() override;

    QListWidget* list() const { return m_list; }
    QToolButton* refreshButton() const { return m_refresh; }
    QToolButton* modifyButton() const { return m_modify; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* removeButton() const { return m_remove; }
    // Whether a time-out of a load is told (a load the operator asked for) or left for the
    // list's first show to tell (a load the map makes by itself).
    enum class LoadNotice { Told, Quiet };
    // Refreshes the list unless it was refreshed before; true when it refreshed it now.
    bool loadOnce(LoadNotice notice = LoadNotice::Told);
    // Where the name dialog takes the place names it offers for a type (0 region, 1 route),
    // asked each time the dialog opens; without one it offers none.
    using PlaceNames = std::function<QStringList(int type)>;
    void setPlaceNames(PlaceNames names) { m_placeNames = std::move(names); }

public slots:
    // The result of adding a fence (the id is not used): 0 or 1 refreshes the list; an unknown
    // region or route name is told; a time-out refreshes the list (the server may have made the
    // fence) and says that the outcome is unknown.
    void onAddResult(int fenceId, int result);
    void onRefresh();
    void onModify();
    void onAdd();
    void onRemove();

signals:
    // A new fence of that name and type (0 region, 1 route); the id is 0.
    void addFence(int fenceId, const QString& name, int type);
    // The fence was deleted on the server.
    void removeFence(int fenceId, const QString& name);
    // A refresh is over: the list shows the controller's cache of fences (the map draws them).
    void fencesLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* makeButton(const QString& image);
    // The controller's refresh is over: the rows show its cache and the map draws it.
    void onFencesRefreshed(int result);
    // One row a cached fence; a fence the last refresh could not read is shown greyed.
    void showFences();

    QFrame* m_tool;
    QToolButton* m_refresh;
    QToolButton* m_modify;
    QToolButton* m_add;
    QToolButton* m_remove;
    QListWidget* m_list;
    PlaceNames m_placeNames;
    // A refresh has run (the first show or loadOnce).
    bool m_loaded = false;
    bool m_quietTimeOut = false;  // the refresh asked for now tells no time-out
    bool m_tellTimeOut = false;   // someone asked for the running refresh who wants it told
};
