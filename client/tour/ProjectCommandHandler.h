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

    bool isRunning() const { return running_; }
    const MonitorTask* task() const { return task_.get(); }
    int taskFlag() const { return flag_; }

private:
    std::unique_ptr<MonitorTask> task_;
    int flag_ = 0;
    bool running_ = false;
};

// The process-wide owner of the tour runner; created on first use, never destroyed.
class CProjectCommandHandler {
public:
    static CProjectCommandHandler* instance();

    CProcessMonitorProject* monitorProject() { return &runner_; }

private:
    CProjectCommandHandler() = default;
    CProcessMonitorProject runner_;
};
