#pragma once
// A script of steps for a Qt test, run from a timer so that it goes on inside whatever event
// loop runs: a drag's own loop (QDrag::exec) or a modal dialog's. Each step waits until it is
// ready (within the shared limit), then acts; the test waits for done() with QtWaitUntil.

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/WaitUntil.h"

namespace sendral::test {

class QtSteps {
public:
    struct Step {
        const char* what;
        std::function<bool()> ready;  // empty: ready at once
        std::function<void()> act;
    };

    explicit QtSteps(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_since.start();
        m_timer.start();
    }

    // Every step ran, or one never became ready within the shared limit.
    bool done() const { return m_next >= m_steps.size() || !m_stuck.empty(); }
    // The step that never became ready; empty when none.
    const std::string& stuck() const { return m_stuck; }

private:
    void tick() {
        if (done()) {
            m_timer.stop();
            return;
        }
        const Step& step = m_steps[m_next];
        if (step.ready && !step.ready()) {
            if (m_since.elapsed() > WaitLimit().count()) {
                m_stuck = step.what;
            }
            return;
        }
        ++m_next;
        m_since.restart();
        step.act();
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    std::string m_stuck;
    QElapsedTimer m_since;
    QTimer m_timer;
};

}  // namespace sendral::test
