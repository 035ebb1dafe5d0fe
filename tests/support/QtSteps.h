#pragma once
// A script of steps for a Qt test, run from a timer so that it goes on inside whatever event
// loop runs: a drag's own loop (QDrag::exec) or a modal dialog's. Each step waits until it is
// ready (within the shared limit), then acts; the test waits for the script with finish().

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/QtWaitUntil.h"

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

    // Runs the event loop until the script is done: true when every step ran. Each step has the
    // shared limit to become ready, so this wait goes on while steps keep coming (its own limit
    // is well above a step's): a script that stops names its step in stuck(), never in an outer
    // wait that ran out first.
    bool finish() {
        size_t reached = m_next;
        for (int quiet = 0; !done() && quiet < 2;) {
            QtWaitUntil([this, reached] { return done() || m_next != reached; });
            quiet = m_next == reached ? quiet + 1 : 0;
            reached = m_next;
        }
        if (!done()) {
            m_stuck = std::string(m_steps[m_next].what) + " (the script's timer stopped)";
        }
        return m_next >= m_steps.size() && m_stuck.empty();
    }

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
