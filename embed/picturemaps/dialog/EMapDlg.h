#pragma once
// CEMapDlg: the picture-map window of the embeddable library: the tree of every map and its
// markers beside the map view, and the live-video pop-ups of markers and alarms.

#include <QByteArray>
#include <QDialog>
#include <QMap>
#include <QModelIndex>
#include <QStandardItemModel>
#include <QString>

#include <memory>

#include "embed/picturemaps/dialog/EMapTree.h"

class CDialogTitle;
class CDisplay;
class CEMapDisplay;
class CEMapView;
class CMyFilterTreeView;
class FilterWidget;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QSpinBox;
class TiXmlDocument;
class TiXmlElement;

// Created once by the control panel (its parent) and only hidden when closed; every document
// the controller emits rebuilds the tree and the scenes, keeping the map and centre shown.
// Alarms from the alarm manager make markers blink and, with the switch on and the dialog
// visible, open live video in alarm pop-ups. "MapSet/ShowWnd" and "MapSet/WndCount" of
// Config.ini are read at construction and written at destruction. GUI thread only.
class CEMapDlg : public QDialog {
    Q_OBJECT

public:
    explicit CEMapDlg(QWidget* parent);
    ~CEMapDlg() override;

    CDialogTitle* titleBar() const { return m_title; }
    CEMapView* mapView() const { return m_view; }
    CMyFilterTreeView* tree() const { return m_tree; }
    QStandardItemModel* treeModel() { return &m_model; }
    QCheckBox* showWndBox() const { return m_ckShowWnd; }
    QSpinBox* wndCountBox() const { return m_spWndCount; }
    CEMapDisplay* cameraPopup() const { return m_cameraPopup; }
    const QMap<int, CDisplay*>& alarmPopups() const { return m_popups; }
    int rotation() const { return m_rotation; }

public slots:
    void onTreeItemClicked(const QModelIndex& index);
    // An alarm of a channel (or alarm input) begins (state 1) or ends.
    void onEmapAlarm(QString id, int type, int state);
    // The document text, valid during the call. A text that does not parse, or nests deeper than
    // the server documents may, changes nothing and is told in a prompt box; one that arrives
    // while a document is being built waits for that build (the latest only).
    void onUpdateMap(char* text);
    // A marker's id: a device or channel plays in the camera pop-up, a map is shown.
    void onItemDoubleClicked(QString id);
    void onShowWndChanged(bool on);

private:
    void buildForm();
    // The left column of the form: the filter, the tree and the pop-up window settings.
    QWidget* buildTreeColumn(QWidget* splitter);
    void rebuild(const QByteArray& text);
    // A document that was refused: logged, and told in a prompt box from the event loop once.
    void refuseDocument(const QByteArray& text);
    // The first picture-map row of the tree, depth-first; invalid when there is none.
    static QModelIndex firstMapRow(const QAbstractItemModel* model,
                                   const QModelIndex& parent = QModelIndex());
    void createView();
    QString cameraOfInput(const QString& inputId) const;

    CDialogTitle* m_title = nullptr;
    FilterWidget* m_filter = nullptr;
    CMyFilterTreeView* m_tree = nullptr;
    QCheckBox* m_ckShowWnd = nullptr;
    QLabel* m_lbMaxWnd = nullptr;
    QSpinBox* m_spWndCount = nullptr;
    QWidget* m_mapWidget = nullptr;
    QHBoxLayout* m_mapLayout = nullptr;

    CEMapView* m_view = nullptr;
    std::unique_ptr<TiXmlDocument> m_document;
    emaptree::Icons m_icons;
    CEMapDisplay* m_cameraPopup = nullptr;
    QMap<int, CDisplay*> m_popups;
    int m_rotation = 0;
    QStandardItemModel m_model;
    bool m_building = false;
    bool m_hasPending = false;
    bool m_refusalBoxOpen = false;  // a refusal's box is queued or open
    bool m_refusedTold = false;     // a refused document was told since the last build
    uint m_refusedDigest = 0;       // the hash of that document's text
    QByteArray m_pending;
};
