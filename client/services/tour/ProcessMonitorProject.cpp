// The tour runner's passes on the GUI thread: window rotation, the first pass's closing and the
// closing of the tour's windows at stop.

#include "client/services/tour/ProcessMonitorProject.h"

#include <QDateTime>
#include <QList>

#include <algorithm>
#include <cstring>

#include "common/xml/MonitorScheme.h"

namespace {

// The entry's id field as bytes (it may lack a terminator).
QByteArray entryId(const MonitorChannel& channel) {
    const void* end = std::memchr(channel.id, '\0', sizeof channel.id);
    const int length = end ? static_cast<int>(static_cast<const char*>(end) - channel.id)
                           : static_cast<int>(sizeof channel.id);
    return QByteArray(channel.id, length);
}

// How long the entry stays in its window.
uint32_t stayOf(const MonitorChannel& channel) {
    return channel.timeSpan < 0 ? CProcessMonitorProject::kShortestStaySeconds
                                : static_cast<uint32_t>(channel.timeSpan);
}

static_assert(CProcessMonitorProject::kTableSize >= MonitorTask::kMaxWindows,
              "the runner's tables hold every window a task may use");

}  // namespace

CProcessMonitorProject::CProcessMonitorProject(IMonitorProjectHandler* handler)
    : m_handler(handler) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The first pass runs at once; the later ones follow the interval.
        if (m_timer.interval() != m_passIntervalMs) {
            m_timer.setInterval(m_passIntervalMs);
        }
        pollOnce();
    });
}

CProcessMonitorProject::~CProcessMonitorProject() = default;

void CProcessMonitorProject::setClock(Clock clock) {
    m_clock = std::move(clock);
}

void CProcessMonitorProject::setPassInterval(int intervalMs) {
    m_passIntervalMs = std::max(intervalMs, 1);
    if (m_timer.isActive() && m_timer.interval() != 0) {
        m_timer.setInterval(m_passIntervalMs);
    }
}

uint32_t CProcessMonitorProject::now() const {
    if (m_clock) {
        return m_clock();
    }
    return static_cast<uint32_t>(QDateTime::currentSecsSinceEpoch());
}

void CProcessMonitorProject::setTask(const MonitorTask* task, bool closeFirst) {
    if (!task) {
        return;
    }
    ++m_generation;
    // The current-channel table points into the copy that is replaced now.
    resetTables();
    if (m_task) {
        m_task->CopyFrom(task);
    } else {
        m_task.reset(task->Clone());
    }
    m_closeFirst = closeFirst;
    m_changed = true;
}

bool CProcessMonitorProject::startProject() {
    if (!m_timer.isActive()) {
        m_timer.start(0);
    }
    return true;
}

bool CProcessMonitorProject::stopProject() {
    m_timer.stop();
    const unsigned generation = ++m_generation;
    if (m_task) {
        closeTaskWindows();
        // Closing may run a nested event loop in which another tour was started (or this one
        // stopped): that one is not the stop's to free.
        if (generation != m_generation) {
            return true;
        }
        resetTables();
        m_task.reset();
    }
    return true;
}

void CProcessMonitorProject::pollOnce() {
    if (m_task) {
        rotateWindows();
    }
}

void CProcessMonitorProject::resetTables() {
    std::fill(std::begin(m_lastSwitch), std::end(m_lastSwitch), 0u);
    std::fill(std::begin(m_current), std::end(m_current), nullptr);
}

void CProcessMonitorProject::rotateWindows() {
    if (!m_task) {
        return;
    }
    const unsigned generation = m_generation;
    if (m_changed) {
        m_changed = false;
        resetTables();
        if (m_closeFirst) {
            m_handler->closeWindows(m_task->GetUsedWindowCount());
            if (generation != m_generation) {
                return;
            }
        }
    }
    const uint32_t passTime = now();
    const int count = m_task->GetUsedWindowCount();
    for (int i = 0; i < count; ++i) {
        if (!rotateWindow(i, passTime) || generation != m_generation) {
            return;
        }
    }
}

bool CProcessMonitorProject::rotateWindow(int index, uint32_t passTime) {
    const unsigned generation = m_generation;
    const uint32_t elapsed = passTime - m_lastSwitch[index];
    const QByteArray shown = m_handler->getWindowChannel(index);
    if (generation != m_generation) {
        return false;
    }
    MonitorChannel* current = m_current[index];
    const uint32_t due = !current          ? 0u
                         : shown.isEmpty() ? kMissingVideoRetrySeconds
                                           : stayOf(*current);
    if (elapsed < due) {
        return true;
    }
    MonitorWindow* window = m_task->GetWindow(index);
    if (!window) {
        return true;
    }
    const QByteArray currentText = current ? entryId(*current) : QByteArray();
    MonitorChannel* next = window->GetNextTourChannel(currentText.constData());
    if (!next) {
        return true;
    }
    if (next != current) {
        m_handler->openChannel(*next, index);
        if (generation != m_generation) {
            return false;
        }
        m_current[index] = next;
        m_lastSwitch[index] = passTime;
        return true;
    }
    // The rotation came round to the entry the window holds: reopen it only when the window
    // lost its video.
    const QByteArray confirmed = entryId(*next) + ':' + QByteArray::number(next->no);
    if (shown.isEmpty()) {
        m_handler->openChannel(*next, index);
        if (generation != m_generation) {
            return false;
        }
        m_lastSwitch[index] = passTime;
    } else if (shown == confirmed) {
        m_lastSwitch[index] = passTime;
    }
    return true;
}

void CProcessMonitorProject::closeTaskWindows() {
    if (!m_task) {
        return;
    }
    const unsigned generation = m_generation;
    for (int i = 0; i < m_task->GetUsedWindowCount(); ++i) {
        if (m_handler->isWindowOccupied(i)) {
            continue;
        }
        if (generation != m_generation) {
            return;
        }
        MonitorWindow* window = m_task->GetWindow(i);
        if (!window) {
            continue;
        }
        // The ids first: a handler call may run a nested event loop.
        QList<QByteArray> ids;
        for (MonitorChannel* c = window->GetFirstChannel(); c; c = window->GetNextChannel()) {
            ids << entryId(*c);
        }
        for (const QByteArray& id : ids) {
            m_handler->closeChannel(id, i);
        }
        if (generation != m_generation) {
            return;
        }
    }
}
