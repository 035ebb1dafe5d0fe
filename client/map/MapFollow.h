#pragma once
// MapFollow: which vehicle the map view follows: the one chosen, the marker the page centres on,
// the marker the text strip follows, the point a centring moves to, and whether addresses come.

#include <QString>

#include "client/services/map/CoordinateFixGrid.h"

// The map view's following, without the page or a widget. The view (CMapView) asks it what a
// choice or a drawn position means and carries that out on the page and the text strip. Markers
// are the page's (0, 1, 2 ... in the order devices first report; -1 none). GUI thread only.
class MapFollow {
public:
    // What choosing a device with a marker asks of the page.
    enum class Choice {
        NoMarker,        // the device has no marker: nothing is followed
        Centre,          // the page is told to follow the marker, and a centring starts
        AlreadyCentred,  // the page follows it already: the strip follows it again
    };

    // The device the operator chose last (followed from its first position on when it had
    // none); empty when none.
    QString chosenDevice() const { return m_chosenDevice; }
    void choose(const QString& deviceId) { m_chosenDevice = deviceId; }
    // The chosen device's marker (-1: none) on a page that is ready.
    Choice centreOn(int marker);
    // The page was told to centre on a point of its own: it follows no marker.
    void stopPageFollowing() { m_pageFollows = false; }

    // A position was drawn for the device's marker (`chosen`: it is the chosen device), at the
    // corrected point: true when the text strip follows it. The chosen device's first marker is
    // followed from now on; the centred marker's point (and in playback every point) becomes
    // where a centring moves to.
    bool positionDrawn(int marker, bool chosen, bool playback, const CoordinatePair& point);
    // The marker is gone: true when the strip followed it (it follows nothing now).
    bool markerGone(int marker);

    // The point a centring moves to, once a followed position is known.
    void setTarget(const CoordinatePair& point);
    bool targetKnown() const { return m_targetKnown; }
    CoordinatePair target() const { return m_target; }

    // The page keeps the followed vehicle in the middle: while the map takes no input, or with
    // centre-on set.
    void setCentreOn(bool on) { m_centreOn = on; }
    bool centresOnFollowed(bool acceptsInput) const { return !acceptsInput || m_centreOn; }

    // The page gave an address for the marker (-1: the played track's point): true when the
    // strip shows it. Once the page has given one address, a move asks for the next.
    bool addressGiven(int marker, const QString& address);
    bool addressesCome() const { return m_addressSource; }

    int centredMarker() const { return m_centredMarker; }
    int followedMarker() const { return m_followedMarker; }
    // The page was told to follow the centred marker (a new document is told again).
    bool pageFollows() const { return m_pageFollows; }

private:
    QString m_chosenDevice;
    int m_centredMarker = 0;
    int m_followedMarker = -1;
    bool m_pageFollows = false;
    CoordinatePair m_target;
    // No position to centre on is known yet: a centring leaves the view where it is.
    bool m_targetKnown = false;
    bool m_centreOn = false;
    bool m_addressSource = false;
};
