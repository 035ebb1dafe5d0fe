// The batched hand-over of the render frames' pictures to the GUI thread.

#include "client/wall/PictureHandOver.h"

#include <algorithm>

#include "client/wall/RenderFrame.h"

namespace {

CPictureHandOver* g_handOver = nullptr;  // GUI thread
int g_users = 0;                         // GUI thread

}  // namespace

CPictureHandOver* CPictureHandOver::acquire() {
    if (g_users++ == 0) {
        g_handOver = new CPictureHandOver;
    }
    return g_handOver;
}

void CPictureHandOver::release() {
    if (--g_users == 0) {
        delete g_handOver;
        g_handOver = nullptr;
    }
}

CPictureHandOver::CPictureHandOver() {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CPictureHandOver::takeAll);
}

void CPictureHandOver::queue(CRenderFrame* frame) {
    QMutexLocker lock(&m_lock);
    if (std::find(m_queued.begin(), m_queued.end(), frame) == m_queued.end()) {
        m_queued.push_back(frame);
    }
    if (m_running) {
        return;
    }
    m_running = true;
    // A queued call to a deleted hand-over is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_timer.start();
            takeAll();
        },
        Qt::QueuedConnection);
}

void CPictureHandOver::forget(CRenderFrame* frame) {
    QMutexLocker lock(&m_lock);
    m_queued.erase(std::remove(m_queued.begin(), m_queued.end(), frame), m_queued.end());
}

void CPictureHandOver::takeAll() {
    std::vector<CRenderFrame*> frames;
    {
        QMutexLocker lock(&m_lock);
        frames.swap(m_queued);
        if (frames.empty()) {
            m_timer.stop();
            m_running = false;
            return;
        }
    }
    // Frames are deleted on this thread only, and each one leaves the queue before it goes:
    // every frame taken above still exists here.
    CRenderFrame::showPending(frames);
}
