// The map view's playback track, sent to the page in chunks, and the whole picture drawn again
// on a new document.
#include <QVector>

#include <algorithm>
#include <chrono>
#include <utility>

#include "client/map/MapView.h"
#include "client/map/fix/CoordinateFix.h"

void CMapView::sendTrack(int maxPoints) {
    while (maxPoints > 0 && m_trackSent < m_track.size()) {
        const int count = std::min({maxPoints, kTrackChunk, int(m_track.size()) - m_trackSent});
        QVector<MapPathPoint> chunk;
        chunk.reserve(count);
        for (int i = m_trackSent; i < m_trackSent + count; ++i) {
            const CoordinatePair point = Correct(m_track.at(i).latitude, m_track.at(i).longitude);
            chunk.append({point.latitude, point.longitude});
        }
        m_trackSent += count;
        maxPoints -= count;
        target()->pushPathPoints(0, chunk);
    }
}

void CMapView::sendTrackSoon() {
    if (m_trackQueued || trackPointsPending() == 0) {
        return;
    }
    m_trackQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_trackQueued = false;
            const auto sliceEnd = m_trackClock() + std::chrono::milliseconds(kTrackSliceMs);
            do {
                sendTrack(kTrackChunk);
            } while (trackPointsPending() > 0 && m_trackClock() < sliceEnd);
            sendTrackSoon();
        },
        Qt::QueuedConnection);
}

void CMapView::redrawPage() {
    // The new document gets the whole track, from its first point, after the markers: what the
    // old one had not been sent yet must not go ahead of it (nor twice).
    m_trackSent = int(m_track.size());
    m_sentDirections.clear();
    m_sentPoints.clear();
    const MapScriptCalls calls(sink());
    QVector<QPair<int, QString>> byMarker;
    for (auto it = m_markers.cbegin(); it != m_markers.cend(); ++it) {
        byMarker.append({it.value(), it.key()});
    }
    std::sort(byMarker.begin(), byMarker.end());
    for (const auto& [marker, deviceId] : byMarker) {
        // The playback map shows where the recording was; the live map where the device is.
        const GpsPosition fix = m_playback ? m_drawnFixes.value(deviceId) : knownFix(deviceId);
        const CoordinatePair point = Correct(fix.latitude, fix.longitude);
        sink()->setMarker(point.latitude, point.longitude, marker, m_markerPaths.value(marker));
        m_sentPoints[marker] = point;
        if (!m_shown.value(deviceId)) {
            sink()->reSetMarker(marker);
        }
        sendDirection(deviceId, marker, fix.course);
    }
    if (m_follow.pageFollows()) {
        sink()->setCenterObj(m_follow.centredMarker());
    }
    const QMap<int, MapFenceDrawings::Drawn> fences = m_fences.drawn();  // drawing records again
    for (auto it = fences.cbegin(); it != fences.cend(); ++it) {
        if (it->type == MapFenceDrawings::kRegion) {
            drawOutline(it.key(), it->text);
        } else {
            drawRoute(it.key(), it->text);
        }
    }
    m_trackSent = 0;
    sendTrackSoon();
}

void CMapView::setGpsPath(QString, double latitude, double longitude) {
    m_track.append({latitude, longitude});
    sendTrackSoon();
}

void CMapView::cleanGpsPath(QString) {
    m_track.clear();
    m_trackSent = 0;
    sink()->resetPath(0);
}
