#pragma once
// CMapPageCalls: the object the map page sees as "qt", holding only the calls the page makes.

#include <QObject>
#include <QPointer>
#include <QString>

class CMapView;

// Hands each of the page's calls to its map view and offers the page nothing else: no widget
// slot, signal or property of the view is reachable from script. A deletion asked from script
// (deleteLater) is refused; the object goes with its view. GUI thread only.
class CMapPageCalls : public QObject {
    Q_OBJECT
public:
    explicit CMapPageCalls(CMapView* view);

public slots:
    void loadFailed(int code);
    void setAddress(int marker, QString address);
    void boundary(int fenceId, QString name, QString text);
    void path(int fenceId, QString name, QString text);
    QString GetObjInfor(int marker);
    void Preview(int marker);
    void boundCreated(double first, double second, double third, double fourth);
    void onShowFence(bool show);
    void setShowPathEnable(bool on);
    void getAddress(int marker, double latitude, double longitude);

protected:
    bool event(QEvent* event) override;

private:
    QPointer<CMapView> m_view;
};
