#pragma once
// CMapScene: one picture map: its background picture, its markers by id and its alarm count.

#include <QByteArray>
#include <QGraphicsScene>
#include <QHash>
#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <memory>

class CEMapView;
class CMapLabelItem;
class CPicFileDownload;
class CPictureQueue;
class QGraphicsPixmapItem;
class QGraphicsWidget;
class TiXmlElement;

// One map of the picture-map document. Owned by its view (its Qt parent). The downloader is
// owned and deleted with the scene (its download is given up first); the "Map" element and
// the markers' elements belong to the document, which outlives the scene. The scene takes its
// size from the picture's head when the download ends; the decoded picture is handed to it by
// the view while the map is shown (setPicture) and taken away when it is not (dropPicture).
// GUI thread; the download's finished signal reaches done() queued.
class CMapScene : public QGraphicsScene {
    Q_OBJECT

public:
    // queue: runs the picture's download (the view's).
    CMapScene(CEMapView* view, bool editable, std::shared_ptr<CPictureQueue> queue);
    ~CMapScene() override;

    // Starts downloading the map's picture (its file name in the document) into the maps
    // folder, in the background; the picture arrives through done(), a failure through
    // pictureFailed(). 0 when started, else the failure of CPicFileDownload::start; no
    // message box opens here.
    int loadPicture(const QByteArray& fileName);
    // The download waits no longer behind those of other maps.
    void promoteDownload();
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
    // The decoded picture while the map is shown (null before it is decoded and while the map
    // is not shown).
    const QPixmap& picture() const { return m_picture; }
    // The picture file and what its head and bytes gave (empty until the download has ended).
    const QString& picturePath() const { return m_picturePath; }
    QSize pictureSize() const { return m_pictureSize; }
    const QByteArray& pictureDigest() const { return m_pictureDigest; }
    // Shows the decoded picture as the background (pictureArrived follows); dropPicture lets
    // it go, the scene keeping its size. A picture let go, here or with the scene, is freed
    // off the GUI thread when nothing else holds it.
    void setPicture(const QPixmap& picture);
    void dropPicture();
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
    // The picture's download has ended well: its size and file are known (done()).
    void pictureSized();
    // The background picture has changed (setPicture).
    void pictureArrived();
    // The picture's download failed with a PicDownloadResult or HTTPDownloadError.
    void pictureFailed(int result);
    // The picture's download has ended, however (after pictureArrived or pictureFailed).
    void downloadEnded();

public slots:
    // The picture of a finished download, with its size from its head and the digest of its
    // bytes: the scene takes the picture's size (pictureSized, downloadEnded follow).
    void done(const QString& path, QSize size, const QByteArray& digest);

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void addMarker(CMapLabelItem* item, const QString& id, const QPoint& pos);

    QPixmap m_picture;
    QString m_picturePath;
    QSize m_pictureSize;
    QByteArray m_pictureDigest;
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
