/*
 * Holds a private copy of one monitor plan, its flag and a running state; setTask comes before
 * startProject, which without a plan leaves the state at not running.
 */
#include "client/tour/ProjectCommandHandler.h"

#include "common/xml/MonitorScheme.h"

CProcessMonitorProject::CProcessMonitorProject() = default;
CProcessMonitorProject::~CProcessMonitorProject() = default;

void CProcessMonitorProject::setTask(const MonitorTask* plan, int flag) {
    task_.reset(plan ? plan->Clone() : nullptr);
    flag_ = flag;
}

void CProcessMonitorProject::startProject() {
    // setTask(nullptr, 0) beforehand therefore makes this false.
    running_ = task_ != nullptr;
}

void CProcessMonitorProject::stopProject() {
    running_ = false;
}

CProjectCommandHandler* CProjectCommandHandler::instance() {
    static CProjectCommandHandler* handler = new CProjectCommandHandler;
    return handler;
}
