#pragma once
// AlarmVideoQueue: the alarm video pop-up's rules without its widgets: the alarms waiting their
// turn, the stay clock of the windows that show one, and the gate of the link to the CMS.

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// What the pop-up (CAlarmLinkVideoDlg) decides before it touches a window: which alarm shows
// next, which windows of it and for how long, when a stay is over, and what goes back in line
// when the link to the CMS drops. Windows are the indexes of the pop-up's wall. The pop-up
// drives it and carries its answers out on the wall. GUI thread only, like the pop-up.
class AlarmVideoQueue {
public:
    // Seconds on a clock that never steps back: the stay times are measured on it.
    using StayClock = std::function<qint64()>;

    // One waiting alarm: its linkage key and type. An alarm that was on screen when the link to
    // the CMS dropped waits with the stay each of its windows had left (window index to
    // seconds), and shows only those windows again; otherwise `stays` is empty.
    struct WaitingAlarm {
        QString key;
        int type = 0;
        QMap<int, int> stays;
        bool sameAlarm(const WaitingAlarm& other) const {
            return key == other.key && type == other.type;
        }
        // `later`, waiting right behind this one, shows nothing this one would not: both are
        // whole showings of one alarm. The rest of an interrupted showing takes no repeat with
        // it: a repeat shows every window for its whole stay.
        bool takesRepeat(const WaitingAlarm& later) const {
            return sameAlarm(later) && stays.isEmpty() && later.stays.isEmpty();
        }
        // Whether the showing opens the window: a whole showing every window of its rule, the
        // rest of an interrupted one only those with stay left.
        bool showsWindow(int window) const { return stays.isEmpty() || stays.value(window) > 0; }
        // The window's stay: the rule's own, or what the interrupted showing had left.
        int stayOf(int window, int ruleStay) const {
            return stays.isEmpty() ? ruleStay : stays.value(window);
        }
    };

    // What a window shows of which alarm since when, for how long.
    struct ShownWindow {
        QString key;
        int type = 0;
        qint64 start = 0;
        int stay = 0;
    };

    // How a report of the link to the CMS changed the gate.
    enum class LinkChange { None, Up, Lost };

    // The stay clock: the system's monotonic clock (counted from 1, so that a start never reads
    // as unset) unless one is injected; an empty one restores it.
    void setClock(StayClock clock) { m_clock = std::move(clock); }
    qint64 now() const;

    // ---- The waiting list ----
    const QList<WaitingAlarm>& waiting() const { return m_waiting; }
    // An alarm to show: true when it shows at once (`replace` with the link up: nothing is
    // queued); otherwise it waits, first in line with `replace` (no camera can open while the
    // link is down), last without.
    bool push(const QString& key, int type, bool replace, bool linkUp);
    // The first waiting alarm, taken with the repeats right behind it; none while the link is
    // down (its cameras could not open) or nothing waits.
    std::optional<WaitingAlarm> takeNext(bool linkUp);

    // ---- The stay clock ----
    const QMap<int, ShownWindow>& shown() const { return m_shown; }
    // The window shows the alarm from now (or from `start`, the second its window's record
    // holds) for `stay` seconds, replacing what it showed.
    void startStay(int window, const WaitingAlarm& alarm, int stay) {
        startStay(window, alarm, stay, now());
    }
    void startStay(int window, const WaitingAlarm& alarm, int stay, qint64 start);
    // A stay started at `start` is over at `now`: more than `stay` seconds have passed.
    static bool stayOver(qint64 now, qint64 start, int stay) { return now - start > stay; }
    // Forgets the windows that no longer show their alarm from the start it knows (closed,
    // replaced): `stillShows(window, start)` says whether one does.
    void forgetEnded(const std::function<bool(int window, qint64 start)>& stillShows);
    // The operator closed the pop-up: nothing shown comes back.
    void clearShown() { m_shown.clear(); }

    // ---- The gate of the link to the CMS ----
    bool linkUp() const { return m_linkUp; }
    // The link as it is when the pop-up starts (no change is reported for it).
    void setLinkUp(bool up) { m_linkUp = up; }
    // The link's state as reported. A repeated report changes nothing (a refused re-login
    // reports the loss again). A loss puts the alarms on screen back at the head of the waiting
    // list, in the order they were shown, each with the stays its windows had left (a window
    // with none left is dropped), and forgets what was shown; `putBack` counts the alarms.
    LinkChange reportLink(bool up, int* putBack = nullptr);

private:
    QList<WaitingAlarm> m_waiting;
    QMap<int, ShownWindow> m_shown;  // by window index
    StayClock m_clock;
    bool m_linkUp = true;
};
