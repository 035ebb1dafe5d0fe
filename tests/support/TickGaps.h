#pragma once
// TickGaps: how long the GUI thread was kept from its event loop, read off a 20-ms timer.

#include <QObject>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace sendral::test {

// The longest time between two ticks of a 20-ms timer on the GUI thread while it lives: how
// long the thread was kept from its event loop. Create and read it on the GUI thread.
//
// A loaded machine keeps the thread from running now and then: the time the kernel kept it
// ready but waiting for a core (its run delay in /proc's schedstat), or that a witness thread
// waking every 5 ms also waited through, is not the GUI thread's doing and is not counted. A GUI
// thread held by a call (asleep, waiting for an answer) is counted whole.
class TickGaps {
public:
    TickGaps() : m_witness([this] { witness(); }) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_last = Clock::now();
        m_runDelayNs = runDelayNs();
        m_timer.start();
    }
    ~TickGaps() {
        m_stop.store(true);
        m_witness.join();
    }
    TickGaps(const TickGaps&) = delete;
    TickGaps& operator=(const TickGaps&) = delete;

    // Runs the test's own step (a look at the page, a tab switched): its time is no gap.
    template <class Step>
    auto excluded(Step step) {
        const auto before = Clock::now();
        struct Shift {
            TickGaps* gaps;
            Clock::time_point before;
            ~Shift() {
                gaps->m_last += Clock::now() - before;
                gaps->m_witnessPauseNs.store(0);
                gaps->m_runDelayNs = gaps->runDelayNs();
            }
        } shift{this, before};
        return step();
    }
    long longestMs() const {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(m_longest).count());
    }

private:
    using Clock = std::chrono::steady_clock;

    void tick() {
        const auto now = Clock::now();
        const long long runDelay = runDelayNs();
        const long long waited = std::max(m_witnessPauseNs.exchange(0), runDelay - m_runDelayNs);
        m_runDelayNs = runDelay;
        const auto pause = std::chrono::nanoseconds(waited);
        const auto gap = now - m_last;
        const auto own = gap > pause ? gap - pause : Clock::duration{};
        m_longest = std::max(m_longest, std::chrono::duration_cast<Clock::duration>(own));
        m_last = now;
    }
    // How long this thread has waited for a core while ready to run, in ns (0 where the kernel
    // does not tell).
    long long runDelayNs() const {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", m_tid);
        long long onCpu = 0;
        long long delay = 0;
        if (FILE* f = std::fopen(path, "r")) {
            if (std::fscanf(f, "%lld %lld", &onCpu, &delay) != 2) {
                delay = 0;
            }
            std::fclose(f);
        }
        return delay;
    }
    // The longest time past its 5 ms the witness overslept since the GUI thread's last tick.
    void witness() {
        constexpr auto kStep = std::chrono::milliseconds(5);
        auto last = Clock::now();
        while (!m_stop.load()) {
            std::this_thread::sleep_for(kStep);
            const auto now = Clock::now();
            const auto over = now - last - kStep;
            const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(over).count();
            long long seen = m_witnessPauseNs.load();
            while (ns > seen && !m_witnessPauseNs.compare_exchange_weak(seen, ns)) {
            }
            last = now;
        }
    }

    const long m_tid = static_cast<long>(::syscall(SYS_gettid));  // the GUI thread's
    QTimer m_timer;
    Clock::time_point m_last;
    long long m_runDelayNs = 0;
    Clock::duration m_longest{};
    std::atomic<long long> m_witnessPauseNs{0};
    std::atomic<bool> m_stop{false};
    std::thread m_witness;
};

}  // namespace sendral::test
