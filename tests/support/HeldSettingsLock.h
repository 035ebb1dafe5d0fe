#pragma once
// A settings file's save held back: the lock its writers take is held by a thread of the test.

#include <QLockFile>
#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include "tests/support/WaitUntil.h"

namespace sendral::test {

// Takes "<file>.lock", the lock the INI store takes before it writes the file, on a thread of
// its own and holds it until release(), until `until` holds (asked on that thread: it must be
// safe there), or the shared wait limit passes; a save of the file waits meanwhile. A GUI
// thread that saved the file itself would wait too, and the test sees it (the save it started
// has ended by the time its click returns).
class HeldSettingsLock {
public:
    explicit HeldSettingsLock(const QString& file, std::function<bool()> until = nullptr)
        : m_thread([this, name = file + QStringLiteral(".lock"), until = std::move(until)] {
              QLockFile lock(name);
              m_taken.set_value(lock.lock());
              WaitUntil([&] { return m_released.load() || (until && until()); });
              lock.unlock();
          }) {
        m_held = m_taken.get_future().get();
    }
    ~HeldSettingsLock() { release(); }
    HeldSettingsLock(const HeldSettingsLock&) = delete;
    HeldSettingsLock& operator=(const HeldSettingsLock&) = delete;

    // Whether the lock was taken.
    bool held() const { return m_held; }
    // Lets the lock go and returns once it is free.
    void release() {
        m_released = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    std::promise<bool> m_taken;
    std::atomic<bool> m_released{false};
    bool m_held = false;
    std::thread m_thread;
};

}  // namespace sendral::test
