#pragma once
// The tour runner: once a pass it rotates each tour window's channels over the live wall.

#include <QByteArray>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

struct MonitorChannel;
class MonitorTask;

// What the tour runner asks of the live wall, window by window (0-based indexes). The one
// implementation carries it out on the wall through the window registry and the controller.
// Called on the GUI thread only.
class IMonitorProjectHandler {
public:
    virtual ~IMonitorProjectHandler() = default;

    // Whether the window holds something the tour must leave alone (a channel that the operator
    // or another feature opened); true too for a window the wall does not have.
    virtual bool isWindowOccupied(int index) = 0;
    // Closes windows 0..count-1 whatever they show. Returns 0.
    virtual int closeWindows(int count) = 0;
    // The channel id the window shows (8-bit text); empty when none.
    virtual QByteArray getWindowChannel(int index) = 0;
    // Opens the entry's channel with its stream in the window, as a tour window. Returns 0.
    virtual int openChannel(const MonitorChannel& channel, int index) = 0;
    // Closes the window unless it plays exactly that channel opened by other means. Returns 0.
    virtual int closeChannel(const QByteArray& channelId, int index) = 0;
};

// The one tour runner. It works on its own deep copy of the task, so that editing or reading the
// monitor scheme again never disturbs a running tour. Once started, a pass runs at once and then
// every pass interval (1 s) from a timer on the GUI thread, so every window operation happens on
// the thread that owns the wall, the window registry and the controller. Not thread-safe: GUI
// thread only. After stopProject() returns no pass of the stopped tour runs and its copy is gone.
class CProcessMonitorProject {
public:
    // Seconds since 1970-01-01 UTC, as the runner reads its clock once a pass.
    using Clock = std::function<uint32_t()>;
    static constexpr int kDefaultPassIntervalMs = 1000;
    // A window whose video is missing is retried this long after its last switch.
    static constexpr uint32_t kMissingVideoRetrySeconds = 10;
    // A negative stay (from a damaged document) counts as the shortest stay an editor gives.
    static constexpr uint32_t kShortestStaySeconds = 5;
    static constexpr int kTableSize = 256;

    // The handler is not owned and must outlive the runner.
    explicit CProcessMonitorProject(IMonitorProjectHandler* handler);
    ~CProcessMonitorProject();
    CProcessMonitorProject(const CProcessMonitorProject&) = delete;
    CProcessMonitorProject& operator=(const CProcessMonitorProject&) = delete;

    // Replaces the clock (an empty one restores the system clock).
    void setClock(Clock clock);
    // The time between passes; a running timer takes it from its next pass.
    void setPassInterval(int intervalMs);

    // Copies the task into the runner's own copy (null: nothing) and marks it changed; the next
    // pass starts its rotation from each window's first entry, after closing windows
    // 0..count-1 first when closeFirst is set.
    void setTask(const MonitorTask* task, bool closeFirst);
    // Starts the passes (the first one at once); a running runner only goes on. Returns true.
    bool startProject();
    // Stops the passes, closes the task's windows that are idle or show a tour channel, and
    // frees the copy; a tour given and started while the windows close is left running.
    // Returns true.
    bool stopProject();
    // One pass: rotates the windows when a task is loaded.
    void pollOnce();
    // The rotation of one pass over the task's windows.
    void rotateWindows();
    // Closes, window by window, what the tour may have opened (see stopProject()).
    void closeTaskWindows();

    bool isRunning() const { return m_timer.isActive(); }
    // The runner's copy of the task, or null.
    const MonitorTask* task() const { return m_task.get(); }
    // 1 when the next change closes the windows first, else 0.
    int taskFlag() const { return m_closeFirst ? 1 : 0; }

private:
    void resetTables();
    uint32_t now() const;
    // The rotation step of one window; false when the task changed under the handler's call.
    bool rotateWindow(int index, uint32_t now);

    IMonitorProjectHandler* m_handler;
    std::unique_ptr<MonitorTask> m_task;
    uint32_t m_lastSwitch[kTableSize] = {};
    MonitorChannel* m_current[kTableSize] = {};
    bool m_changed = true;
    bool m_closeFirst = true;
    // Counts task replacements and stops, so that a pass notices when a handler call (which may
    // run a nested event loop) replaced or freed the task it walks.
    unsigned m_generation = 0;
    int m_passIntervalMs = kDefaultPassIntervalMs;
    Clock m_clock;
    QTimer m_timer;
};
