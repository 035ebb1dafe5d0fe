#pragma once
// HeldDecodes: every picture decode of the process held on its queue thread until released.

#include <QThread>

#include <condition_variable>
#include <mutex>

#include "client/foundation/PictureDecoder.h"

namespace sendral::test {

// While it lives, each picture decode stops on its queue thread before it reads the file, until
// release() (or the end of this). Make it before the decodes are asked for, on the GUI thread;
// its end lets every held decode go and waits until none is in the hold any more.
class HeldDecodes {
public:
    HeldDecodes() {
        PictureBeforeDecodeHook() = [this](const QString&) {
            std::unique_lock<std::mutex> lock(m_lock);
            ++m_arrived;
            ++m_inside;
            m_decodedOn = QThread::currentThread();
            m_changed.wait(lock, [this] { return m_released; });
            --m_inside;
            m_changed.notify_all();
        };
    }
    ~HeldDecodes() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_inside == 0; });
        lock.unlock();
        PictureBeforeDecodeHook() = nullptr;
    }
    HeldDecodes(const HeldDecodes&) = delete;
    HeldDecodes& operator=(const HeldDecodes&) = delete;

    // How many decodes have come to the hold.
    int arrived() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_arrived;
    }
    // The thread the last of them runs on.
    QThread* decodedOn() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_decodedOn;
    }
    // Lets the held decodes, and those to come, go on.
    void release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_lock;  // guards everything below
    std::condition_variable m_changed;
    int m_arrived = 0;
    int m_inside = 0;
    bool m_released = false;
    QThread* m_decodedOn = nullptr;
};

}  // namespace sendral::test
