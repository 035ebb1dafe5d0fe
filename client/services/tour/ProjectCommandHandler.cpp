// The tour runner stand-in keeps its plan and running flag; the handler is made on first use.

#include "client/services/tour/ProjectCommandHandler.h"

#include "common/xml/MonitorScheme.h"

CProcessMonitorProject::CProcessMonitorProject() = default;
CProcessMonitorProject::~CProcessMonitorProject() = default;

void CProcessMonitorProject::setTask(const MonitorTask* plan, int flag) {
    m_task.reset(plan ? plan->Clone() : nullptr);
    m_flag = flag;
}

void CProcessMonitorProject::startProject() {
    m_running = m_task != nullptr;
}

void CProcessMonitorProject::stopProject() {
    m_running = false;
}

CProjectCommandHandler* CProjectCommandHandler::instance() {
    static CProjectCommandHandler* handler = new CProjectCommandHandler;
    return handler;
}
