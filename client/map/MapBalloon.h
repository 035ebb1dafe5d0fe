#pragma once
// The map view's balloon: the HTML block a marker's balloon shows, and whether this view's
// balloon opened the floating video box that every map view shares.

#include <QPointer>
#include <QString>

class CMapDisplayBox;
class QObject;

namespace mapballoon {

// The hemisphere letter as the platform sent it (`positive` or `negative`), else from the sign.
QString letter(char sent, double value, char positive, char negative);
// A balloon's position block: the name (HTML-escaped here), "E/W longitude, N/S latitude" and
// the speed in km/h, each number with six significant digits and no sign.
QString positionBlock(const QString& name, char longitudeLetter, double longitude,
                      char latitudeLetter, double latitude, double speed);

}  // namespace mapballoon

// The floating video box as one map view sees it: the box every view shares (it outlives them),
// and whether this view's balloon opened it, so that this view carries it along and closes it.
// Another view's balloon claiming the box takes it from this one. GUI thread only.
class MapBalloonBox {
public:
    explicit MapBalloonBox(CMapDisplayBox* box);
    ~MapBalloonBox();

    CMapDisplayBox* box() const;
    // This view's balloon left the box open (the box may be gone since).
    bool isOpen() const { return m_open; }
    // This view carries the box: its balloon opened it and the box is there.
    bool carries() const;
    void opened() { m_open = true; }
    // The box was closed (by the operator, or hidden by the view).
    void closed() { m_open = false; }
    // The box was claimed by `opener`: true when that is another view, which carries it now.
    bool claimedBy(const QObject* opener, const QObject* self);

private:
    QPointer<CMapDisplayBox> m_box;
    bool m_open = false;
};
