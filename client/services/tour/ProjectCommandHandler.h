#pragma once
// The tour runner and its owner. Stand-in until the tour pages are built: the runner keeps the
// plan it was given and whether it runs; it opens no window. GUI thread.

#include <QString>

#include <memory>

class MonitorTask;

// Runs one monitor plan (a task of the monitor scheme) on the live wall.
class CProcessMonitorProject {
public:
    CProcessMonitorProject();
    ~CProcessMonitorProject();

    // Hands a plan to the runner (a copy is kept: the scheme may be read again meanwhile);
    // flag 1 when the operator chose it, 0 when a saved state restarts it.
    void setTask(const MonitorTask* plan, int flag);
    void startProject();
    // Stops the plan; the runner closes the plan's windows.
    void stopProject();

    bool isRunning() const { return m_running; }
    const MonitorTask* task() const { return m_task.get(); }
    int taskFlag() const { return m_flag; }

private:
    std::unique_ptr<MonitorTask> m_task;
    int m_flag = 0;
    bool m_running = false;
};

// The process-wide owner of the tour runner; created on first use, never destroyed.
class CProjectCommandHandler {
public:
    static CProjectCommandHandler* instance();

    CProcessMonitorProject* monitorProject() { return &m_runner; }

private:
    CProjectCommandHandler() = default;
    CProcessMonitorProject m_runner;
};
