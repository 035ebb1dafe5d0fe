#pragma once
// Takes the render frames' new pictures to the GUI thread in batches: the decoding threads queue
// the frames whose picture changed, and the GUI thread takes all of them at once, at most once
// every hand-over interval while pictures keep coming, so one wake-up and one repaint pass serve
// every window whose picture changed (instead of one of each per picture).

#include <QMutex>
#include <QObject>
#include <QTimer>

#include <vector>

class CRenderFrame;

class CPictureHandOver : public QObject {
public:
    // GUI thread. The hand-over of this thread's render frames, made with the first frame and
    // deleted with the last (so none outlives the application object).
    static CPictureHandOver* acquire();
    static void release();

    // Milliseconds between two hand-overs while pictures keep coming; the first picture after
    // a pause is taken at once.
    static constexpr int kIntervalMs = 16;

    // Any thread, while the frame exists: the frame has a new picture for the GUI thread. A
    // frame already queued is not queued twice.
    void queue(CRenderFrame* frame);
    // GUI thread, from the frame's destructor once no delivery can reach it: drops the frame.
    void forget(CRenderFrame* frame);

private:
    CPictureHandOver();
    // GUI thread: hands every queued frame its picture; stops when there was nothing to take.
    void takeAll();

    QTimer m_timer;
    QMutex m_lock;
    std::vector<CRenderFrame*> m_queued;  // guarded by m_lock
    bool m_running = false;  // guarded by m_lock: the timer runs or its start is on its way
};
