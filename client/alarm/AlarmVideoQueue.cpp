// The alarm video pop-up's waiting list, stay clock and link gate.

#include "client/alarm/AlarmVideoQueue.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace {

// Seconds on the system's monotonic clock, counted from 1 so that a start never reads as unset.
qint64 monotonicSeconds() {
    using namespace std::chrono;
    static const steady_clock::time_point origin = steady_clock::now();
    return duration_cast<seconds>(steady_clock::now() - origin).count() + 1;
}

}  // namespace

qint64 AlarmVideoQueue::now() const {
    return m_clock ? m_clock() : monotonicSeconds();
}

bool AlarmVideoQueue::push(const QString& key, int type, bool replace, bool linkUp) {
    if (replace && linkUp) {
        return true;
    }
    if (replace) {
        m_waiting.prepend({key, type, {}});
    } else {
        m_waiting.append({key, type, {}});
    }
    return false;
}

// Repeats of one alarm right behind the one taken collapse into one showing; the rest of a
// showing the link's loss interrupted takes none with it.
std::optional<AlarmVideoQueue::WaitingAlarm> AlarmVideoQueue::takeNext(bool linkUp) {
    if (m_waiting.isEmpty() || !linkUp) {
        return std::nullopt;
    }
    const WaitingAlarm next = m_waiting.takeFirst();
    while (!m_waiting.isEmpty() && next.takesRepeat(m_waiting.first())) {
        m_waiting.removeFirst();
    }
    return next;
}

void AlarmVideoQueue::startStay(int window, const WaitingAlarm& alarm, int stay, qint64 start) {
    m_shown.insert(window, {alarm.key, alarm.type, start, stay});
}

void AlarmVideoQueue::forgetEnded(const std::function<bool(int, qint64)>& stillShows) {
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        it = stillShows(it.key(), it->start) ? std::next(it) : m_shown.erase(it);
    }
}

AlarmVideoQueue::LinkChange AlarmVideoQueue::reportLink(bool up, int* putBack) {
    if (putBack) {
        *putBack = 0;
    }
    if (up == m_linkUp) {
        return LinkChange::None;
    }
    m_linkUp = up;
    if (up) {
        return LinkChange::Up;
    }
    // The loss closed every alarm video: the alarms on screen wait again, first in line, each
    // with the stays its windows had left, in the order they were shown.
    const qint64 at = now();
    QList<WaitingAlarm> back;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        const int left = int(it->stay - (at - it->start));
        if (left <= 0) {
            continue;
        }
        const WaitingAlarm alarm{it->key, it->type, {}};
        const auto same = std::find_if(back.begin(), back.end(), [&](const WaitingAlarm& kept) {
            return kept.sameAlarm(alarm);
        });
        const int index = same == back.end() ? back.size() : int(std::distance(back.begin(), same));
        if (same == back.end()) {
            back << alarm;
        }
        back[index].stays.insert(it.key(), left);
    }
    m_shown.clear();
    for (auto it = back.crbegin(); it != back.crend(); ++it) {
        m_waiting.prepend(*it);
    }
    if (putBack) {
        *putBack = back.size();
    }
    return LinkChange::Lost;
}
