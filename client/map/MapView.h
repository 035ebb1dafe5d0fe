#pragma once
// The map frame of the monitor and playback pages with its position strip. For now the least the
// pages need: the calls and signals they wire, a press reported as mousePressed(), the device it
// was asked to centre on, the track and markers it was given and the requests it was handed, kept
// for the pages to read. The web map itself comes with the map pages. GUI thread only.

#include <QFrame>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QStringList>

class CTitleBar;
class QLabel;

class CMapView : public QFrame {
    Q_OBJECT
public:
    explicit CMapView(QWidget* parent = nullptr);

    // Live mode: the map follows the controller's live GPS signals.
    void connectLiveGps();
    void connectPlaybackGps();
    void setAccept(bool accept);
    bool accepts() const { return m_accept; }
    void setBtnShow(bool show) { m_btnShow = show; }
    void setShowMode(bool topLevel);
    void setTitle(const QString& title) { setWindowTitle(title); }
    // While the bar's window is dragged, the map window follows at its right edge.
    void linkTitleBar(CTitleBar* bar);
    CTitleBar* linkedTitleBar() const;
    bool buttonShown() const { return m_btnShow; }
    bool playbackMode() const { return m_playback; }
    void getBoundary(int fenceId, const QString& name);
    void getPath(int fenceId, const QString& name);

    // The position strip shown above the map.
    QWidget* osdWidget() const;
    // The floating video box of the map: whether a preview left it open, and the box.
    bool isVideoBoxOpen() const { return false; }
    QWidget* videoBox() const { return nullptr; }

    bool showPathEnabled() const { return m_showPath; }
    bool liveMode() const { return m_live; }
    QString centredDevice() const { return m_centred; }
    // "boundary id name" / "path id name" / "remove id name", in order.
    QStringList requests() const { return m_requests; }
    // The drawn track (each point as (first, second) coordinate, as given) and the device ids
    // whose markers were removed, in order.
    QList<QPointF> gpsPath() const { return m_path; }
    QStringList removedLocations() const { return m_removedLocations; }

public slots:
    void setShowPathEnable(bool on) { m_showPath = on; }
    void setCenter(const QString& deviceId);
    void setCenter(double latitude, double longitude);
    void removeBoundary(int fenceId, const QString& name);
    // Appends a point to the drawn track / clears the track / removes the device's marker.
    void setGpsPath(const QString& deviceId, double first, double second);
    void cleanGpsPath(const QString& deviceId);
    void cleanGpsLocation(const QString& deviceId);

signals:
    void mousePressed();
    void getBoundaryResponse(int fenceId, int result);
    void loadFinished(bool ok);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_osd;
    bool m_accept = false;
    bool m_btnShow = true;
    bool m_showPath = true;
    bool m_live = false;
    bool m_playback = false;
    QString m_centred;
    QStringList m_requests;
    QPointer<CTitleBar> m_linkedBar;
    QList<QPointF> m_path;
    QStringList m_removedLocations;
};
