// The controller's core: SDK start and clean-up, login, the organisation into the device trees,
// the record-type and SDK-time texts.

#include "client/controller/Client.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "client/controller/ClientPrivate.h"
#include "client/controller/MatrixDevices.h"
#include "client/controller/OrganizationPrint.h"
#include "client/controller/ProjectCommandHandler.h"
#include "client/controller/calls/ServerCalls.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/gps/GpsTracks.h"
#include "client/controller/live/LiveVideo.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/Playback.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/Trace.h"
#include "client/foundation/WireText.h"
#include "common/xml/OrganizationTree.h"

CClient* CClient::m_instance = nullptr;

namespace {

std::atomic<bool> g_running{false};
// The login wait handed to the SDK (which does not read it).
constexpr int kLoginWaitMs = 5000;
// The server call of a login: one at a time.
constexpr char kLoginCall[] = "login";

// A login's arguments as the SDK takes them, held by value for the worker.
struct LoginArguments {
    std::string server;
    unsigned port = 0;
    std::string user;
    std::string password;
};

LoginArguments loginArguments(const QString& server, const QString& port, const QString& user,
                              const QString& password) {
    bool ok = false;
    const unsigned portNumber = port.toUInt(&ok, 10);
    return {server.toLatin1().toStdString(), ok ? portNumber : 0, toGb18030(user).toStdString(),
            toGb18030(password).toStdString()};
}

// Blocks for the SDK's login. Any thread.
int loginToServer(const LoginArguments& login) {
    return P_Client_LoginServer(login.server.c_str(), login.port, login.user.c_str(),
                                login.password.c_str(), kLoginWaitMs);
}

// What follows a login's answer on the GUI thread: a successful one starts the print ahead.
void takeLoginResult(int result, COrganizationPrintAhead& printAhead, const CClientPrivate* notices,
                     size_t firstPrintBytes) {
    if (result >= 0 && notices) {
        printAhead.start(firstPrintBytes, notices->organizationNotices());
    }
}

// Record types: platform codes -> index 1..9 -> UI text key.
struct RecordTypeRow {
    int codes[2];
    const char* key;
};
const RecordTypeRow kRecordTypes[] = {
    {{11, 31}, "Playback.AlarmRecord"},   {{12, 32}, "Playback.MotionRecord"},
    {{13, 35}, "Playback.GeneralRecord"}, {{14, 36}, "Playback.ManualRecord"},
    {{20, 20}, "Playback.Picture"},       {{21, 21}, "Playback.AlarmPicture"},
    {{22, 22}, "Playback.MotionPicture"}, {{23, 23}, "Playback.GeneralPicture"},
    {{24, 24}, "Playback.ManualPicture"},
};

// Rebuilds the device model from the printed organisation and places its top rows.
void applyOrganization(CDeviceManager& devices, CDeviceTreeModel (&trees)[3],
                       PrintedOrganization& organization) {
    // The text is read straight into the device model (from its index when the print made ahead
    // read it); one outside the plain form (or one that the tree reader answers with a failure
    // code) is read into a tree first, as it always was.
    bool built = false;
    switch (organization.index) {
        case PrintedOrganization::Index::Read:
            devices.build(organization.records);
            built = true;
            break;
        case PrintedOrganization::Index::NotRead:
            built = devices.build(organization.text.get(),
                                  static_cast<std::size_t>(organization.printed));
            break;
        case PrintedOrganization::Index::Refused:
            break;
    }
    if (!built) {
        CYQOrganization tree;
        tree.Parse(organization.text.get());
        devices.build(&tree);
    }
    devices.placeTopDepartments(trees);
}

// The controller's signals that come from its parts: each part's own signal, relayed as it is
// sent (signal to signal, on the GUI thread: a pointer handed with it lives while it is
// delivered).

// Live video closed, or its failure's text for a window.
void relayLive(CLiveVideo* live, CClient* client) {
    QObject::connect(live, &CLiveVideo::videoClosed, client, &CClient::videoClosed);
    QObject::connect(live, &CLiveVideo::videoException, client, &CClient::videoException);
}

// A playback's end, failure and stop, its window's time axis and position, and what its search
// and download queue tell: the record ranges found, a picture record shown or failed.
void relayPlayback(CPlayback* playback, CClient* client) {
    QObject::connect(playback, &CPlayback::playBackFiled, client, &CClient::playBackFiled);
    QObject::connect(playback, &CPlayback::playBackClosed, client, &CClient::playBackClosed);
    QObject::connect(playback, &CPlayback::clearTimes, client, &CClient::clearTimes);
    QObject::connect(playback, &CPlayback::clearPlayTimes, client, &CClient::clearPlayTimes);
    QObject::connect(playback, &CPlayback::playTimes, client, &CClient::playTimes);
    QObject::connect(playback, &CPlayback::playProcess, client, &CClient::playProcess);
    QObject::connect(playback, &CPlayback::stopPicture, client, &CClient::stopPicture);
    CRecordSearch* search = playback->search();
    QObject::connect(search, &CRecordSearch::recordTimes, client,
                     QOverload<QDateTime, QDateTime, int>::of(&CClient::recordTimes));
    QObject::connect(search, &CRecordSearch::playTimes, client, &CClient::playTimes);
    CDownloadQueue* downloads = playback->downloads();
    QObject::connect(downloads, &CDownloadQueue::pictureFailed, client, &CClient::playBackFiled);
    QObject::connect(downloads, &CDownloadQueue::pictureReady, client, &CClient::playPicture);
}

// Uploaded positions, live and of played-back recordings, an upload switched off, a track read.
void relayGps(CGpsTracks* gps, CClient* client) {
    QObject::connect(gps, &CGpsTracks::positionRead, client, &CClient::setGPS);
    QObject::connect(gps, &CGpsTracks::playbackPositionRead, client, &CClient::setPlayBackGps);
    QObject::connect(gps, &CGpsTracks::uploadStopped, client, &CClient::cleanGps);
    QObject::connect(gps, &CGpsTracks::trackRead, client, &CClient::playbackPath);
}

// The window records' reopens and the windows that went reach the live part.
class LiveWindowOwner : public ILiveWindowOwner {
public:
    explicit LiveWindowOwner(CLiveVideo* live) : m_live(live) {}

    void reopenWindow(HWND window, const QString& channelId, int stream, int openType) override {
        m_live->onOpenVideo(window, channelId, stream, openType, QStringLiteral("ReConnect"));
    }
    void reopenOffline(const QString& channelId) override {
        m_live->onOfflineReconnection(channelId);
    }
    void windowDestroyed(HWND window) override { m_live->onWindowDestroyed(window); }

private:
    CLiveVideo* m_live;
};

}  // namespace

void registerSdkMetaTypes() {
    qRegisterMetaType<HWND>("HWND");
}

CClient* CClient::instance() {
    if (!m_instance) {
        m_instance = new CClient;
    }
    return m_instance;
}

void CClient::release() {
    delete m_instance;
    m_instance = nullptr;
}

bool CClient::isRunning() {
    return g_running;
}

CAlarmManager* CClient::alarms() {
    return m_instance && m_instance->m_private ? m_instance->m_private->alarmManager() : nullptr;
}

CClient::CmsLink CClient::cmsLink() const {
    return m_private ? m_private->cmsLink() : CmsLink::Up;
}

// The controller's parts and the device model's trees. The parts that are QObjects are the
// controller's children; the rest go with it.
struct CClient::Parts {
    std::unique_ptr<CWindowFiles> files;  // the clock and the windows' files
    CClientSettings* settings = nullptr;
    CDeviceTreeModel trees[3];  // views 0 to 2 of the device model
    CLiveVideo* live = nullptr;
    CGpsTracks* gps = nullptr;
    std::unique_ptr<COrganizationPrintAhead> printAhead;
    CClientDocuments* documents = nullptr;
    CPlayback* playback = nullptr;
    std::unique_ptr<ILiveWindowOwner> liveOwner;  // the window records' way to the live part
};

CClient::CClient(QObject* parent) : QObject(parent), m_parts(std::make_unique<Parts>()) {
    registerSdkMetaTypes();
    // The files read the settings' folders, the settings' mails the files' clock.
    m_parts->settings = new CClientSettings(this, [this] { return m_parts->files->now(); });
    m_parts->files = std::make_unique<CWindowFiles>(m_parts->settings->local(), this);
    for (int view = 0; view < 3; ++view) {
        m_parts->trees[view].setView(view);
    }
    LiveVideoContext live;
    live.files = m_parts->files.get();
    live.devices = [this] { return m_deviceManager; };
    live.forgetPlaybackStart = [this](HWND window) { m_parts->playback->forgetStart(window); };
    live.closePlayback = [this](HWND window) { m_parts->playback->closePlayback(window, false); };
    m_parts->live = new CLiveVideo(this, std::move(live));
    relayLive(m_parts->live, this);
    m_parts->liveOwner = std::make_unique<LiveWindowOwner>(m_parts->live);
    CPlayWndManager::setLiveOwner(m_parts->liveOwner.get());
    m_private = new CClientPrivate(this);
    m_parts->gps = new CGpsTracks(this);
    relayGps(m_parts->gps, this);
    m_deviceManager = new CDeviceManager;
    m_parts->printAhead = std::make_unique<COrganizationPrintAhead>();
    wireDeviceModel();
    connectPrivateNotices();
    CLiveVideo* liveVideo = m_parts->live;
    CClientDocuments* documents = new CClientDocuments(
        m_parts->settings->alarmSounds(),
        [liveVideo](int index, const QString& channelId, int stream, int openType) {
            liveVideo->openVideoByIndex(index, channelId, stream, openType);
        },
        this);
    m_parts->documents = documents;
    connect(documents, &CClientDocuments::alarmCfgUpdated, this, &CClient::alarmCfgUpdated);
    // Direct: the document's buffer lives only while the signal is delivered.
    connect(documents, &CClientDocuments::updateEMap, this, &CClient::updateEMap,
            Qt::DirectConnection);
    PlaybackContext playback;
    playback.settings = &m_parts->settings->local();
    playback.files = m_parts->files.get();
    playback.progress = &CClientPrivate::playbackCallBack;
    playback.progressUser = [this]() -> void* { return m_private; };
    playback.running = [] { return isRunning(); };
    playback.closeLiveSound = [liveVideo](HWND window) { liveVideo->onCloseSound(window); };
    playback.stopTalk = [liveVideo](const QString& deviceId) { liveVideo->onTalk(deviceId); };
    m_parts->playback = new CPlayback(this, std::move(playback));
    relayPlayback(m_parts->playback, this);
    loadLocalSettings();
    m_deviceManager->context().defaultFluency = m_parts->settings->local().defaultFluency;
}

CWindowFiles* CClient::windowFiles() const {
    return m_parts->files.get();
}

CLiveVideo* CClient::live() const {
    return m_parts->live;
}

CClientSettings* CClient::settings() const {
    return m_parts->settings;
}

CPlayback* CClient::playback() const {
    return m_parts->playback;
}

CGpsTracks* CClient::gps() const {
    return m_parts->gps;
}

CClientDocuments* CClient::documents() const {
    return m_parts->documents;
}

CDeviceTreeModel* CClient::getDeviceModel() {
    return &m_parts->trees[0];
}

CDeviceTreeModel* CClient::getCheckableDeviceModel() {
    return &m_parts->trees[1];
}

CDeviceTreeModel* CClient::getAlarmDeviceModel() {
    return &m_parts->trees[2];
}

void CClient::wireDeviceModel() {
    DeviceModelContext& model = m_deviceManager->context();
    model.deviceStatus = [this](const QString& id) { return getDeviceStatus(id); };
    model.channelDisconnected = [this](const QString& id) { disconnectChannel(id); };
    model.channelReconnected = [this](const QString& id) { reconnectedChannel(id); };
    model.channelDestroyed = [](CChannel* channel) {
        CPlayWndManager::instance()->forgetChannel(channel);
    };
    model.deviceDestroyed = [this](CDevice* device) { m_parts->live->deviceDestroyed(device); };
    model.deviceStateChanged = [this](CDevice* device, int state) {
        m_private->onChangeDeviceStatus(device->id, state);
    };
    // A state a rebuild finds changed goes the way of a notice, and never replaces one still
    // on its way: a vehicle that went offline while the link was down is logged and mailed
    // like any other.
    model.deviceStateFound = [this](const QString& id, int state) {
        if (m_private) {
            m_private->announceDeviceStatus(id, state);
        }
    };
    model.deviceWentOffline = [this](CDevice* device) {
        sendOfflineEmail(
            CInitLanguage::instance()->getString(QStringLiteral("Alarm.Device disconnect")),
            device);
    };
}

void CClient::connectPrivateNotices() {
    connect(m_private, &CClientPrivate::videoFailed, this, &CClient::onVideoFailed);
    connect(m_private, &CClientPrivate::playBackFiled, this, &CClient::onPlayBackFiled);
    connect(m_private, &CClientPrivate::process, this, &CClient::onSetProces);
    connect(m_private, &CClientPrivate::deviceStatusChanged, m_deviceManager,
            &CDeviceManager::updateDeviceStatus);
    connect(m_private, &CClientPrivate::deviceStatusChanged, this, &CClient::deviceStatusChanged);
    connect(m_private, &CClientPrivate::deviceListChanged, this, &CClient::updateDeviceInfo);
    // The preset list shows the camera of the active live window: a notice of another camera
    // leaves it alone.
    connect(m_private, &CClientPrivate::updatePrePoint, this, [this](const QString& channelId) {
        CPlayWndManager* registry = CPlayWndManager::instance();
        const CPlayWndInfo* active = registry->liveWindows().value(registry->activeWindow);
        if (active && active->channelId == channelId) {
            GetPrePonitData(channelId);
        }
    });
    connect(m_private, &CClientPrivate::captureFinished, this, &CClient::onOpenPicture);
    connect(m_private, &CClientPrivate::talkResult, this,
            [this](int result, int talkId, int, const QString&) {
                m_parts->live->talkFailed(result, talkId);
            });
}

CClient::~CClient() {
    clearUp();
    CPlayWndManager::setLiveOwner(nullptr);
}

int CClient::init() {
    P_Client_Init(&CClientPrivate::statusCallBack, m_private);
    P_Client_SetUploadDataCallBack(&CClientPrivate::uploadDataCallBack, m_private);
    P_Client_SetAlarmCallBack(&CClientPrivate::alarmCallBack, m_private);
    P_Client_SetTransPortCallBack(&CClientPrivate::transPortCallBack, m_private);
    P_Client_SetMediaProtocol(1);
    P_Client_SetVisitType(m_parts->settings->local().visitor ? 1 : 0);
    m_parts->playback->startWorker();
    g_running = true;
    m_parts->settings->loadAlarmSoundsWithDefaults();
    return 0;
}

void CClient::clearUp() {
    // The tour stops first: no pass may call into what is released below.
    CProjectCommandHandler::instance()->monitorProject()->stopProject();
    g_running = false;
    qCDebug(lcClient) << "-----------bRuning = false------------";
    m_parts->playback->stopWorker();
    // The recordings' split checks end with the recordings below: none runs on what is gone.
    m_parts->live->stopRecordCheck();
    m_parts->playback->stopRecordCheck();
    // The platform hears the program go: every stream and download is asked to stop before the
    // SDK logs out and ends. The live stops do not wait one by one: P_Client_ClearUp waits for
    // all of them together within one bound, then a bounded time for the log-out to leave.
    if (m_private) {
        windowFiles()->endRecordingsAtExit();
        for (int handle : CPlayWndManager::instance()->liveHandles().keys()) {
            P_Client_StopRealPlayByID(handle, false);
        }
        closeAllPlayback();
        m_parts->playback->downloads()->stopForClose();
    }
    // The print made ahead calls into the SDK, and so do the server calls still running; the
    // answers of the session that ends are dropped.
    m_parts->printAhead->drop();
    m_parts->settings->startWaitingWrites();
    CServerCalls::endAll();
    P_Client_ClearUp();
    // No SDK thread writes any more: a download cut short leaves no partial file behind.
    m_parts->playback->downloads()->removeUnfinishedFiles();
    // No callback runs any more: what the private part still has queued is dropped with it.
    delete m_private;
    m_private = nullptr;
    CErrorMessager::release();
    if (m_deviceManager) {
        // The registry goes first; the nodes destroyed after it have no records to tell.
        m_deviceManager->context().channelDestroyed = nullptr;
        m_deviceManager->context().deviceDestroyed = nullptr;
    }
    CPlayWndManager::release();
    takeTreeRows();
    m_parts->playback->search()->reset();
    m_parts->gps->endPathSearch();
    delete m_deviceManager;
    m_deviceManager = nullptr;
    m_parts->settings->releaseMailSender();
}

int CClient::login(const QString& server, const QString& port, const QString& user,
                   const QString& password) {
    const int result = loginToServer(loginArguments(server, port, user, password));
    takeLoginResult(result, *m_parts->printAhead, m_private, m_firstOrganizationPrintBytes);
    if (result == 0) {
        m_parts->documents->sessionStarted();
    }
    return result;
}

// The SDK waits for the login's steps (25 s at most) on a worker. False, and nothing sent, while
// a login runs; loginAnswered brings the result, after a success started the print ahead.
bool CClient::startLogin(const QString& server, const QString& port, const QString& user,
                         const QString& password) {
    const auto job = [login = loginArguments(server, port, user, password)] {
        return loginToServer(login);
    };
    const auto done = [this](int result) {
        takeLoginResult(result, *m_parts->printAhead, m_private, m_firstOrganizationPrintBytes);
        if (result == 0) {
            m_parts->documents->sessionStarted();
        }
        emit loginAnswered(result);
    };
    return CServerCalls::run(this, kLoginCall, job, done) == CServerCalls::Start::Started;
}

void CClient::takeTreeRows() {
    for (CDeviceTreeModel& model : m_parts->trees) {
        model.setRoot(nullptr);
    }
}

void CClient::updateDeviceInfo() {
    if (!m_deviceManager) {
        return;
    }
    std::unique_ptr<PrintedOrganization> organization =
        m_parts->printAhead->take(m_private ? m_private->organizationNotices() : 0);
    if (!organization) {
        organization = organizationprint::print(m_firstOrganizationPrintBytes);
    }
    if (organization->none) {
        return;
    }
    if (organization->printed > 0) {
        applyOrganization(*m_deviceManager, m_parts->trees, *organization);
    }
    emit expand();
    loadAlarmConfig();
}

void CClient::setFirstOrganizationPrintBytes(size_t bytes) {
    m_firstOrganizationPrintBytes = bytes > 0 ? bytes : 1;
}

QString CClient::getDeviceName(const QString& deviceId) const {
    return ::getDeviceName(deviceId);
}

QString CClient::getChannelName(const QString& channelId) const {
    return ::getChannelName(channelId);
}

QString CClient::getDeviceNameOfChannel(const QString& channelId) const {
    return ::getDeviceNameOfChannel(channelId);
}

QString CClient::getDeviceIdOfChannel(const QString& channelId) const {
    return ::getDeviceIdOfChannel(channelId);
}

QString CClient::getChannelId(const QString& deviceId, int number) const {
    return ::getChannelId(deviceId, number);
}

bool CClient::isSingleChannelDevice(const QString& deviceId) const {
    CDevice* device = findDevice(deviceId);
    return device && device->singleNode;
}

int CClient::getDeviceStatus(const QString& deviceId) const {
    return P_Client_GetDeviceStatus(toGb18030(deviceId).constData());
}

void CClient::appendMatrixDevice(char* xml, char* out, int length) {
    if (!isEmbeddedBuild()) {
        return;
    }
    matrixdevices::appendTo(
        xml, CInitLanguage::instance()->appPath() + QStringLiteral("/MatrixDeviceList.xml"), out,
        length);
}

int CClient::recordTypeIndex(int code) {
    for (int i = 0; i < static_cast<int>(std::size(kRecordTypes)); ++i) {
        for (int c : kRecordTypes[i].codes) {
            if (c == code) {
                return i + 1;
            }
        }
    }
    return 0;
}

QString CClient::recordTypeText(int type, int mode) {
    const int index = mode == 2 ? recordTypeIndex(type) : type;
    if (index < 1 || index > static_cast<int>(std::size(kRecordTypes))) {
        return uiText(QStringLiteral("Playback.Record"));
    }
    return uiText(QLatin1String(kRecordTypes[index - 1].key));
}

QString CClient::formatSdkTime(const P_Client_TIME& t) const {
    const QDateTime time(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    return time.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

#include "moc_Client.cpp"
