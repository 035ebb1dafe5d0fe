#pragma once
// CMapScene: one picture map: its background picture, its markers by id and its alarm count.

#include <QGraphicsScene>
#include <QHash>
#include <QMap>
#include <QPixmap>
#include <QString>

class CEMapView;
class CMapLabelItem;
class CPicFileDownload;
class QGraphicsPixmapItem;
class QGraphicsWidget;
class TiXmlElement;

// One map of the picture-map document. Owned by its view (its Qt parent). The downloader is
// owned and deleted with the scene (its worker thread is stopped first); the "Map" element and
// the markers' elements belong to the document, which outlives the scene. GUI thread; the
// download's finished signal reaches done() queued.
class CMapScene : public QGraphicsScene {
    Q_OBJECT

public:
    CMapScene(CEMapView* view, bool editable);
    ~CMapScene() override;

    // Starts downloading the map's picture (its file name in the document) into the maps
    // folder, in the background; the picture arrives through done(), a failure through
    // pictureFailed(). 0 when started, else the failure of CPicFileDownload::start; no
    // message box opens here.
    int loadPicture(const QByteArray& fileName);
    // Builds the markers of the map element's children (nested maps become scenes of the view).
    void loadElement(TiXmlElement* map);
    // Connects a marker's signals to the scene's relaying signals, once.
    void connectItem(CMapLabelItem* item);
    // A dropped channel's "IDEV" element as a marker at (x, y), appended to the map element;
    // false for an element without "id" or an id the scene already shows.
    bool addElementItem(TiXmlElement* element, int x, int y);

    QString id() const { return m_id; }
    // The scene's place among the scenes its view has built (its failures are told in that order).
    int buildNumber() const { return m_buildNumber; }
    void setBuildNumber(int number) { m_buildNumber = number; }
    void setId(const QString& id) { m_id = id; }
    TiXmlElement* element() const { return m_element; }
    const QPixmap& picture() const { return m_picture; }
    QMap<QString, QGraphicsWidget*>& items() { return m_items; }
    CMapLabelItem* marker(const QString& id) const;

    // Alarms of the scene's markers: a start counts for the marker and the scene and makes the
    // marker blink; an end of a marker with a started alarm takes one away from both, and
    // stops the marker when none of its alarms is left. False when the marker had no started
    // alarm (nothing changes then).
    void startAlarm(CMapLabelItem* marker);
    bool endAlarm(CMapLabelItem* marker);
    int alarmCount() const { return m_alarmCount; }
    int alarmsOf(CMapLabelItem* marker) const { return m_markerAlarms.value(marker); }
    // The alarms started and not ended: how many of each marker id.
    QMap<QString, int> startedAlarms() const;

    // Whether an event is being delivered to the scene: a marker's receiver may be running, and
    // the scene's own code goes on after it returns.
    bool isDelivering() const { return m_delivering > 0; }
    // Takes a scene out of use that is still delivering an event: its download stops, and it
    // deletes itself once that event has returned. Its view disconnects it first.
    void retire();

signals:
    void itemClicked();
    void itemRClicked();
    void itemDoubleClicked();
    void itemClicked(QString id);
    void itemRClicked(QString id);
    void itemDoubleClicked(QString id);
    void itemClicked(void* marker);
    void itemRClicked(void* marker);
    void itemDoubleClicked(void* marker);
    void itemChanged();
    void updateItems(QMap<QString, QGraphicsWidget*>& items);
    // The background picture has changed (done() loaded one).
    void pictureArrived();
    // The picture's download failed with a PicDownloadResult or HTTPDownloadError.
    void pictureFailed(int result);
    // The picture's download has ended, however (after pictureArrived or pictureFailed).
    void downloadEnded();

public slots:
    // The picture of a finished download: loaded into the background. One that does not load
    // (or has more pixels than a picture may) is a failure of the download.
    void done(QString path);

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void addMarker(CMapLabelItem* item, const QString& id, const QPoint& pos);

    QPixmap m_picture;
    QGraphicsPixmapItem* m_background = nullptr;
    TiXmlElement* m_element = nullptr;
    QMap<QString, QGraphicsWidget*> m_items;
    CEMapView* m_view;
    bool m_editable;
    CPicFileDownload* m_download;
    QString m_id;
    int m_alarmCount = 0;
    int m_buildNumber = 0;
    QHash<CMapLabelItem*, int> m_markerAlarms;  // started alarms by marker
    int m_delivering = 0;                       // events being delivered to the scene, nested
    bool m_retired = false;
};
