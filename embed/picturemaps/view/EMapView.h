#pragma once
// CEMapView: the picture-map view: one scene per map of the document, the navigation panel,
// zoom, hand drag, drops of channels, the thumbnail, and alarms that make markers blink.

#include <QByteArray>
#include <QGraphicsView>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

#include "embed/picturemaps/PicFileDownload.h"
#include "embed/picturemaps/view/MapPictureStore.h"

class CMapScene;
class CMapLabelItem;
class CPictureDecoder;
class CPictureQueue;
class CThumbnail;
class QSlider;
class QToolButton;
class TiXmlElement;

// How the scenes fetch their pictures: the download's wait and the maps folder (empty: the
// application folder's "maps"), or no download at all.
struct MapPictureOptions {
    int waitMs = CPicFileDownload::kDefaultWaitMs;
    QString mapsFolder;
    bool download = true;
};

// Shows one map of the document at a time. The document (its "Maps" and "Images" elements and
// every element below them) belongs to the caller and must outlive the scenes built from it,
// that is until the next setMapData or the view's end. A document has at most kMaxMaps maps
// built; the rest are left out and told. Every scene downloads its picture in the background,
// at most CPictureQueue::kDefaultWorkers at a time: building never waits for the network.
// Only the shown map's picture is decoded (on a queue thread, never here) and shown, with the
// thumbnail; the pictures decoded are kept within CMapPictureStore's pixel bound, by the digest
// of their bytes, so that the same picture is decoded once, also over documents fetched again.
// Failures are reported in one box when the event loop runs, together with those that came
// meanwhile: a line a failure, naming its maps. Alarms started and not ended go over to the
// scenes of a new document by marker id. GUI thread.
class CEMapView : public QGraphicsView {
    Q_OBJECT

public:
    static constexpr int kInitialZoom = 50;
    static constexpr double kZoomBase = 1.125;
    static constexpr int kMoveStep = 50;
    // The most map elements of a document built (nested ones and repeated ids too), in document
    // order.
    static constexpr int kMaxMaps = 1000;
    // The most markers of a document built, over all its maps (links to nested maps too), in
    // document order.
    static constexpr int kMaxMarkers = 5000;

    CEMapView(bool editable, QWidget* parent = nullptr);
    ~CEMapView() override;

    // Replaces every scene by the maps of a newly parsed document; either null clears the view.
    void setMapData(TiXmlElement* maps, TiXmlElement* images);
    TiXmlElement* findImage(const QString& id) const;
    // Counts a marker of the document being built: false past kMaxMarkers, when it is left out
    // and told.
    bool admitMarker(const TiXmlElement* marker);
    // True for an element of the document the view built: a "Map" whose scene was built (or,
    // with no picture entry, whose link was admitted), or any other marker admitted.
    bool built(const TiXmlElement* element) const;
    // Shows the map centred on its picture, unless it is the one shown.
    void showMap(const QString& mapId);
    void centerOnPos(double x, double y);
    QString currentMapId() const;
    QPoint center() const { return m_center; }
    int zoom() const { return m_zoom; }

    CMapScene* currentScene() const { return m_currentScene; }
    CMapScene* mapScene(const QString& mapId) const { return m_scenes.value(mapId); }
    const QMap<QString, CMapScene*>& scenes() const { return m_scenes; }
    CThumbnail* thumbnail() const { return m_thumbnail; }
    QWidget* panel() const { return m_panel; }
    QByteArray pictureBase() const { return m_pictureBase; }
    const MapPictureOptions& pictureOptions() const { return m_pictureOptions; }
    // The decoded pictures kept.
    const CMapPictureStore& pictureStore() const { return m_pictures; }
    void setPictureOptions(const MapPictureOptions& options) { m_pictureOptions = options; }
    // Adds a dropped channel's element to the current map; false when refused (then the
    // caller keeps the element).
    bool addMapItem(TiXmlElement* element, int x, int y);

signals:
    void mapChanged();
    void zoomChanged(int zoom);
    void itemClicked(QString id);
    void itemRClicked(QString id);
    void itemDoubleClicked(QString id);
    void itemClicked(void* marker);
    void itemRClicked(void* marker);
    void itemDoubleClicked(void* marker);

public slots:
    void on_moveCenterUp();
    void on_moveCenterRight();
    void on_moveCenterDown();
    void on_moveCenterLeft();
    void translateto(QPoint point);
    void on_zoomLarger();
    void on_zoomSmaller();
    void on_zoomChanged(int value);
    // An alarm begins (state 1) or ends for a marker id; -1 when a beginning alarm finds no
    // marker it may show, else 0.
    int on_emapAlarm(QString id, int kind, int state);
    void AllAlarmMiss(QString id);
    // Builds the scene of a "Map" element; 0, or -1 when it is not built. With addToDocument
    // the element, which must have no parent, is appended to the document's "Maps", which then
    // owns it; it is refused (and stays the caller's) when it has a parent or no document is
    // loaded.
    int setMapScene(TiXmlElement* map, bool addToDocument = true, bool makeCurrent = true);
    bool switchMapScene(CMapScene* scene, QPointF center);
    bool switchMapScene(QString mapId, QPointF center);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildPanel();
    void clearMaps();
    // A move asked for: the view shows the point in its middle (and goes on to show it there
    // when the shown map's picture arrives).
    void moveCenterTo(const QPoint& point);
    // Puts the point in the middle of the viewport and the thumbnail's frame.
    void showCenter(const QPoint& point);
    void showScene(CMapScene* scene, const QPoint& center);
    // Shows the scene centred on its picture; one whose picture has not arrived is centred on
    // the picture's middle when it arrives.
    void showSceneOnPicture(CMapScene* scene);
    void relaySceneSignals(CMapScene* scene);
    // Replaces an earlier scene of the same id (deleting it) by the new one in the table.
    void enterScene(CMapScene* scene);
    // Deletes a scene that leaves the view; one still delivering an event goes after it.
    void dropScene(CMapScene* scene);
    double thumbnailRatio(int viewWidth) const;
    // The size of the shown map's picture, known from its head before it is decoded; empty
    // while no map has been shown or its download has not ended.
    QSize currentPictureSize() const;
    // The scene and marker that an alarm of the id concerns (nulls when none).
    CMapLabelItem* alarmMarker(const QString& id, int state, CMapScene** scene);
    void reportPictureFailures();
    // A scene's picture download failed: told in the report once every download of the
    // document has ended.
    void notePictureFailure(const CMapScene* scene, int result);
    void onDownloadEnded(CMapScene* scene);
    void queueReport();
    // A scene's download ended well: the shown one is centred on its picture and decoded.
    void onSceneSized(CMapScene* scene);
    // A scene's picture arrived: the thumbnail gets it when the scene is shown.
    void onScenePicture(CMapScene* scene);
    // The shown scene's picture: kept, or decoded in the background; its download goes first
    // while it has not ended.
    void wantPicture(CMapScene* scene);
    void onDecoded(const QByteArray& key, const QImage& image, int result);
    // The alarms still going on, by map id and marker id.
    using StartedAlarms = QMap<QString, QMap<QString, int>>;
    StartedAlarms startedAlarms() const;
    // Starts the alarms again on the markers of the same id: on the same map when it has the
    // marker, else on the first map that has it.
    void restoreAlarms(const StartedAlarms& alarms);
    QPoint scrollPosition() const;

    QWidget* m_panel = nullptr;
    QSlider* m_slider = nullptr;
    int m_zoom = kInitialZoom;
    QMap<QString, CMapScene*> m_scenes;
    const QPixmap* m_currentPicture = nullptr;  // the shown scene's picture, once it is shown
    CThumbnail* m_thumbnail = nullptr;
    TiXmlElement* m_maps = nullptr;
    TiXmlElement* m_images = nullptr;
    QPoint m_pressPosition;
    QPoint m_pressScroll;  // the scroll bars' values at the left press
    bool m_handDragPressed = false;
    bool m_editable;
    CMapScene* m_currentScene = nullptr;
    QPoint m_center;
    // The scene point last put in the middle. The scene of a map whose picture has not arrived
    // spans only its markers, so a centre is clamped to them; it is put in the middle again
    // when the picture arrives and the scene takes the picture's size.
    QPoint m_shownCenter;
    bool m_centerOnPicture = false;  // the shown map was asked for centred on its picture
    QByteArray m_pictureBase;
    MapPictureOptions m_pictureOptions;
    // A picture that failed in the last build: its map's name and the UI text key of the failure.
    struct PictureFailure {
        QString mapName;
        QString key;
    };
    QMap<int, PictureFailure> m_pictureFailures;  // by the scenes' build numbers; reported once
    int m_mapsLeftOut = 0;                        // past kMaxMaps in the last build; reported once
    int m_mapsBuilt = 0;                          // map elements built since the last setMapData
    int m_markersLeftOut = 0;  // past kMaxMarkers in the last build; reported once
    int m_markersBuilt = 0;    // markers built since the last setMapData
    // The elements built since the last setMapData, for the tree: maps and other markers.
    QSet<const TiXmlElement*> m_builtMaps;
    QSet<const TiXmlElement*> m_builtMarkers;
    std::shared_ptr<CPictureQueue> m_queue;  // downloads and decodes of every scene
    CPictureDecoder* m_decoder = nullptr;
    CMapPictureStore m_pictures;
    QSet<QByteArray> m_undecodable;  // digests of pictures whose bytes did not decode
    int m_scenesBuilt = 0;
    // Scenes whose picture download runs: the report waits for them.
    QSet<const CMapScene*> m_downloading;
    bool m_reportQueued = false;
    bool m_reportBoxOpen = false;  // the failures' box is open (its nested loop runs)
};
