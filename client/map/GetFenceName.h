#pragma once
// CGetFenceName: the dialog in which the operator chooses a new geofence's type and name.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class CGetFenceName;
}
class QAction;
class QCompleter;

// The type box (0 administrative region, 1 route), the name, and a prompt that follows the type,
// under the title strip of the client's dialogs. The name field offers the place names known for
// the chosen type in a list that drops down from the button at its right end; a name picked
// there fills the field. OK accepts and Cancel rejects whatever was typed; the caller judges the
// name. GUI thread only.
class CGetFenceName : public QDialog {
    Q_OBJECT
public:
    explicit CGetFenceName(QWidget* parent = nullptr);
    ~CGetFenceName() override;

    // The type box's index: 0 region, 1 route.
    int fenceType() const;
    QString fenceName() const;
    Ui::CGetFenceName* form() const { return m_ui.get(); }
    // The names the field offers for regions and for routes; none until given.
    void setPlaceNames(const QStringList& regions, const QStringList& routes);
    QCompleter* placeCompleter() const { return m_completer; }
    // The list button: shows every name of the chosen type; hidden while there is none.
    QAction* placeListAction() const { return m_placeList; }

public slots:
    void onOk();
    void onCancel();
    void onTypeChanged(int index);

private:
    // The completer and the list button follow the chosen type.
    void offerPlaces();
    void showAllPlaces();

    std::unique_ptr<Ui::CGetFenceName> m_ui;
    QStringList m_places[2];  // regions, routes
    QCompleter* m_completer;
    QAction* m_placeList;
};
