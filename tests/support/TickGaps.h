#pragma once
// TickGaps: how long the GUI thread was kept from its event loop, read off a 20-ms timer.

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace sendral::test {

// The longest time between two ticks of a 20-ms timer on the GUI thread while it lives: how
// long the thread was kept from its event loop. Create and read it on the GUI thread.
class TickGaps {
public:
    TickGaps() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_last = std::chrono::steady_clock::now();
        m_timer.start();
    }
    // Runs the test's own step (a look at the page, a tab switched): its time is no gap.
    template <class Step>
    auto excluded(Step step) {
        const auto before = std::chrono::steady_clock::now();
        struct Shift {
            TickGaps* gaps;
            std::chrono::steady_clock::time_point before;
            ~Shift() { gaps->m_last += std::chrono::steady_clock::now() - before; }
        } shift{this, before};
        return step();
    }
    long longestMs() const {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(m_longest).count());
    }

private:
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_last;
    std::chrono::steady_clock::duration m_longest{};
};

}  // namespace sendral::test
