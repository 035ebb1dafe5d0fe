#pragma once
// CPictureQueue: the few worker threads that download and decode pictures (a view's maps, the
// video wall's picture records), one job after another, however many pictures there are.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// A queue of picture jobs and the few threads that run them: at most workers() jobs run at a
// time, so a document of many maps holds at most that many connections, files and decoded
// pictures in the making. Jobs run in the order posted, but for those posted or moved to the
// front (the shown map's).
//
// Threads: post, promote and the destructor on any thread; they never wait for a job. A job
// runs on a worker thread. The destructor drops the jobs that wait and returns at once: the
// running ones are to be given up by their owners (a job checks that itself), and their
// threads leave once they return; nothing of the queue is used after that.
class CPictureQueue {
public:
    static constexpr int kDefaultWorkers = 3;

    // One unit of work. run() is called once, on a worker thread, unless the queue goes first.
    class Job {
    public:
        virtual ~Job() = default;
        virtual void run() = 0;
    };

    // Starts a detached thread running its work; throws std::system_error when none can be
    // started (the process is out of threads). Tests give one that fails.
    using ThreadStarter = std::function<void(std::function<void()>)>;
    static void startDetached(std::function<void()> work);

    explicit CPictureQueue(int workers = kDefaultWorkers,
                           ThreadStarter startThread = &CPictureQueue::startDetached);
    ~CPictureQueue();
    CPictureQueue(const CPictureQueue&) = delete;
    CPictureQueue& operator=(const CPictureQueue&) = delete;

    int workers() const { return m_workers; }
    enum class Place { Back, Front };
    // Queues the job; false when no worker thread could be made for it (it is not queued).
    bool post(std::shared_ptr<Job> job, Place place = Place::Back);
    // Moves a job that still waits to the front; nothing for one that runs or has run.
    void promote(const std::shared_ptr<Job>& job);

private:
    struct State {
        std::mutex lock;  // guards everything below
        std::condition_variable changed;
        std::deque<std::shared_ptr<Job>> waiting;
        int threads = 0;  // started and not left
        int idle = 0;     // of them, waiting for a job
        bool stopping = false;
    };
    static void work(const std::shared_ptr<State>& state);

    const int m_workers;
    const ThreadStarter m_startThread;
    std::shared_ptr<State> m_state;
};
