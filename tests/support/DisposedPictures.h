#pragma once
// DisposedPictures: the pictures whose pixels were freed on the disposal thread while it lives.

#include <QSize>
#include <QThread>

#include <mutex>
#include <vector>

#include "client/foundation/PictureDisposal.h"

namespace sendral::test {

// Notes the size of each picture freed on the disposal thread (the pixels' last reference, on a
// thread that is not the one that made this) from its making to its end. One at a time.
class DisposedPictures {
public:
    DisposedPictures() : m_gui(QThread::currentThread()) {
        picturefile::setDisposalHook([this](const QImage& image) {
            std::lock_guard<std::mutex> lock(m_lock);
            if (QThread::currentThread() != m_gui && image.isDetached()) {
                m_freed.push_back(image.size());
            }
        });
    }
    ~DisposedPictures() { picturefile::setDisposalHook(nullptr); }
    DisposedPictures(const DisposedPictures&) = delete;
    DisposedPictures& operator=(const DisposedPictures&) = delete;

    // How many pictures of size were freed off this thread.
    int count(QSize size) const {
        std::lock_guard<std::mutex> lock(m_lock);
        int n = 0;
        for (const QSize& freed : m_freed) {
            n += freed == size ? 1 : 0;
        }
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_freed.clear();
    }

private:
    QThread* const m_gui;
    mutable std::mutex m_lock;  // guards m_freed
    std::vector<QSize> m_freed;
};

}  // namespace sendral::test
