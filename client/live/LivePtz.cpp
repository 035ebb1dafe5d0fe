// The live box's PTZ commands: the held move and the extension panel.

#include "client/live/LivePtz.h"

#include <QComboBox>

#include "client/wall/PTZExtendPanel.h"
#include "client/wall/PtzCtrlPanel.h"

namespace {

// The extension panel of the part made last; the PTZ handling reads its preset selector. Made
// on first use and never destroyed: the library runs nothing when it is unloaded.
QPointer<CPTZExtendPanel>& lastExtendPanel() {
    static auto* const panel = new QPointer<CPTZExtendPanel>;
    return *panel;
}

}  // namespace

bool PtzHeldMove::isHeld(int command) {
    return command >= PtzCommand::kUp && command <= PtzCommand::kIrisClose;
}

QString PtzHeldMove::target(int command, int parameter, const QString& activeChannel) {
    const bool held = isHeld(command);
    if (held && parameter == 0 && m_command == command) {
        const QString channelId = m_channelId;
        *this = PtzHeldMove();
        return channelId;
    }
    if (activeChannel.isEmpty()) {
        return QString();
    }
    if (held) {
        m_command = parameter != 0 ? command : -1;
        m_channelId = parameter != 0 ? activeChannel : QString();
    }
    return activeChannel;
}

CLivePtz::CLivePtz(QWidget* box, ActiveChannel activeChannel, Send send, SetSpeed setSpeed)
    : QObject(box),
      m_activeChannel(std::move(activeChannel)),
      m_send(std::move(send)),
      m_setSpeed(std::move(setSpeed)) {
    auto* panel = new CPTZExtendPanel(box);
    lastExtendPanel() = panel;
    m_panel = panel;
    panel->setControlsEnabled(false);
    connect(panel, &CPTZExtendPanel::ptzContral, this, &CLivePtz::onPTZCommand);
}

CLivePtz::~CLivePtz() {
    // The shared PTZ panel took the extension panel over; it must not outlive the box whose
    // active window it commands.
    delete m_panel;
}

CPTZExtendPanel* CLivePtz::panel() const {
    return m_panel;
}

CPTZExtendPanel* CLivePtz::lastPanel() {
    return lastExtendPanel();
}

void CLivePtz::onPTZCommand(int command, int parameter) {
    switch (command) {
        case PtzCommand::kGotoPreset:
        case PtzCommand::kSetPreset:
        case PtzCommand::kDeletePreset:
            // The panels send presets on release with 0: the chosen preset is the selector's.
            if (parameter != 0) {
                return;
            }
            parameter = lastPanel() ? lastPanel()->presetList()->currentIndex() + 1 : 0;
            break;
        case PtzCommand::kSpeed:
            m_setSpeed(parameter);
            return;
        default:
            break;
    }
    onCommanded(0, command, parameter);
}

void CLivePtz::onCommanded(int kind, int command, int parameter) {
    if (kind != 0) {
        return;
    }
    const QString channelId = m_held.target(command, parameter, m_activeChannel());
    if (!channelId.isEmpty()) {
        m_send(channelId, command, parameter);
    }
}
