// The map view's fence requests and drawn fences.

#include "client/map/MapFenceDrawings.h"

#include "client/controller/gps/GpsTracks.h"

// Keeps unanswered requests in the order they were asked and drawn fences by id. An answer is
// matched against the requests, leaving *request untouched when none fits, and a redraw is
// compared with the drawn fences. Nothing here calls the page, so the caller must record what it
// draws and removes.
bool MapFenceDrawings::take(int type, int fenceId, const QString& name, Request* request) {
    for (int i = 0; i < m_requests.size(); ++i) {
        const Request& open = m_requests.at(i);
        if (open.type == type && open.name == name && (type == kRoute || open.fenceId == fenceId)) {
            *request = m_requests.takeAt(i);
            return true;
        }
    }
    return false;
}

bool MapFenceDrawings::shows(int fenceId, int type, const QString& text) const {
    const auto drawn = m_drawn.constFind(fenceId);
    return drawn != m_drawn.constEnd() && drawn->type == type && drawn->text == text;
}

QMap<int, QString> MapFenceDrawings::toRemove(bool every, const QList<FenceInfo>& cached) const {
    QMap<int, QString> gone;
    for (auto it = m_drawn.constBegin(); it != m_drawn.constEnd(); ++it) {
        gone.insert(it.key(), QString());
    }
    // With fences 1 and 2 drawn and 2 and 3 cached, the result is 1 alone, or 1, 2 and 3 with
    // every set; 1 has an empty name either way.
    for (const FenceInfo& fence : cached) {
        const int id = static_cast<int>(fence.id);
        if (every) {
            gone.insert(id, fence.name);
        } else {
            gone.remove(id);
        }
    }
    return gone;
}

int MapFenceDrawings::drawnType(const FenceInfo& fence) {
    return fence.type == kRegion ? kRegion : kRoute;
}
