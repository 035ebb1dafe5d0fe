// The decoder output box's split commands with their show modes, and its assignments.

#include "client/tour/DecoderBoxQueues.h"

#include <algorithm>

bool DecoderSplitQueue::push(Command command) {
    m_waiting.push_back(std::move(command));
    return !m_running;
}

void DecoderSplitQueue::started() {
    if (!m_waiting.empty()) {
        m_waiting.pop_front();
        m_running = true;
    }
}

void DecoderSplitQueue::finished(const Command& command, int result) {
    m_running = false;
    if (command.use != Use::ShowMode) {
        return;
    }
    if (result >= 0) {
        m_takenModes[command.window] = command.mode;
    }
    if (!showModeWaits(command.window)) {
        m_askedModes.remove(command.window);
    }
}

bool DecoderSplitQueue::showModeChanged(HWND window, int mode, bool sync, bool decoderHasWindow) {
    // Compared with the mode asked last while one waits, else with the one the decoder took.
    const int last = m_askedModes.value(window, m_takenModes.value(window, 0));
    if (!sync || mode == last) {
        if (!m_askedModes.contains(window)) {
            m_takenModes[window] = mode;
        }
        return false;
    }
    if (!decoderHasWindow) {
        return false;  // the decoder has no such window: the mode is not recorded
    }
    m_askedModes[window] = mode;  // recorded once the decoder has taken it (finished)
    return true;
}

bool DecoderSplitQueue::showModeWaits(HWND window) const {
    return std::any_of(m_waiting.begin(), m_waiting.end(), [window](const Command& c) {
        return c.use == Use::ShowMode && c.window == window;
    });
}

QString DecoderAssignments::kindOf(const QString& decoderId, int index) {
    return QStringLiteral("decoder output %1/%2").arg(decoderId).arg(index);
}

bool DecoderAssignments::waits(const DecoderAssignment& assignment) {
    const QString kind = kindOf(assignment.decoderId, assignment.index);
    if (!m_running.contains(kind)) {
        return false;
    }
    m_waiting.insert(kind, assignment);
    return true;
}

void DecoderAssignments::started(const DecoderAssignment& assignment) {
    m_running.insert(kindOf(assignment.decoderId, assignment.index));
}

std::optional<DecoderAssignment> DecoderAssignments::finished(const DecoderAssignment& assignment) {
    const QString kind = kindOf(assignment.decoderId, assignment.index);
    m_running.remove(kind);
    if (!m_waiting.contains(kind)) {
        return std::nullopt;
    }
    return m_waiting.take(kind);
}
