// The controller's documents: reading the user's data blocks into their documents, printing
// them back with the operator's feedback, the monitor-plan menu and the plans it starts and
// stops.

#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/documents/DocumentNotices.h"

#include <QAction>
#include <QActionGroup>
#include <QMultiHash>
#include <QSet>
#include <QSignalMapper>

#include <string>
#include <utility>
#include <vector>

#include "client/controller/ClientCodes.h"
#include "client/controller/ProjectCommandHandler.h"
#include "client/controller/documents/EmapBlock.h"
#include "client/controller/documents/ServerDocument.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WallAccess.h"
#include "client/foundation/FileWrite.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/WireText.h"

CClientDocuments::CClientDocuments(const AlarmSoundMap& alarmSounds, OpenLiveByIndex openLive,
                                   QObject* parent)
    : QObject(parent), m_alarmSounds(alarmSounds), m_openLive(std::move(openLive)) {}

void CClientDocuments::setPrintBufferBytes(int bytes) {
    m_printBufferBytes = bytes > 0 ? bytes : 1;
}

// ---- reading ----------------------------------------------------------------------------------

namespace {

// A stored scheme may hold two tasks of one id (a new task given an id in use, saved once): each
// task after the first of its id takes a free one. The editor and the tour menu find a task by
// its id: a save would otherwise overwrite the first with the other, and both entries would
// start the first. A stored id of 4294967295, which reads as -1, takes a free one too: -1 is
// what a task made in memory carries until the scheme gives it an id.
void giveRepeatedIdsFreeOnes(XMLMonitorSchemeParser& scheme) {
    QSet<int> seen;
    std::vector<MonitorTask*> repeated;
    for (MonitorTask* task = scheme.GetFirstTask(); task; task = scheme.GetNextTask()) {
        if (task->getId() == -1 || seen.contains(task->getId())) {
            repeated.push_back(task);
        }
        seen.insert(task->getId());
    }
    for (MonitorTask* task : repeated) {
        task->setId(scheme.NextTaskId());
    }
}

}  // namespace

QByteArray CClientDocuments::printedNow(int type) {
    switch (type) {
        case kMonitorSchemeBlock:
            return printedWhole(m_monitorScheme);
        case codeOf(AlarmBlock::Global):
            return printedWhole(m_alarmGlobal);
        case codeOf(AlarmBlock::Enable):
            return printedWhole(m_alarmEnable);
        case codeOf(AlarmBlock::Link):
            return printedWhole(m_alarmLink);
        case kScreenLayoutBlock: {
            std::string text;
            return m_preProgram.printWhole(&text) == 0 ? QByteArray::fromStdString(text)
                                                       : QByteArray();
        }
        default:
            return QByteArray();
    }
}

void CClientDocuments::takeMonitorSchemeText(const QByteArray& text) {
    m_monitorSchemeReadCode = m_monitorScheme.Parse(text.constData());
    giveRepeatedIdsFreeOnes(m_monitorScheme);
    m_base.insert(kMonitorSchemeBlock,
                  documentRead(text, m_monitorSchemeReadCode, printedNow(kMonitorSchemeBlock)));
}

int CClientDocuments::loadMonitorScheme() {
    QByteArray text;
    if (serverdocument::readHeld(kMonitorSchemeBlock, &text)) {
        takeMonitorSchemeText(text);
    }
    return 0;
}

void CClientDocuments::reloadMonitorScheme() {
    takeMonitorSchemeRead(serverdocument::readServer(kMonitorSchemeBlock, m_serverWaitMs));
}

void CClientDocuments::takeMonitorSchemeRead(const serverdocument::Read& read) {
    if (read.result >= 0 && !read.text.isEmpty()) {
        takeMonitorSchemeText(read.text);
    } else if (read.result >= 0) {
        m_base.insert(kMonitorSchemeBlock, documentRead(QByteArray(), 0));
    }
    updateMonitorPlanMenu();
    tellRead(kMonitorSchemeBlock);
}

int CClientDocuments::loadScreenLayout() {
    takeScreenLayoutRead(serverdocument::readServer(kScreenLayoutBlock, m_serverWaitMs));
    return 0;
}

void CClientDocuments::takeScreenLayoutRead(const serverdocument::Read& read) {
    if (read.result >= 0 && !read.text.isEmpty()) {
        emit screenLayoutAboutToLoad();
        const int loaded = m_preProgram.loadFromString(read.text.constData());
        m_base.insert(kScreenLayoutBlock, documentRead(read.text, screenLayoutCode(loaded),
                                                       printedNow(kScreenLayoutBlock)));
        tellRead(kScreenLayoutBlock);
    } else if (read.result >= 0) {
        m_base.insert(kScreenLayoutBlock, documentRead(QByteArray(), 0));
    }
}

int CClientDocuments::screenLayoutCode(int loaded) const {
    return CXmlDecoderPreProgramManager::unreadableForm(loaded) ? loaded
                                                                : m_preProgram.incompleteCode();
}

bool CClientDocuments::takeServerScreenLayout(const QByteArray& text) {
    if (screenLayoutCallRunning()) {
        return false;  // its answer replaces the store
    }
    emit screenLayoutAboutToLoad();
    m_preProgram.clear();
    const int loaded = text.isEmpty() ? 0 : m_preProgram.loadFromString(text.constData());
    m_base.insert(kScreenLayoutBlock,
                  documentRead(text, screenLayoutCode(loaded), printedNow(kScreenLayoutBlock)));
    // Every page showing the store fills again, as after a read.
    emit screenLayoutWorking(false);
    return true;
}

bool CClientDocuments::takeServerMonitorScheme(const QByteArray& text) {
    if (monitorSchemeCallRunning()) {
        return false;  // its answer replaces the scheme
    }
    if (text.isEmpty()) {
        m_base.insert(kMonitorSchemeBlock, documentRead(QByteArray(), 0));
        return true;
    }
    takeMonitorSchemeText(text);
    updateMonitorPlanMenu();
    return true;
}

// ---- writing ----------------------------------------------------------------------------------

int CClientDocuments::printMonitorScheme(QByteArray* printed) {
    if (serverdocument::unreadable(kMonitorSchemeBlock, m_base.value(kMonitorSchemeBlock))) {
        return noteUnsent(kMonitorSchemeBlock, DocumentSave::Unreadable, m_monitorSchemeReadCode);
    }
    if (m_monitorSchemeReadCode != 0) {
        return noteUnsent(kMonitorSchemeBlock, DocumentSave::ReadInPart, m_monitorSchemeReadCode);
    }
    const int size = m_printBufferBytes;
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    int length = 0;
    if (m_monitorScheme.Print(buffer.data(), size, &length) < 0) {
        return noteUnsent(kMonitorSchemeBlock, DocumentSave::Refused, -1);
    }
    *printed = QByteArray(buffer.data(), length);
    return 0;
}

int CClientDocuments::uploadMonitorScheme() {
    QByteArray printed;
    if (const int unsent = printMonitorScheme(&printed)) {
        return unsent;
    }
    return writeOverServer(kMonitorSchemeBlock, printed);
}

int CClientDocuments::noteUnsent(int type, DocumentSave outcome, int code) {
    serverdocument::Save unsent;
    unsent.outcome = outcome;
    unsent.code = code;
    m_lastSave.insert(type, unsent);
    return code;
}

void CClientDocuments::noteSave(int type, const serverdocument::Save& save,
                                const QByteArray& printed) {
    // The document as printed is what its reader makes of the text sent.
    if (save.outcome == DocumentSave::Saved) {
        m_base.insert(type, documentRead(save.sent, 0, printed));
    } else if (save.outcome == DocumentSave::Unknown) {
        m_base[type].unanswered = save.sent;
        m_base[type].unansweredUnderstood = printed;
    }
}

int CClientDocuments::writeOverServer(int type, const QByteArray& printed) {
    const serverdocument::Save save =
        serverdocument::saveOver(type, m_base.value(type), printed, m_serverWaitMs);
    m_lastSave.insert(type, save);
    noteSave(type, save, printed);
    return saveResult(save);
}

int CClientDocuments::saveResult(const serverdocument::Save& save) {
    if (save.outcome == DocumentSave::Saved) {
        return 1;
    }
    return save.outcome == DocumentSave::ChangedElsewhere || save.code >= 0 ? -1 : save.code;
}

int CClientDocuments::saveMonitorScheme() {
    const int result = uploadMonitorScheme();
    // The editor adds its new tasks before the upload: the menu follows also when it failed.
    updateMonitorPlanMenu();
    return result;
}

int CClientDocuments::uploadScreenLayout(int mode) {
    QByteArray printed;
    if (const int unsent = printScreenLayout(mode, &printed)) {
        return unsent;
    }
    return writeOverServer(kScreenLayoutBlock, printed);
}

int CClientDocuments::printScreenLayout(int mode, QByteArray* printed) {
    const int size = m_printBufferBytes;
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    int length = 0;
    int result = -1;
    if (mode == 1) {
        // A store whose read stopped early lacks the server's later pre-programs: its print
        // would delete them there. Nothing is sent; the page names the document and the code.
        const ServerDocumentBase& base = m_base[kScreenLayoutBlock];
        if (serverdocument::unreadable(kScreenLayoutBlock, base)) {
            return noteUnsent(kScreenLayoutBlock, DocumentSave::Unreadable, base.readCode);
        }
        if (const int stopped = m_preProgram.incompleteCode()) {
            return noteUnsent(kScreenLayoutBlock, DocumentSave::ReadInPart, stopped);
        }
        result = m_preProgram.saveToString(buffer.data(), size, &length);
    } else if (mode == 3) {
        // The camera layouts have a file of their own and put nothing into the buffer.
        m_cameraLayout.saveToFile();
    }
    if (result < 0) {
        documentnotice::critical(CInitLanguage::instance()->getString(
            QStringLiteral("Tip.Alarm scheme is too large to serialize!")));
        return noteUnsent(kScreenLayoutBlock, DocumentSave::Refused, result);
    }
    *printed = QByteArray(buffer.data(), length);
    // A local copy that nothing reads back: one that cannot be written is left as it was.
    filewrite::replace(CInitLanguage::instance()->appPath() + QStringLiteral("/decoder.xml"),
                       *printed);
    return 0;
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

CClientDocuments::LiveWallLayout CClientDocuments::liveWallNow() {
    CPlayWndManager* registry = CPlayWndManager::instance();
    LiveWallLayout layout;
    layout.windowCount = registry->planWindowCount;
    for (int i = 0; i < layout.windowCount; ++i) {
        const CPlayWndInfo* info = registry->getWndInfoByIndex(i);
        if (!info) {
            continue;
        }
        if (info->playing == codeOf(WindowPlay::Live) && !info->channelId.isEmpty() &&
            info->openType != codeOf(LiveOpenKind::TourRunner)) {
            layout.windows.push_back({i, info->channelId, info->stream, info->openType});
            continue;
        }
        // A window waiting to show its camera again (for its stream, its reconnect or its
        // device) holds it as the saved layout does: it is given back too.
        KeptLiveChannel kept;
        if (info->keptLiveChannel(&kept) && kept.toReopen) {
            layout.windows.push_back(
                {i, kept.channelId, kept.stream, codeOf(LiveOpenKind::LivePage)});
        }
    }
    return layout;
}

void CClientDocuments::giveBack(const LiveWallLayout& layout) const {
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (layout.windowCount > 0 && layout.windowCount != registry->planWindowCount) {
        setWallWindowCount(QStringLiteral("DisplayBox"), layout.windowCount);
        registry->planWindowCount = layout.windowCount;
    }
    for (const LiveWallLayout::Window& window : layout.windows) {
        const CPlayWndInfo* info = registry->getWndInfoByIndex(window.index);
        if (info && info->playing == codeOf(WindowPlay::Nothing)) {
            m_openLive(window.index, window.channelId, window.stream, window.openType);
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
        // The runner's stop leaves the tour's windows empty: the operator gets back the split
        // and the channels the tour replaced.
        if (m_wallBeforePlan) {
            const LiveWallLayout before = *m_wallBeforePlan;
            m_wallBeforePlan.reset();
            giveBack(before);
        }
        return;
    }
    if (registry->runningPlanState != 1) {
        m_wallBeforePlan = liveWallNow();
    }
    if (m_wallBeforePlan) {
        m_wallBeforePlan->planName = name;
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
    if (m_wallBeforePlan && m_wallBeforePlan->planName != name) {
        m_wallBeforePlan.reset();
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
