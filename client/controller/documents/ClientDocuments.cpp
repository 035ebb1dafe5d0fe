// The controller's documents: reading the user's data blocks into their documents, printing
// them back with the operator's feedback, the monitor-plan menu and the plans it starts and
// stops.

#include "client/controller/documents/ClientDocuments.h"

#include <QAction>
#include <QActionGroup>
#include <QMultiHash>
#include <QSet>
#include <QSignalMapper>

#include <vector>

#include "client/controller/ClientCodes.h"
#include "client/controller/ProjectCommandHandler.h"
#include "client/controller/documents/EmapBlock.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WallAccess.h"
#include "client/foundation/FileWrite.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/WireText.h"

namespace {

enum Block {
    kMonitorSchemeBlock = 1,
    kGlobalBlock = codeOf(AlarmBlock::Global),
    kEnableBlock = codeOf(AlarmBlock::Enable),
    kLinkBlock = codeOf(AlarmBlock::Link),
    kScreenLayoutBlock = 6
};

void criticalBox(const QString& text) {
    showModalBox(ModalBoxKind::Critical,
                 CInitLanguage::instance()->getString(QStringLiteral("System.Prompt")), text);
}

// Fetches a data block as a zero-terminated text; false when the SDK has none (length 0 or an
// error such as not logged in), and then nothing is allocated. The SDK's thread replaces its copy
// when a login fetches the blocks again, so the block can grow between asking its length and
// fetching it: a fetch that copies nothing is asked again with the new length, a few times, and
// never read as an empty text (that would empty the monitor scheme).
bool readBlock(int type, std::vector<char>* text) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int length = P_Client_GetDataInfo(type, nullptr, 0);
        if (length <= 0) {
            return false;
        }
        text->assign(static_cast<size_t>(length) + 1, '\0');
        if (P_Client_GetDataInfo(type, text->data(), length) > 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

CClientDocuments::CClientDocuments(const AlarmSoundMap& alarmSounds, QObject* parent)
    : QObject(parent), m_alarmSounds(alarmSounds) {}

void CClientDocuments::setPrintBufferBytes(int bytes) {
    m_printBufferBytes = bytes > 0 ? bytes : 1;
}

// ---- reading ----------------------------------------------------------------------------------

int CClientDocuments::loadAlarmConfig() {
    readAlarmBlocks(EditedDocuments::Keep);
    return 0;
}

QList<AlarmBlock> CClientDocuments::reloadAlarmConfig() {
    return readAlarmBlocks(EditedDocuments::Drop);
}

QList<AlarmBlock> CClientDocuments::readAlarmBlocks(EditedDocuments edited) {
    QList<AlarmBlock> read;
    for (AlarmBlock block : {AlarmBlock::Global, AlarmBlock::Enable, AlarmBlock::Link}) {
        const int type = codeOf(block);
        QByteArray text;
        if ((edited == EditedDocuments::Keep && m_alarmEdited.contains(type)) ||
            !readAlarmBlock(type, &text)) {
            continue;
        }
        if (type == kGlobalBlock) {
            m_alarmGlobal.Parse(text.constData());
        } else if (type == kEnableBlock) {
            m_alarmEnable.Parse(text.constData());
        } else {
            m_alarmLink.Parse(text.constData());
        }
        m_alarmEdited.remove(type);
        read << block;
    }
    emit alarmCfgUpdated();
    return read;
}

bool CClientDocuments::readAlarmBlock(int type, QByteArray* text) {
    std::vector<char> held;
    if (!readBlock(type, &held)) {
        return false;
    }
    const QByteArray copy(held.data());
    const auto unaccepted = m_unacceptedText.constFind(type);
    if (unaccepted != m_unacceptedText.constEnd() && *unaccepted == copy) {
        // The SDK's copy is the refused upload: the server holds what it sent or took last.
        const auto server = m_serverText.constFind(type);
        if (server == m_serverText.constEnd()) {
            return false;
        }
        *text = *server;
        return true;
    }
    // A copy the SDK fetched from the server (a login fetches every block again).
    m_unacceptedText.remove(type);
    m_serverText.insert(type, copy);
    *text = copy;
    return true;
}

void CClientDocuments::setAlarmEdited(AlarmBlock block, bool edited) {
    if (edited) {
        m_alarmEdited.insert(codeOf(block));
    } else {
        m_alarmEdited.remove(codeOf(block));
    }
}

bool CClientDocuments::alarmEdited(AlarmBlock block) const {
    return m_alarmEdited.contains(codeOf(block));
}

namespace {

// A stored scheme may hold two tasks of one id (a new task given an id in use, saved once): each
// task after the first of its id takes a free one. The editor and the tour menu find a task by
// its id: a save would otherwise overwrite the first with the other, and both entries would
// start the first.
void giveRepeatedIdsFreeOnes(XMLMonitorSchemeParser& scheme) {
    QSet<int> seen;
    std::vector<MonitorTask*> repeated;
    for (MonitorTask* task = scheme.GetFirstTask(); task; task = scheme.GetNextTask()) {
        if (seen.contains(task->getId())) {
            repeated.push_back(task);
        }
        seen.insert(task->getId());
    }
    for (MonitorTask* task : repeated) {
        task->setId(scheme.NextTaskId());
    }
}

}  // namespace

int CClientDocuments::loadMonitorScheme() {
    std::vector<char> text;
    if (readBlock(kMonitorSchemeBlock, &text)) {
        m_monitorSchemeReadCode = m_monitorScheme.Parse(text.data());
        giveRepeatedIdsFreeOnes(m_monitorScheme);
    }
    return 0;
}

void CClientDocuments::reloadMonitorScheme() {
    loadMonitorScheme();
    updateMonitorPlanMenu();
}

int CClientDocuments::loadScreenLayout() {
    std::vector<char> text;
    if (readBlock(kScreenLayoutBlock, &text)) {
        m_preProgram.loadFromString(text.data());
    }
    return 0;
}

// ---- writing ----------------------------------------------------------------------------------

int CClientDocuments::uploadAlarmConfig(int type) {
    return uploadAlarmBlock(type, nullptr);
}

int CClientDocuments::uploadAlarmBlock(int type, bool* soundsWritten) {
    const int size = m_printBufferBytes;
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    int length = 0;
    int result = -1;
    bool written = true;
    switch (type) {
        case kGlobalBlock:
            result = m_alarmGlobal.Print(buffer.data(), size, &length);
            // The sound paths go to sound.ini whether or not the document printed.
            written = localsettings::writeAlarmSounds(CInitLanguage::instance()->appPath(),
                                                      m_alarmSounds);
            break;
        case kEnableBlock:
            result = m_alarmEnable.Print(buffer.data(), size, &length);
            break;
        case kLinkBlock:
            result = m_alarmLink.Print(buffer.data(), size, &length);
            break;
        default:
            break;
    }
    if (soundsWritten) {
        *soundsWritten = written;
    }
    if (result < 0) {
        criticalBox(CInitLanguage::instance()->getString(
            QStringLiteral("Tip.Alarm scheme is too large to serialize!")));
        return result;
    }
    const int sent = P_Client_SaveDataInfo(type, buffer.data(), length);
    const QByteArray printed(buffer.data(), length);
    if (sent >= 0) {
        if (written) {
            m_alarmEdited.remove(type);
        }
        m_serverText.insert(type, printed);
        m_unacceptedText.remove(type);
    } else if (sent == P_CLIENT_ERR_SAVE_REFUSED) {
        m_unacceptedText.insert(type, printed);
    } else if (sent == P_CLIENT_ERR_SAVE_TIMEOUT) {
        // Unanswered: the server may well have stored it. The SDK's copy is read as it is, and
        // the next login fetches what the server really holds.
        m_unacceptedText.remove(type);
    }
    return sent;
}

void CClientDocuments::reportSoundsNotWritten() {
    criticalBox(CInitLanguage::instance()->getString(QStringLiteral("Tip.Save failed!")));
}

int CClientDocuments::saveAlarmConfig(int type, bool showSuccess) {
    bool soundsWritten = true;
    const int result = uploadAlarmBlock(type, &soundsWritten);
    if (result < 0) {
        criticalBox(CInitLanguage::instance()->getString(QStringLiteral("Tip.Upload Failed!")) +
                    QStringLiteral("error:%1").arg(result));
    }
    if (!soundsWritten) {
        reportSoundsNotWritten();
    }
    if (result < 0 || !soundsWritten) {
        return 0;
    }
    if (showSuccess) {
        showModalBox(
            ModalBoxKind::Information,
            CInitLanguage::instance()->getString(QStringLiteral("System.Prompt")),
            CInitLanguage::instance()->getString(QStringLiteral("Tip.Upload successfully!")));
    }
    return 1;
}

int CClientDocuments::saveAllAlarmConfig() {
    bool failed = false;
    bool soundsWritten = true;
    for (int type : {kGlobalBlock, kEnableBlock, kLinkBlock}) {
        bool written = true;
        if (uploadAlarmBlock(type, &written) < 0) {
            failed = true;
        }
        soundsWritten = soundsWritten && written;
    }
    if (failed) {
        criticalBox(CInitLanguage::instance()->getString(QStringLiteral("Tip.Upload Failed!")));
    }
    if (!soundsWritten) {
        reportSoundsNotWritten();
    }
    if (failed || !soundsWritten) {
        return 0;
    }
    showModalBox(ModalBoxKind::Information,
                 CInitLanguage::instance()->getString(QStringLiteral("System.Prompt")),
                 CInitLanguage::instance()->getString(QStringLiteral("Tip.Upload successfully!")));
    return 1;
}

int CClientDocuments::uploadMonitorScheme() {
    if (m_monitorSchemeReadCode != 0) {
        return m_monitorSchemeReadCode;
    }
    const int size = m_printBufferBytes;
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    int length = 0;
    if (m_monitorScheme.Print(buffer.data(), size, &length) < 0) {
        return -1;
    }
    return P_Client_SaveDataInfo(kMonitorSchemeBlock, buffer.data(), length);
}

int CClientDocuments::saveMonitorScheme() {
    const int result = uploadMonitorScheme();
    // The editor adds its new tasks before the upload: the menu follows also when it failed.
    updateMonitorPlanMenu();
    return result;
}

int CClientDocuments::uploadScreenLayout(int mode) {
    const int size = m_printBufferBytes;
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    int length = 0;
    int result = -1;
    if (mode == 1) {
        // A store whose read stopped early lacks the server's later pre-programs: its print
        // would delete them there. Nothing is sent; the page reports the code as a failed upload.
        if (const int stopped = m_preProgram.incompleteCode()) {
            return stopped;
        }
        result = m_preProgram.saveToString(buffer.data(), size, &length);
    } else if (mode == 3) {
        // The camera layouts have a file of their own and put nothing into the buffer.
        m_cameraLayout.saveToFile();
    }
    if (result < 0) {
        criticalBox(CInitLanguage::instance()->getString(
            QStringLiteral("Tip.Alarm scheme is too large to serialize!")));
        return result;
    }
    // A local copy that nothing reads back: one that cannot be written is left as it was.
    filewrite::replace(CInitLanguage::instance()->appPath() + QStringLiteral("/decoder.xml"),
                       QByteArray(buffer.data(), length));
    return P_Client_SaveDataInfo(kScreenLayoutBlock, buffer.data(), length);
}

// ---- monitor plans ----------------------------------------------------------------------------

namespace {

// A plan's name as a menu text: an '&' shows as itself, never as a mnemonic mark.
QString planMenuText(const MonitorTask& plan) {
    QString text = fromGb18030(QByteArray(plan.GetName()));
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

int planIdOf(const QAction* action) {
    return action->data().toInt();
}

}  // namespace

void CClientDocuments::updateMonitorPlanMenu() {
    if (!m_planActions) {
        m_planActions = new QActionGroup(this);
        m_planMapper = new QSignalMapper(this);
        connect(m_planMapper, &QSignalMapper::mappedInt, this,
                &CClientDocuments::onMonitorPlanOfId);
    }
    // An action stays with its plan's id (a menu the operator keeps open across a change still
    // starts what it shows); the actions are put back in the scheme's order.
    QMultiHash<int, QAction*> previous;
    for (QAction* action : m_planActions->actions()) {
        previous.insert(planIdOf(action), action);
        m_planActions->removeAction(action);
    }
    for (MonitorTask* plan = m_monitorScheme.GetFirstTask(); plan;
         plan = m_monitorScheme.GetNextTask()) {
        QAction* action = previous.take(plan->getId());
        if (!action) {
            action = new QAction(this);
            action->setCheckable(true);
            action->setData(plan->getId());
            m_planMapper->setMapping(action, plan->getId());
            connect(action, &QAction::triggered, m_planMapper,
                    static_cast<void (QSignalMapper::*)()>(&QSignalMapper::map));
        }
        action->setText(planMenuText(*plan));
        m_planActions->addAction(action);
    }
    qDeleteAll(previous);
}

QList<QAction*> CClientDocuments::monitorPlanActions() {
    return m_planActions ? m_planActions->actions() : QList<QAction*>();
}

namespace {

// A plan read with a negative window count cannot be copied to the runner: it is not started,
// and nothing claims that it runs.
bool runnable(const MonitorTask& plan) {
    return plan.GetWindowCount() >= 0;
}

// The plan at `index` of the scheme, or null.
MonitorTask* planAt(XMLMonitorSchemeParser& scheme, int index) {
    int i = 0;
    for (MonitorTask* plan = scheme.GetFirstTask(); plan; plan = scheme.GetNextTask(), ++i) {
        if (i == index) {
            return plan;
        }
    }
    return nullptr;
}

// Whether the plan of that name is the one running. Only a running plan counts: with none
// running the empty running name must not match a plan whose name is empty.
bool isRunningPlan(const CPlayWndManager& registry, const QString& name) {
    return registry.runningPlanState == 1 && name == registry.runningPlanName;
}

// Puts the check mark on the action of the plan (none for null).
void checkPlanAction(const QList<QAction*>& actions, const MonitorTask* plan) {
    for (QAction* action : actions) {
        action->setChecked(plan && planIdOf(action) == plan->getId());
    }
}

}  // namespace

void CClientDocuments::stopMonitorPlan() {
    CPlayWndManager* registry = CPlayWndManager::instance();
    CProjectCommandHandler::instance()->monitorProject()->stopProject();
    registry->runningPlanState = 0;
    registry->runningPlanName.clear();
    if (m_planActions) {
        if (QAction* checked = m_planActions->checkedAction()) {
            checked->setChecked(false);
        }
    }
}

void CClientDocuments::onMonitorPlan(int index) {
    startOrStopPlan(planAt(m_monitorScheme, index));
}

void CClientDocuments::onMonitorPlanOfId(int id) {
    startOrStopPlan(m_monitorScheme.FindTask(id));
}

void CClientDocuments::startOrStopPlan(MonitorTask* plan) {
    if (!plan) {
        return;
    }
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (!runnable(*plan)) {
        // The click checked the plan's action: the mark goes back to the plan that runs.
        const QByteArray running = toGb18030(registry->runningPlanName);
        MonitorTask* runningPlan = registry->runningPlanState == 1
                                       ? m_monitorScheme.FindTaskByName(running.constData())
                                       : nullptr;
        checkPlanAction(monitorPlanActions(), runningPlan);
        return;
    }
    const QString name = fromGb18030(QByteArray(plan->GetName()));
    if (isRunningPlan(*registry, name)) {
        stopMonitorPlan();
        return;
    }
    const int windows = plan->GetUsedWindowCount();
    if (windows != registry->planWindowCount) {
        setWallWindowCount(QStringLiteral("DisplayBox"), windows);
        registry->planWindowCount = windows;
    }
    CProcessMonitorProject* runner = CProjectCommandHandler::instance()->monitorProject();
    runner->setTask(plan, 1);
    runner->startProject();
    registry->runningPlanState = 1;
    registry->runningPlanName = name;
}

void CClientDocuments::onMonitorPlan(const QString& name) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (isRunningPlan(*registry, name)) {
        stopMonitorPlan();
        return;
    }
    const QByteArray wanted = toGb18030(name);
    MonitorTask* plan = m_monitorScheme.FindTaskByName(wanted.constData());
    if (!plan || !runnable(*plan)) {
        return;
    }
    CProcessMonitorProject* runner = CProjectCommandHandler::instance()->monitorProject();
    runner->setTask(plan, 0);
    runner->startProject();
    registry->runningPlanState = 1;
    registry->runningPlanName = name;
    checkPlanAction(monitorPlanActions(), plan);
}

AlarmLinkType* CClientDocuments::findAlarmLinkType(const QString& deviceId, int kind) {
    AlarmLinkDevice* device = m_alarmLink.FindDevice(toGb18030(deviceId).constData());
    return device ? device->FindType(static_cast<uint8_t>(kind)) : nullptr;
}

// ---- picture-map document ---------------------------------------------------------------------

int CClientDocuments::requestEmapInfo() {
    return P_Client_UpdateEmapInfo();
}

int CClientDocuments::getEmapData() {
    return emapblock::fetch(
        [](char* buffer, int size) {
            return P_Client_GetDataInfo(emapblock::kEmapBlock, buffer, size);
        },
        [this](char* text) { emit updateEMap(text); });
}

#include "moc_ClientDocuments.cpp"
