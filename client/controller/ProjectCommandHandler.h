#pragma once
// The tour runner's handler on the live wall, and the process-wide owner of the one runner.

#include "client/controller/ClientCodes.h"
#include "client/services/tour/ProcessMonitorProject.h"

// Carries the tour runner's window operations out on the live wall ("MonitorWnd") through the
// window registry and the controller. A process-wide singleton, created with its runner (not
// started) on first use and never destroyed. GUI thread only.
class CProjectCommandHandler : public IMonitorProjectHandler {
public:
    // The open type of windows the tour opened.
    static constexpr int kTourOpenType = codeOf(LiveOpenKind::TourRunner);

    static CProjectCommandHandler* instance();

    CProcessMonitorProject* monitorProject() { return &m_runner; }

    bool isWindowOccupied(int index) override;
    int closeWindows(int count) override;
    QByteArray getWindowChannel(int index) override;
    int openChannel(const MonitorChannel& channel, int index) override;
    int closeChannel(const QByteArray& channelId, int index) override;

private:
    CProjectCommandHandler();

    CProcessMonitorProject m_runner;
};
