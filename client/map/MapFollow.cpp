// The map view's following of a vehicle.

#include "client/map/MapFollow.h"

// Tracks two markers separately: the followed one decides what the text strip shows, the centred
// one supplies the target point. Choosing a device with a marker sets both, while a negative
// marker resets only the followed one, so the centred marker and its target stay as they were.
MapFollow::Choice MapFollow::centreOn(int marker) {
    if (marker < 0) {
        m_followedMarker = -1;
        return Choice::NoMarker;
    }
    m_followedMarker = marker;
    if (marker == m_centredMarker) {
        return Choice::AlreadyCentred;
    }
    m_centredMarker = marker;
    m_pageFollows = true;
    return Choice::Centre;
}

bool MapFollow::positionDrawn(int marker, bool chosen, bool playback, const CoordinatePair& point) {
    // The vehicle chosen before it had a position is followed from its first one on.
    if (!playback && m_followedMarker < 0 && marker >= 0 && chosen) {
        m_followedMarker = marker;
    }
    if (marker == m_centredMarker || playback) {
        setTarget(point);
    }
    return marker == m_followedMarker || playback;
}

bool MapFollow::markerGone(int marker) {
    if (marker != m_followedMarker) {
        return false;
    }
    m_followedMarker = -1;
    return true;
}

void MapFollow::setTarget(const CoordinatePair& point) {
    m_target = point;
    m_targetKnown = true;
}

bool MapFollow::addressGiven(int marker, const QString& address) {
    // An empty address does not clear the flag once it is set, and it does not affect the result,
    // which depends on the marker alone.
    if (!address.isEmpty()) {
        m_addressSource = true;
    }
    return marker == m_followedMarker || marker == -1;
}
