// The camera pop-up: its form, the channel it plays and its PTZ commands.

#include "embed/picturemaps/dialog/EMapDisplay.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/live/LivePresets.h"
#include "client/controller/live/LiveVideo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/ItemRoles.h"
#include "client/live/CruiseCfgDlg.h"
#include "client/wall/PTZExtendPanel.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/RenderFrame.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/TitleBar.h"

CEMapDisplay::CEMapDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CEMapDisplay"));
    setWindowFlags(DialogFrameStyle().flags);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("CEMapDisplay{background:white;}"));
    resize(575, 315);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(1, 1, 1, 1);

    m_title = new CDialogTitle(this);
    m_title->setObjectName(QStringLiteral("m_titleBar"));
    dressDialogTitle(m_title, QString());
    m_title->setFrameShape(QFrame::StyledPanel);
    m_title->setFrameShadow(QFrame::Raised);
    grid->addWidget(m_title, 0, 0, 1, 2);

    m_video = new CRenderFrame(this);
    m_video->setObjectName(QStringLiteral("m_videoWnd"));
    m_video->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_video->setStyleSheet(QStringLiteral("background:rgb(77,82,86);"));
    grid->addWidget(m_video, 1, 0);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PTZPanel"));
    panel->setFixedWidth(200);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    auto* column = new QVBoxLayout(panel);
    column->setObjectName(QStringLiteral("ptzLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->setAlignment(Qt::AlignTop);
    // The process's PTZ pad, lens buttons and speed slider, and its preset, cruise and auto-pan
    // controls, as children of this pop-up: they only emit commands, which this pop-up sends.
    m_ptz = new CPtzCtrlPanel(panel);
    m_ptz->setObjectName(QStringLiteral("m_ptzButtons"));
    m_ptz->setWindowFlags(Qt::Widget);
    m_ptz->titleBar()->hide();
    column->addWidget(m_ptz);
    m_extend = new CPTZExtendPanel(panel);
    m_extend->setObjectName(QStringLiteral("m_extenWidget"));
    m_extend->setStyleSheet(QStringLiteral("#m_extenWidget{border-top:1px solid black;}"));
    CClient* client = CClient::instance();
    m_extend->setModels(client->getPresetModel(), client->getCruiseModel());
    m_extend->setCruiseConfigRunner([this] { onCruiseConfig(); });
    column->addWidget(m_extend);
    grid->addWidget(panel, 1, 1);

    connect(m_ptz, &CPtzCtrlPanel::ptzContral, this, &CEMapDisplay::ptzContral);
    connect(m_extend, &CPTZExtendPanel::ptzContral, this, &CEMapDisplay::ptzContral);
    connect(this, &CEMapDisplay::ptzContral, this, &CEMapDisplay::onPTZCommand);
    connect(m_title, &CDialogTitle::closed, this, &CEMapDisplay::onClosed);
}

CEMapDisplay::~CEMapDisplay() {
    // The panels lose a held button's release as they go, after this part of the pop-up: nothing
    // of theirs reaches it any more, and a move still held is stopped here, before its video.
    disconnect(m_ptz, nullptr, this, nullptr);
    disconnect(m_extend, nullptr, this, nullptr);
    CClient* client = CClient::existing();
    if (client && m_held.command() >= 0) {
        onCommanded(0, m_held.command(), 0);
    }
    if (client) {
        client->onCloseVideo(videoWindow());
    }
}

HWND CEMapDisplay::videoWindow() const {
    return static_cast<HWND>(m_video->handle());
}

void CEMapDisplay::play(const QString& id) {
    bool known = false;
    m_title->setTitle(getDeviceChannelName(id, &known));
    const CChannel* channel = known ? findChannel(id) : nullptr;
    if (channel && channel->type != nodetype::AlarmInput) {
        CClient::instance()->onOpenVideo(videoWindow(), channel->id, codeOf(LiveStream::Main),
                                         codeOf(LiveOpenKind::LivePage), QString());
    }
}

void CEMapDisplay::onClosed() {
    CClient::instance()->onCloseVideo(videoWindow());
}

void CEMapDisplay::onPTZCommand(int command, int parameter) {
    switch (command) {
        case PtzCommand::kGotoPreset:
        case PtzCommand::kSetPreset:
        case PtzCommand::kDeletePreset: {
            if (parameter != 0) {
                return;
            }
            const int row = m_extend->presetList()->currentIndex();
            if (row < 0) {
                return;  // no preset selected: nothing to go to, set or delete
            }
            parameter = row + 1;
            break;
        }
        case PtzCommand::kSpeed:
            CPlayWndManager::instance()->ptzSpeed = parameter;
            return;
        default:
            break;
    }
    onCommanded(0, command, parameter);
}

void CEMapDisplay::onCommanded(int kind, int command, int parameter) {
    if (kind != 0) {
        return;
    }
    const CPlayWndInfo* record = CPlayWndManager::instance()->findWndInfo(videoWindow());
    const QString channelId =
        m_held.target(command, parameter, record ? record->channelId : QString());
    if (!channelId.isEmpty()) {
        CClient::instance()->ptzControl(channelId, command, parameter);
    }
}

void CEMapDisplay::onCruiseConfig() {
    // The picture-map dialog, and this pop-up with it, may be destroyed while the cruise dialog
    // runs; the cruise dialog is this pop-up's child, so it then goes with it.
    const QPointer<CEMapDisplay> self(this);
    QPointer<CCruiseCfgDlg> dialog = new CCruiseCfgDlg(CClient::instance(), videoWindow(), this);
    dialog->exec();
    if (!self) {
        return;
    }
    delete dialog.data();
    // An edit still on its way when the dialog closed is read back once it has answered.
    const CPlayWndInfo* record = CPlayWndManager::instance()->findWndInfo(videoWindow());
    if (record && !record->channelId.isEmpty()) {
        CClient::instance()->live()->presets()->readCruisesAfterEdit(record->channelId);
    }
}
