// The alarm video pop-up: its form, the opening of a rule's cameras and the stay timer that
// closes them and takes the next alarm, as its AlarmVideoQueue decides.

#include "client/alarm/AlarmLinkVideoDlg.h"
#include "client/controller/ClientCodes.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalMapper>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ObjectRegistry.h"
#include "client/foundation/WireText.h"
#include "client/services/alarm/AlarmManager.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/TitleBar.h"
#include "common/xml/AlarmLink.h"

namespace {

constexpr int kStayIntervalMs = 1000;
constexpr int kMaxWindows = 9;
constexpr int kOnline = 1;
constexpr QSize kButtonSize(115, 22);
constexpr QSize kInitialSize(800, 600);

// The split menu's entries: text key and window count; the last is checked at start.
struct SplitEntry {
    const char* textKey;
    int count;
};
constexpr SplitEntry kSplits[] = {
    {"Desktop.Split1", 1}, {"Desktop.Split4", 4}, {"Desktop.Split9", 9}};

// The policies of a rule in their stored order (the walk moves the rule's own cursor).
QList<AlarmLinkPolicy> policiesOf(AlarmLinkType* rule) {
    QList<AlarmLinkPolicy> policies;
    AlarmLinkPolicy policy;
    for (int r = rule->GetFirstPolicy(&policy); r == 0; r = rule->GetNextPolicy(&policy)) {
        policies << policy;
    }
    return policies;
}

QString cameraOf(const AlarmLinkPolicy& policy) {
    return fromGb18030(policy.cameraId, static_cast<int>(sizeof policy.cameraId));
}

// The device that owns the camera, or the id itself for a device shown as a single node.
QString deviceOf(CClient* client, const QString& camera) {
    const QString device = client->getDeviceIdOfChannel(camera);
    return device.isEmpty() ? camera : device;
}

// The camera's device answers online.
bool cameraOnline(CClient* client, const QString& camera) {
    return client->getDeviceStatus(deviceOf(client, camera)) == kOnline;
}

}  // namespace

CAlarmLinkVideoDlg::CAlarmLinkVideoDlg(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("AlarmLinkVideoDlg"));
    buildForm();
    resize(kInitialSize);
    registerObject(QStringLiteral("AlarmWnd"), m_wall, m_wall);
    if (auto* manager = CClient::alarms()) {
        connect(manager, &CAlarmManager::alarmLinkVideo, this,
                &CAlarmLinkVideoDlg::pushOneAlarmVideo);
    }
    if (CClient* client = CClient::existing()) {
        connect(client, &CClient::videoClosed, this, &CAlarmLinkVideoDlg::onVideoClosed);
        connect(client, &CClient::cmsServerStatus, this, &CAlarmLinkVideoDlg::onCmsLink);
        m_queue.setLinkUp(client->cmsLink() == CClient::CmsLink::Up);
    }
    m_stayTimer = startTimer(kStayIntervalMs);
    hide();
}

CAlarmLinkVideoDlg::~CAlarmLinkVideoDlg() {
    // The wall's videos close while the pop-up is half gone and report so: nothing of the
    // controller or the alarm manager reaches it from here on.
    if (CClient* client = CClient::existing()) {
        disconnect(client, nullptr, this, nullptr);
    }
    if (CAlarmManager* manager = CClient::alarms()) {
        disconnect(manager, nullptr, this, nullptr);
    }
}

void CAlarmLinkVideoDlg::buildForm() {
    DialogFrameStyle style;
    style.spacing = 2;
    style.flags = Qt::Window | Qt::CustomizeWindowHint;
    const DialogFrame frame = frameDialog(this, uiText("Title.AlarmLink"), style);
    m_title = frame.title;
    QVBoxLayout* layout = frame.column;
    m_wall = new CVideoWnd(this);
    m_wall->InitWnd(CVideoWnd::kPlaybackWindows, kMaxWindows, false);
    m_wall->SetShowWndNum(kMaxWindows, 0, false);
    m_shownWindows = kMaxWindows;
    layout->addWidget(m_wall, 1);
    layout->addWidget(buildInfoGrid());
    buildSplitMenu();
    connect(m_nextButton, &QToolButton::clicked, this, &CAlarmLinkVideoDlg::onNext);
    connect(m_talkButton, &QToolButton::clicked, this, &CAlarmLinkVideoDlg::onSwitchTalk);
}

// Three rows: caption, read-only field and button each.
QWidget* CAlarmLinkVideoDlg::buildInfoGrid() {
    auto* info = new QFrame(this);
    auto* grid = new QGridLayout(info);
    grid->setContentsMargins(165, 6, 165, 6);
    const char* const captions[] = {
        "Alarm.Number of waiting alarms:", "Alarm.Next alarm source:", "Alarm.Next link video:"};
    QLineEdit** fields[] = {&m_waitingCount, &m_nextSource, &m_nextVideo};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(uiText(captions[row]), info), row, 0);
        *fields[row] = new QLineEdit(info);
        (*fields[row])->setReadOnly(true);
        grid->addWidget(*fields[row], row, 1);
    }
    m_waitingCount->setFixedWidth(100);
    m_splitButton = makeButton("Alarm.ScreenDivision");
    m_talkButton = makeButton("Alarm.StartTalk");
    m_talkButton->hide();
    m_nextButton = makeButton("Alarm.Next");
    grid->addWidget(m_splitButton, 0, 2);
    grid->addWidget(m_talkButton, 1, 2);
    grid->addWidget(m_nextButton, 2, 2);
    return info;
}

QToolButton* CAlarmLinkVideoDlg::makeButton(const char* textKey) {
    auto* button = new QToolButton(this);
    button->setText(uiText(textKey));
    button->setFixedSize(kButtonSize);
    return button;
}

void CAlarmLinkVideoDlg::buildSplitMenu() {
    m_splitGroup = new QActionGroup(this);
    m_splitGroup->setExclusive(true);
    m_splitMenu = new QMenu(this);
    m_splitMapper = new QSignalMapper(this);
    for (const SplitEntry& entry : kSplits) {
        QAction* action = m_splitMenu->addAction(uiText(entry.textKey));
        action->setCheckable(true);
        action->setChecked(entry.count == kMaxWindows);
        m_splitGroup->addAction(action);
        m_splitMapper->setMapping(action, entry.count);
        connect(action, &QAction::triggered, m_splitMapper, qOverload<>(&QSignalMapper::map));
    }
    connect(m_splitMapper, &QSignalMapper::mappedInt, this, &CAlarmLinkVideoDlg::changeScreenCount);
    m_splitButton->setMenu(m_splitMenu);
    m_splitButton->setPopupMode(QToolButton::InstantPopup);
}

void CAlarmLinkVideoDlg::setStayInterval(int ms) {
    killTimer(m_stayTimer);
    m_stayTimer = startTimer(ms);
}

void CAlarmLinkVideoDlg::pushOneAlarmVideo(QString key, int type, bool replace) {
    CClient* client = CClient::existing();
    if (!client || !client->localSettings()->alarmVideo) {
        return;  // with the alarm video switch off no linked camera opens, unseen or not
    }
    if (m_queue.push(key, type, replace, linkUp())) {
        showLinkVideo({key, type, {}}, client->findAlarmLinkType(key, type));
        return;
    }
    if (replace || m_queue.waiting().size() == 1) {
        updateWaitingInfo();
    } else {
        m_waitingCount->setText(QString::number(m_queue.waiting().size()));
    }
}

void CAlarmLinkVideoDlg::onNext() {
    takeNextAlarm();
}

// The wall keeps a closed video's last picture (and the camera's name drawn in it) until told:
// a window that no longer plays is blanked, so that nothing reads as live video. A close
// reported after the window opened another camera leaves that camera be.
void CAlarmLinkVideoDlg::onVideoClosed(QString, HWND window) {
    const CPlayWndInfo* info = CPlayWndManager::instance()->alarmWindows().value(window);
    if (m_wall->GetWidget(window) && (!info || info->playing == 0)) {
        blankWindow(window);
    }
    update();
}

void CAlarmLinkVideoDlg::blankWindow(HWND window) {
    m_wall->ShowWndMessage(window, QString());
    m_wall->UpdateWnd(window);
}

void CAlarmLinkVideoDlg::changeScreenCount(int count) {
    if (m_wall->SetShowWndNum(count, 0, false)) {
        m_shownWindows = count;
    }
}

void CAlarmLinkVideoDlg::onSwitchTalk() {
    CClient* client = CClient::existing();
    HWND window = static_cast<HWND>(m_wall->GetActiveWnd());
    const CPlayWndInfo* info = CPlayWndManager::instance()->alarmWindows().value(window);
    if (client && info && info->openType == codeOf(LiveOpenKind::AlarmDialog) &&
        info->playing != 0) {
        client->onTalk(window);
    }
}

// Each policy in order: a window without a camera of its own opens the policy's camera; a
// window that shows another camera gives way only to a camera whose device is online; a window
// that shows the camera already keeps it. The stay restarts for every window kept or opened.
// With the alarm video switch off nothing opens (a waiting alarm queued before it went off too).
// A rule naming windows beyond the split grows the split to show them: the operator set the
// rule for those windows, and an alarm shown in none would be used up unseen.
void CAlarmLinkVideoDlg::showLinkVideo(const WaitingAlarm& alarm, AlarmLinkType* rule) {
    CClient* client = CClient::existing();
    if (!rule || !client || !client->localSettings()->alarmVideo) {
        return;
    }
    QList<AlarmLinkPolicy> policies;
    int needed = 0;
    for (const AlarmLinkPolicy& policy : policiesOf(rule)) {
        if (alarm.showsWindow(policy.window)) {
            policies << policy;
            needed = qMax(needed, policy.window + 1);
        }
    }
    bringUp();
    growSplitTo(needed);
    const int stream =
        client->localSettings()->useAccessory ? codeOf(LiveStream::Sub) : codeOf(LiveStream::Main);
    const QPointer<CAlarmLinkVideoDlg> self(this);
    for (const AlarmLinkPolicy& policy : qAsConst(policies)) {
        // An opening may have ended the pop-up (a receiver of videoClosed): nothing more of it.
        if (!self) {
            return;
        }
        const int stay = alarm.stayOf(policy.window, policy.stay);
        const qint64 start = policy.window < m_shownWindows ? openPolicy(policy, stream, stay) : 0;
        if (start == 0) {
            continue;
        }
        // The stay is known from the start its window's record holds: the timer forgets a window
        // whose record starts at another second.
        m_queue.startStay(policy.window, alarm, stay, start);
        if (policy.prePoint != AlarmLinkPolicy::kNoPreset) {
            client->ptzControl(cameraOf(policy), PtzCommand::kGotoPreset, policy.prePoint,
                               PtzAsker::Linkage);
        }
    }
}

void CAlarmLinkVideoDlg::growSplitTo(int count) {
    if (count <= m_shownWindows) {
        return;
    }
    const QList<QAction*> actions = m_splitMenu->actions();
    for (int i = 0; i < actions.size() && i < int(std::size(kSplits)); ++i) {
        if (kSplits[i].count >= count) {
            actions.at(i)->trigger();  // ticks the menu's entry and changes the split
            return;
        }
    }
}

void CAlarmLinkVideoDlg::bringUp() {
    const bool restore = isMinimized() || !isVisible();
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    if (!isVisible()) {
        show();
    }
    if (restore) {
        raise();
    }
}

qint64 CAlarmLinkVideoDlg::openPolicy(const AlarmLinkPolicy& policy, int stream, int stay) {
    CClient* client = CClient::existing();
    CPlayWndManager* registry = CPlayWndManager::instance();
    const CPlayWndInfo* info = registry->getAlarmWndInfoByIndex(policy.window);
    if (!info) {
        return 0;
    }
    const HWND window = info->window;
    const QString camera = cameraOf(policy);
    // A single-node device's id names its first channel, which is what its window plays.
    const CChannel* channel = registry->getChannel(camera);
    const QString played = channel ? channel->id : camera;
    if (info->playing == 0) {
        client->onOpenVideo(window, camera, stream, codeOf(LiveOpenKind::AlarmDialog), QString());
    } else if (info->channelId != played) {
        if (!cameraOnline(client, camera)) {
            return 0;
        }
        client->onCloseVideo(window);
        client->onOpenVideo(window, camera, stream, codeOf(LiveOpenKind::AlarmDialog), QString());
    }
    // The close announces videoClosed, whose receivers may end the window and its record: the
    // record is looked up again, never made anew for a window that went. An opening that started
    // nothing (a camera the organisation does not hold, the channel limit) leaves the window
    // free: a stay there would show nothing and hold back every waiting alarm.
    CPlayWndInfo* kept = registry->alarmWindows().value(window);
    if (!kept || kept->playHandle == 0) {
        return 0;
    }
    kept->alarmStart = m_queue.now();
    kept->alarmStay = stay;
    return kept->alarmStart;
}

void CAlarmLinkVideoDlg::onCmsLink(int status) {
    // A loss closed every alarm video: the alarms on screen wait again, first in line.
    int putBack = 0;
    if (m_queue.reportLink(status != 0, &putBack) != AlarmVideoQueue::LinkChange::Lost) {
        return;
    }
    for (int index = 0; index < m_wall->GetWndCount(); ++index) {
        blankWindow(static_cast<HWND>(m_wall->GetWndHandle(index)));
    }
    if (putBack > 0) {
        updateWaitingInfo();
    }
}

// The link to the CMS is up: the cameras can open. (Over a re-login the SDK keeps each device's
// last known state until an answer replaces it, so no state needs waiting for.)
bool CAlarmLinkVideoDlg::linkUp() const {
    CClient* client = CClient::existing();
    return client && client->cmsLink() == CClient::CmsLink::Up;
}

void CAlarmLinkVideoDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_stayTimer) {
        QFrame::timerEvent(event);
        return;
    }
    CClient* client = CClient::existing();
    if (!client) {
        return;
    }
    const qint64 now = m_queue.now();
    bool idle = true;
    QList<HWND> expired;
    CPlayWndManager* registry = CPlayWndManager::instance();
    for (const CPlayWndInfo* info : registry->alarmWindows()) {
        if (info->openType != codeOf(LiveOpenKind::AlarmDialog) || info->alarmStart == 0) {
            continue;
        }
        if (AlarmVideoQueue::stayOver(now, info->alarmStart, info->alarmStay)) {
            expired << info->window;
        } else {
            idle = false;
        }
    }
    // A close announces videoClosed, whose receivers may end windows and their records (or the
    // pop-up): each record is looked up again, and nothing of a pop-up that went is touched.
    const QPointer<CAlarmLinkVideoDlg> self(this);
    for (HWND window : expired) {
        if (!self) {
            return;
        }
        if (CPlayWndInfo* info = registry->alarmWindows().value(window)) {
            // A window whose open failed plays nothing to close: it no longer counts either.
            info->alarmStart = 0;
            client->onCloseVideo(window);
        }
        if (self && m_wall->GetWidget(window)) {
            blankWindow(window);
        }
    }
    if (!self) {
        return;
    }
    // Only while the link is up: its loss resets the records of the windows it puts back.
    // The windows whose shown alarm no longer plays in them are forgotten (closed, replaced).
    if (client->cmsLink() == CClient::CmsLink::Up) {
        m_queue.forgetEnded([registry](int window, qint64 start) {
            const CPlayWndInfo* info = registry->getAlarmWndInfoByIndex(window);
            return info && info->openType == codeOf(LiveOpenKind::AlarmDialog) &&
                   info->alarmStart == start;
        });
    }
    if (idle) {
        takeNextAlarm();
    }
}

void CAlarmLinkVideoDlg::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    CClient* client = CClient::existing();
    if (!client) {
        return;
    }
    m_queue.clearShown();  // closed by the operator: nothing of it comes back
    CPlayWndManager* registry = CPlayWndManager::instance();
    for (int index = 0; index < m_wall->GetWndCount(); ++index) {
        const CPlayWndInfo* info = registry->getAlarmWndInfoByIndex(index);
        if (info && info->playing != 0) {
            client->onCloseVideo(info->window);
        }
    }
}

void CAlarmLinkVideoDlg::takeNextAlarm() {
    CClient* client = CClient::existing();
    const std::optional<WaitingAlarm> taken = client ? m_queue.takeNext(linkUp()) : std::nullopt;
    if (!taken) {
        return;
    }
    const WaitingAlarm& next = *taken;
    AlarmLinkType* rule = client->findAlarmLinkType(next.key, next.type);
    if (!rule) {
        return;  // used up; the fields keep their text
    }
    // The opening may have ended the pop-up (see showLinkVideo): its fields went with it.
    const QPointer<CAlarmLinkVideoDlg> self(this);
    showLinkVideo(next, rule);
    if (self) {
        updateWaitingInfo();
    }
}

void CAlarmLinkVideoDlg::updateWaitingInfo() {
    CClient* client = CClient::existing();
    if (m_queue.waiting().isEmpty() || !client) {
        m_waitingCount->clear();
        m_nextSource->clear();
        m_nextVideo->clear();
        return;
    }
    const WaitingAlarm& next = m_queue.waiting().first();
    m_waitingCount->setText(QString::number(m_queue.waiting().size()));
    m_nextSource->setText(sourceText(next.key));
    AlarmLinkType* rule = client->findAlarmLinkType(next.key, next.type);
    AlarmLinkPolicy policy;
    if (rule && rule->GetFirstPolicy(&policy) == 0) {
        m_nextVideo->setText(sourceText(cameraOf(policy)));
    }
}

QString CAlarmLinkVideoDlg::sourceText(const QString& id) const {
    CClient* client = CClient::existing();
    const QString device = client->getDeviceIdOfChannel(id);
    if (device.isEmpty()) {
        return client->getDeviceName(id);
    }
    return QStringLiteral("%1:%2").arg(device, client->getChannelName(id));
}
