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
//
// longestAsleepMs() counts, of each gap, only the time the thread neither ran nor waited for a
// core: what a wait for the network (or for a lock held across it) costs. The thread's own
// drawing and parsing, however long a loaded machine makes them, are not in it.
//
// Both read the gap still open when they are asked: a hold at the end of a test counts too.
class TickGaps {
public:
    TickGaps() : m_witness([this] { witness(); }) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_last = Clock::now();
        m_counters = counters();
        m_timer.start();
    }
    ~TickGaps() {
        m_stop.store(true);
        m_witness.join();
    }
    TickGaps(const TickGaps&) = delete;
    TickGaps& operator=(const TickGaps&) = delete;

    // Runs the test's own step (a look at the page, a tab switched): its time is no gap. Ticks
    // that come while it runs (in an event loop of its own) are not counted either: the gap the
    // step falls in is measured from the tick before it, less the step.
    template <class Step>
    auto excluded(Step step) {
        if (m_inStep) {
            return step();
        }
        struct Shift {
            TickGaps* gaps;
            Clock::time_point before = Clock::now();
            Counters at = gaps->counters();
            ~Shift() {
                const Counters after = gaps->counters();
                gaps->m_last += Clock::now() - before;
                gaps->m_counters.onCpuNs += after.onCpuNs - at.onCpuNs;
                gaps->m_counters.runDelayNs += after.runDelayNs - at.runDelayNs;
                gaps->m_witnessPauseNs.store(0);
                gaps->m_inStep = false;
            }
        } shift{this};
        m_inStep = true;
        return step();
    }
    long longestMs() const { return toMs(std::max(m_longest, openGap().own)); }
    long longestAsleepMs() const { return toMs(std::max(m_longestAsleep, openGap().asleep)); }

private:
    using Clock = std::chrono::steady_clock;
    // The thread's time on a core and its time ready but waiting for one, in ns (both 0 where
    // the kernel does not tell).
    struct Counters {
        long long onCpuNs = 0;
        long long runDelayNs = 0;
    };
    // Of one gap: the part the thread was held (less its waits for a core) and the part it was
    // asleep (less its run too).
    struct Gap {
        Clock::duration own{};
        Clock::duration asleep{};
    };

    static long toMs(Clock::duration d) {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    }
    static Clock::duration less(Clock::duration gap, long long ns) {
        const auto part = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
        return gap > part ? gap - part : Clock::duration{};
    }
    Gap gapUntil(Clock::time_point now, const Counters& at, long long witnessed) const {
        const long long ran = at.onCpuNs - m_counters.onCpuNs;
        const long long waited = std::max(witnessed, at.runDelayNs - m_counters.runDelayNs);
        const auto gap = now - m_last;
        return Gap{less(gap, waited), less(gap, ran + waited)};
    }
    Gap openGap() const {
        if (m_inStep) {
            return Gap{};
        }
        return gapUntil(Clock::now(), counters(), m_witnessPauseNs.load());
    }
    void tick() {
        if (m_inStep) {
            return;
        }
        const auto now = Clock::now();
        const Counters at = counters();
        const Gap gap = gapUntil(now, at, m_witnessPauseNs.exchange(0));
        m_counters = at;
        m_longest = std::max(m_longest, gap.own);
        m_longestAsleep = std::max(m_longestAsleep, gap.asleep);
        m_last = now;
    }
    Counters counters() const {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", m_tid);
        Counters c;
        if (FILE* f = std::fopen(path, "r")) {
            if (std::fscanf(f, "%lld %lld", &c.onCpuNs, &c.runDelayNs) != 2) {
                c = Counters{};
            }
            std::fclose(f);
        }
        return c;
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
    Counters m_counters;
    bool m_inStep = false;
    Clock::duration m_longest{};
    Clock::duration m_longestAsleep{};
    std::atomic<long long> m_witnessPauseNs{0};
    std::atomic<bool> m_stop{false};
    std::thread m_witness;
};

}  // namespace sendral::test
