#pragma once
// MapFenceDrawings: what the map view knows of its geofences on the page: the outline and route
// requests the page has not answered, and the fences it has drawn with their text.

#include <QList>
#include <QMap>
#include <QString>

struct FenceInfo;

// The map view's fence state, without the page or a widget. The view (CMapView) asks the page
// for an outline or a route and records the request here; only the answer to a request still
// open is taken, and a new document drops them all. Each fence drawn is recorded with its type
// and text, so that a redraw of the fence cache draws only what changed and removes what the
// cache no longer holds. GUI thread only.
class MapFenceDrawings {
public:
    // The fence kinds of the fence record.
    static constexpr int kRegion = 0;
    static constexpr int kRoute = 1;

    // A request to the page that is still unanswered.
    struct Request {
        int fenceId = 0;
        QString name;
        int type = kRegion;
    };
    // A fence on the page, with its outline or route text.
    struct Drawn {
        int type = kRegion;
        QString text;
    };

    // ---- Requests ----
    void ask(int fenceId, const QString& name, int type) {
        m_requests.append({fenceId, name, type});
    }
    // Takes the oldest open request of that type and name (and id, for a region: the page's
    // route answer carries no id of its own); false when none.
    bool take(int type, int fenceId, const QString& name, Request* request);
    // A new document: no answer to an earlier request will come.
    void dropRequests() { m_requests.clear(); }
    int openRequests() const { return m_requests.size(); }

    // ---- Drawn fences ----
    const QMap<int, Drawn>& drawn() const { return m_drawn; }
    bool isDrawn(int fenceId) const { return m_drawn.contains(fenceId); }
    // Whether the page shows the fence so already (nothing to draw again).
    bool shows(int fenceId, int type, const QString& text) const;
    void recordDrawn(int fenceId, int type, const QString& text) {
        m_drawn[fenceId] = {type, text};
    }
    void recordRemoved(int fenceId) { m_drawn.remove(fenceId); }
    // The fences to take off the page, by id with the name the removal names (in ascending id
    // order): the drawn ones the cache no longer holds; or, with `every`, all drawn and all
    // cached ones (the cached ones by their names).
    QMap<int, QString> toRemove(bool every, const QList<FenceInfo>& cached) const;
    // The type a fence of the cache is drawn as: a region, or else a route.
    static int drawnType(const FenceInfo& fence);

private:
    QList<Request> m_requests;
    QMap<int, Drawn> m_drawn;
};
