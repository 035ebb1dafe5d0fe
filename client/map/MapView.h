#pragma once
// The map frame of the monitor and playback pages with its position strip. For now the least the
// monitor page needs: the calls and signals it wires, a press reported as mousePressed(), the
// device it was asked to centre on and the requests it was given, kept for the page to read. The
// web map itself comes with the map pages. GUI thread only.

#include <QFrame>
#include <QStringList>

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

public slots:
    void setShowPathEnable(bool on) { m_showPath = on; }
    void setCenter(const QString& deviceId);
    void setCenter(double latitude, double longitude);
    void removeBoundary(int fenceId, const QString& name);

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
    QString m_centred;
    QStringList m_requests;
};
