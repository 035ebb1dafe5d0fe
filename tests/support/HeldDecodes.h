#pragma once
// HeldDecodes: every picture decode of the process held on its queue thread until released.

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "client/foundation/PictureDecoder.h"

namespace sendral::test {

// While it lives, each picture decode stops on its queue thread before it reads the file, until
// release() (or the end of this). Make it before the decodes are asked for, on the GUI thread;
// its end lets every held decode go and waits until none is in the hold any more. The hook owns
// the hold's state: a decode that took the hook just before the end still finds it, released.
class HeldDecodes {
public:
    HeldDecodes() : m_hold(std::make_shared<Hold>()) {
        SetPictureBeforeDecodeHook([hold = m_hold](const QString&) { hold->pass(); });
    }
    ~HeldDecodes() {
        SetPictureBeforeDecodeHook(nullptr);
        std::unique_lock<std::mutex> lock(m_hold->lock);
        m_hold->released = true;
        m_hold->changed.notify_all();
        m_hold->changed.wait(lock, [this] { return m_hold->inside == 0; });
    }
    HeldDecodes(const HeldDecodes&) = delete;
    HeldDecodes& operator=(const HeldDecodes&) = delete;

    // How many decodes have come to the hold.
    int arrived() const {
        std::lock_guard<std::mutex> lock(m_hold->lock);
        return m_hold->arrived;
    }
    // The thread the last of them runs on.
    QThread* decodedOn() const {
        std::lock_guard<std::mutex> lock(m_hold->lock);
        return m_hold->decodedOn;
    }
    // Lets the held decodes, and those to come, go on.
    void release() {
        std::lock_guard<std::mutex> lock(m_hold->lock);
        m_hold->released = true;
        m_hold->changed.notify_all();
    }

private:
    struct Hold {
        // One decode's stop: counted, then held until released.
        void pass() {
            std::unique_lock<std::mutex> held(lock);
            ++arrived;
            ++inside;
            decodedOn = QThread::currentThread();
            changed.wait(held, [this] { return released; });
            --inside;
            changed.notify_all();
        }
        std::mutex lock;  // guards everything below
        std::condition_variable changed;
        int arrived = 0;
        int inside = 0;
        bool released = false;
        QThread* decodedOn = nullptr;
    };
    const std::shared_ptr<Hold> m_hold;
};

}  // namespace sendral::test
