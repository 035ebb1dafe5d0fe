// The picture jobs' queue: threads made as jobs come, up to the bound, leaving when it goes.

#include "client/foundation/PictureQueue.h"

#include <algorithm>
#include <system_error>
#include <thread>

// Runs posted jobs on threads that are started on demand. post puts a job in the shared state and
// wakes a worker, which loops in work, taking the front job and running it with the lock released.
// The queue and its threads share ownership of that state, so a worker still busy when the queue
// is destroyed can safely come back and find stopping set.
void CPictureQueue::startDetached(std::function<void()> work) {
    std::thread(std::move(work)).detach();
}

// At least one worker: with a bound of 0, post would start no thread yet still queue the job,
// which would never run.
CPictureQueue::CPictureQueue(int workers, ThreadStarter startThread)
    : m_workers(std::max(1, workers)),
      m_startThread(std::move(startThread)),
      m_state(std::make_shared<State>()) {}

CPictureQueue::~CPictureQueue() {
    std::deque<std::shared_ptr<Job>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->stopping = true;
        dropped.swap(m_state->waiting);
    }
    m_state->changed.notify_all();
    // The dropped jobs go here, outside the lock: their owners may be gone already.
}

bool CPictureQueue::post(std::shared_ptr<Job> job, Place place) {
    std::unique_lock<std::mutex> lock(m_state->lock);
    if (m_state->stopping) {
        return false;
    }
    if (m_state->idle == 0 && m_state->threads < m_workers) {
        try {
            // The new thread blocks on the lock held here, so it is counted and its job queued
            // before it first looks.
            m_startThread([state = m_state] { work(state); });
            ++m_state->threads;
        } catch (const std::system_error&) {
            // Out of threads: the job waits for a running worker, or fails when none runs.
            if (m_state->threads == 0) {
                return false;
            }
        }
    }
    if (place == Place::Front) {
        m_state->waiting.push_front(std::move(job));
    } else {
        m_state->waiting.push_back(std::move(job));
    }
    lock.unlock();
    m_state->changed.notify_one();
    return true;
}

void CPictureQueue::promote(const std::shared_ptr<Job>& job) {
    std::lock_guard<std::mutex> lock(m_state->lock);
    auto& waiting = m_state->waiting;
    const auto at = std::find(waiting.begin(), waiting.end(), job);
    // With A, B, C waiting, promoting C gives C, A, B.
    if (at != waiting.end() && at != waiting.begin()) {
        std::shared_ptr<Job> moved = std::move(*at);
        waiting.erase(at);
        waiting.push_front(std::move(moved));
    }
}

void CPictureQueue::work(const std::shared_ptr<State>& state) {
    std::unique_lock<std::mutex> lock(state->lock);
    for (;;) {
        ++state->idle;
        state->changed.wait(lock, [&] { return state->stopping || !state->waiting.empty(); });
        --state->idle;
        if (state->stopping) {
            break;
        }
        std::shared_ptr<Job> job = std::move(state->waiting.front());
        state->waiting.pop_front();
        lock.unlock();
        job->run();
        // Released before the lock is retaken, so a job's destructor never runs under it.
        job.reset();
        lock.lock();
    }
    --state->threads;
}
