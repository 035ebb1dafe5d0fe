// Dispatch of the live-video codes and the start of a live stream: the server path (CMS video
// address, SETUP, PLAY) and the device path.
// It runs past 60 lines: OnVideoUrl takes the CMS's video address through each way the waiting
// channel may have ended meanwhile (stopped, cancelled, refused, served already, gone from the
// store) before it starts the session, in the order the stop paths rely on. It is past 600 lines:
// the server and the device path of a start share the channel table and its reports.

#include "sdk/media/live/RealMonitorProcessor.h"

#include <algorithm>
#include <cstring>

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/servers/AddressHelpers.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/decode/DecodePortPool.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"

namespace {

// Reads at most 31 characters, so an id that fills its field without a terminator is still
// bounded.
std::string ChannelOf(const P_Client_RealPlayParam& request) {
    return std::string(request.channelId, strnlen(request.channelId, 31));
}

// Atomic so that NextMediaKey can be called from any thread. The first key handed out is 1, which
// keeps 0, a new record's rtspKey, free to mean no module.
std::atomic<int64_t> g_mediaKey{0};

}  // namespace

int64_t NextMediaKey() {
    return ++g_mediaKey;
}

CRealMonitorProcessor::CRealMonitorProcessor(CLogicMdl* owner, CProcessorBase* parent)
    : CProcessorBase(parent ? parent : owner, kParticipant), m_owner(owner) {}

CRealMonitorProcessor::~CRealMonitorProcessor() {
    // Must come first: the tables below are used by the processor's thread and are cleared here
    // without a lock.
    Stop();
    // Nothing runs on the processor's thread any more: give every port back, stop the recorder
    // streams, and free the sessions (each stops its RTSP module first).
    for (auto& entry : m_deviceSessions) {
        // The recorder library delivers into the session object, so its stream ends before the
        // session is freed.
        DeviceLiveAccess().StopLive(entry.second->deviceId, entry.second->realPlayHandle);
        ReleaseSessionDecoders(*entry.second);
    }
    for (auto& module : m_serverSessions) {
        for (auto& entry : module.second) {
            ReleaseSessionDecoders(*entry.second);
        }
    }
    m_deviceSessions.clear();
    m_serverSessions.clear();
    m_rtspModules.clear();
    m_closing.FreeExpired(true);
}

CDataStore& CRealMonitorProcessor::Store() {
    return m_owner->Store();
}

// Each pass handles the messages first and the time limits afterwards, so a CMS answer processed
// in this pass still counts even if its deadline has just gone by.
int CRealMonitorProcessor::Run() {
    int result = CProcessorBase::Run();
    m_closing.FreeExpired(false);
    FailUnansweredRequests();
    return result;
}

// How long the processor may sleep, as the nearest of the closing sessions' time and the address
// deadlines. A negative value means nothing is due. With 300 ms due from m_closing and a deadline
// 800 ms ahead the result is 300; a deadline already past gives 0.
int CRealMonitorProcessor::NextDutyInMs() {
    int due = m_closing.DueInMs();
    const int64_t now = Now();
    for (const auto& entry : m_channels) {
        const LiveChannelRecord& record = entry.second;
        if (record.state == kChannelAddressRequested && record.addressDeadlineMs > 0) {
            const int in = static_cast<int>(std::max<int64_t>(0, record.addressDeadlineMs - now));
            due = due < 0 ? in : std::min(due, in);
        }
    }
    return due;
}

// Gives up channels whose video address did not come in time and tells their waiting plays. It
// tests the same state and deadline as NextDutyInMs; if the two differed, the thread could wake
// with nothing to do or sleep past a deadline.
void CRealMonitorProcessor::FailUnansweredRequests() {
    const int64_t now = Now();
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        LiveChannelRecord& record = it->second;
        if (record.state != kChannelAddressRequested || record.addressDeadlineMs <= 0 ||
            now < record.addressDeadlineMs) {
            ++it;
            continue;
        }
        // A grant that still comes finds no record and is stopped (OnVideoUrl).
        ReportWaiting(record, kLiveCmsUnanswered, 0);
        // Ends the record that the reference above points to, so the report has to come before it.
        // The returned iterator carries the loop on.
        it = m_channels.erase(it);
    }
}

// Takes answers whose request is no longer known. A granted video is still open at the CMS, so it
// is stopped there, and its number is read before the response goes to the base class.
void CRealMonitorProcessor::OnUnmatchedResponse(const LogicMsg& response) {
    if (response.body.code == kCmsRequestVideo && response.body.result == kBusOk) {
        if (auto* video = dynamic_cast<CYQCUVideoResponse*>(response.body.message)) {
            SendStopVideo(video->session);
        }
    }
    CProcessorBase::OnUnmatchedResponse(response);
}

// Takes the codes whose sender expects an answer. Starting a stream is not among them: it arrives
// as a notification and is reported per play through Report.
int CRealMonitorProcessor::OnRequest(const LogicMsg& msg) {
    switch (msg.body.code) {
        case kLiveStop:
            return StopPlay(msg);
        case kLiveStartRecord:
        case kLiveStopRecord:
            return WindowAction(msg);
        default:
            return kLiveNotHandled;
    }
}

int CRealMonitorProcessor::OnResponse(const LogicMsg& response, const LogicMsg& request) {
    if (response.body.code == kCmsRequestVideo) {
        // OnVideoUrl releases the answer's message itself, so this path returns before DropMsg;
        // going on would release it twice.
        OnVideoUrl(response, request);
        return 0;
    }
    RouteRtspAnswer(response, request, *this);
    DropMsg(response);
    return 0;
}

// Handles what needs no answer. The message is dropped once at the end for all codes, so the
// handlers called here must not release it.
int CRealMonitorProcessor::OnNotify(const LogicMsg& msg) {
    switch (msg.body.code) {
        case kLiveStart:
            StartPlay(msg);
            break;
        case kLiveFluency:
        case kLiveCapture:
        case kLiveSoundOn:
        case kLiveSoundOff:
        case kLiveColor:
        case kLiveDisplayRegion:
        case kLiveOsd:
            WindowAction(msg);
            break;
        case kLiveMediaServerLost:
            OnMediaServerLost(msg);
            break;
        case kLiveServerStopVideo:
            OnServerStopVideo(msg);
            break;
        case kLiveRecheckRights:
            RecheckRights();
            break;
        case kLiveRecordFailed:
            // Told from the processor's thread, as every live status is.
            TellRecordNotWritten(msg.body.window, LiveView(msg.body).FilePath());
            break;
        case kLiveStreamBroken:
            OnStreamBroken(msg);
            break;
        default:
            break;
    }
    DropMsg(msg);  // frees an on-screen text that came with the message
    return 0;
}

// Called on the thread that delivers the stream, so it leaves the channel tables alone and posts a
// message to this same processor. The message names the session by id and channel, not by pointer,
// because the session may be gone when OnNotify handles it.
int CRealMonitorProcessor::OnSessionEvent(int code, CRealMonitorSession* session) {
    LogicMsg msg;
    msg.body.code = kLiveStreamBroken;
    msg.body.kind = kLogicNotify;
    LiveView broken(msg.body);
    broken.SetStreamBroken(code, session->SessionId());
    broken.SetChannelId(session->ChannelId().c_str());
    msg.src.module = kModuleLiveVideo;
    msg.dst.module = kModuleLiveVideo;
    Post(msg);
    return 0;
}

// Like OnSessionEvent, moves the news from the stream's thread to the processor's. The window and
// path travel in the message and come back out in OnNotify.
void CRealMonitorProcessor::OnRecordWriteFailed(HWND window, const std::string& path,
                                                CRealMonitorSession* session) {
    LogicMsg msg;
    msg.body.code = kLiveRecordFailed;
    msg.body.kind = kLogicNotify;
    msg.body.window = window;
    LiveView failed(msg.body);
    failed.SetChannelId(session->ChannelId().c_str());
    failed.SetFilePath(path.c_str());
    msg.src.module = kModuleLiveVideo;
    msg.dst.module = kModuleLiveVideo;
    Post(msg);
}

// Goes straight to the store on the stream's thread, without a message and without touching the
// channel tables.
int CRealMonitorProcessor::OnUploadData(const char* channelId, const char* data, int length) {
    Store().SetLiveUploadData(channelId, data, length);
    return 0;
}

// ---- start ----------------------------------------------------------------------------------

void CRealMonitorProcessor::StartPlay(const LogicMsg& msg) {
    // The message carries just the play number; the caller's parameters wait in the store under
    // it. If they are gone, the play is answered with kLiveNoRequest.
    const LiveView start(msg.body);
    const int32_t play = start.PlayNumber();
    P_Client_RealPlayParam request;
    if (!Store().RealPlays().Get(play, &request)) {
        Report(kLiveNoRequest, 0, play);
        return;
    }
    LiveChannelRecord* record = FindChannel(ChannelOf(request));
    // The last viewer left before the CMS answered, and now someone wants the channel again. While
    // the address is still awaited, the old record is replaced by a new request. Say play 5 was
    // cancelled and play 6 starts: the answer for 5 then meets a record of play 6, and OnVideoUrl
    // stops that grant.
    if (record != nullptr && record->cancelled) {
        record->cancelled = false;
        if (record->state == kChannelAddressRequested) {
            m_channels.erase(record->channelId);  // asked again from the start
            record = nullptr;
        }
    }
    if (record != nullptr) {
        JoinChannel(*record, request, play);
    } else {
        StartNewChannel(request, play, start.MediaProtocol());
    }
}

// Adds a play to a channel that already has a record. What happens depends on how far the stream
// is: before PLAY is sent the wishes are noted in the record, afterwards they are applied to the
// session at once.
void CRealMonitorProcessor::JoinChannel(LiveChannelRecord& record,
                                        const P_Client_RealPlayParam& request, int32_t play) {
    const HWND window = request.window;
    // Callers know a play by this id; inside the processor the bare play number is used.
    const int32_t id = play + P_CLIENT_LIVE_ID_BASE;
    if (record.state < kChannelPlaySent) {
        // Still being set up: the window gets its decoder when SETUP is answered and its
        // result when PLAY is.
        if (window) {
            record.windows[window] = play;
        }
        if (request.streamCallback) {
            record.AddStreamViewer({request.streamCallback, request.user, id});
        }
        if (request.frameCallback) {
            record.frameCallback = {request.frameCallback, request.user, id};
        }
        // ReportWaiting answers the play together with the creator, with the same result unless
        // its own decoder fails first.
        record.waitingPlays.push_back(play);
        return;
    }
    CRealMonitorSession* session = FindSession(record);
    if (session == nullptr) {
        Report(kLiveNoSession, 0, play);
        return;
    }
    // A window that already has a decoder in this session keeps it, so asking again for the same
    // window takes no second port.
    if (window && request.display && !session->FindWindowDecoder(window)) {
        const int port = AllocDecodePort();
        // The port is obtained before the record is changed, so a failure here leaves nothing to
        // undo.
        if (port < 0) {
            Report(kLiveNoPort, 0, play);  // the window does not join
            return;
        }
        session->AddWindow(window, port, &record, 1);
    }
    if (window) {
        record.windows[window] = play;
    }
    if (request.streamCallback) {
        record.AddStreamViewer({request.streamCallback, request.user, id});
        // The newest viewer takes over the delivery; earlier ones stay in the record's list.
        session->SetStreamCallback(request.streamCallback, request.user, id);
    }
    if (request.frameCallback) {
        record.frameCallback = {request.frameCallback, request.user, id};
        session->SetFrameCallback(request.frameCallback, request.user, id, window);
    }
    // With PLAY sent but not yet answered the result is still open, so the play waits for
    // OnPlayAnswer.
    if (record.state == kChannelRunning) {
        Report(kLiveOk, 0, play);
    } else {
        record.waitingPlays.push_back(play);
    }
}

// Checks the right to watch before anything is created, so a refused play leaves no record or
// session. Then it picks the way to the stream.
void CRealMonitorProcessor::StartNewChannel(const P_Client_RealPlayParam& request, int32_t play,
                                            int64_t protocol) {
    const std::string channel = ChannelOf(request);
    switch (Store().CheckLiveRight(channel, 0)) {
        case kRightAllowed:
            break;
        case kRightRefused:
            Report(kLiveNoRight, 0, play);
            return;
        case kRightOffline:
            Report(kLiveDeviceOffline, 0, play);
            return;
        default:
            Report(kLiveMissing, 0, play);
            return;
    }
    // The direct way needs both a nonzero visitType and a device that is not limited to the
    // server.
    if (Store().visitType.load() != 0 && !Store().IsServerOnlyDevice(channel)) {
        StartDevicePath(request, play);
    } else {
        StartServerPath(request, play, protocol);
    }
}

// Starts the stream on the recorder within this call, so the record begins as running, the play
// never waits, and the result is reported before returning. Until the two table entries near the
// end, session and record are local and an early return frees them.
void CRealMonitorProcessor::StartDevicePath(const P_Client_RealPlayParam& request, int32_t play) {
    const std::string channel = ChannelOf(request);
    std::string deviceId;
    ChannelRecord channelRecord;
    if (Store().GetChannelDeviceId(channel, &deviceId) != 0 ||
        Store().GetChannel(channel, &channelRecord) != 0) {
        Report(kLiveMissing, 0, play);
        return;
    }
    const int32_t sessionId = ++m_sessionCounter;
    auto session = std::make_unique<CRealMonitorSession>(kPlayerH264Play, sessionId, channel,
                                                         NextMediaKey(), this, &Store());
    int handle = 0;
    // The session is handed over as the receiver of the stream before it is in any table; on
    // failure it is freed when this method returns.
    const int started = DeviceLiveAccess().StartLive(Store(), deviceId, channelRecord.index,
                                                     session.get(), &handle);
    if (started != 0) {
        // Two codes are passed on to the caller as they are; any other failure becomes
        // kLiveNoSession.
        Report(
            started == kLiveMissing || started == kLiveDeviceLoginFailed ? started : kLiveNoSession,
            0, play);
        return;
    }
    session->realPlayHandle = handle;
    session->deviceId = deviceId;
    session->SetOwner(this);
    LiveChannelRecord record;
    record.channelId = channel;
    record.state = kChannelRunning;
    record.device = true;
    record.streamType = request.streamType;
    record.sessionId = sessionId;
    const HWND window = request.window;
    if (window && request.display) {
        const int port = AllocDecodePort();
        if (port < 0) {
            // The recorder's stream stops before its session is freed.
            DeviceLiveAccess().StopLive(deviceId, handle);
            Report(kLiveNoPort, 0, play);
            return;
        }
        session->AddWindow(window, port, &record, 1);
    }
    if (window) {
        record.windows[window] = play;
    }
    const int32_t id = play + P_CLIENT_LIVE_ID_BASE;
    if (request.streamCallback) {
        // A viewer without a window keeps the stream as a window does.
        record.AddStreamViewer({request.streamCallback, request.user, id});
        session->SetStreamCallback(request.streamCallback, request.user, id);
    }
    if (request.frameCallback) {
        session->SetFrameCallback(request.frameCallback, request.user, id, window);
    }
    // Session and record enter their tables before the result is reported, so a request that
    // follows the report can find both.
    m_deviceSessions[sessionId] = std::move(session);
    m_channels[channel] = std::move(record);
    Report(kLiveOk, 0, play);
    Store().SetChannelState(channel, kChannelRunning);
    Store().SetChannelSession(channel, request.streamType);
}

// Asks the CMS for the video address and enters a record that waits for it. The stream then
// advances with the answers, through OnVideoUrl, OnSetupAnswer and OnPlayAnswer.
void CRealMonitorProcessor::StartServerPath(const P_Client_RealPlayParam& request, int32_t play,
                                            int64_t protocol) {
    LogicMsg ask;
    ask.body.code = kCmsRequestVideo;
    ask.body.kind = kLogicRequest;
    LiveView asked(ask.body);
    // OnVideoUrl reads this number back from the request to find the parameters and to tell
    // whether the record is still the one that asked.
    asked.SetPlayNumber(play);
    asked.SetMediaProtocol(protocol);
    ask.src.module = kModuleLiveVideo;
    ask.dst.module = kModuleCms;
    Send(ask);

    const int32_t id = play + P_CLIENT_LIVE_ID_BASE;
    LiveChannelRecord record;
    record.channelId = ChannelOf(request);
    record.state = kChannelAddressRequested;
    record.streamType = request.streamType;
    record.playNumber = play;
    // From here FailUnansweredRequests may give the channel up, as long as it is still in the
    // address state.
    record.addressDeadlineMs = Now() + Timeouts().cmsMediaAnswerMs;
    // The creator waits in the same list as later joiners, so one ReportWaiting call answers them
    // together.
    record.waitingPlays.push_back(play);
    if (request.window) {
        record.windows[request.window] = play;
    }
    if (request.streamCallback) {
        record.AddStreamViewer({request.streamCallback, request.user, id});
    }
    if (request.frameCallback) {
        record.frameCallback = {request.frameCallback, request.user, id};
    }
    m_channels[record.channelId] = std::move(record);
    // Progress steps of a server start: 2 when the address is asked for, 3 when SETUP is sent, 4
    // when PLAY is sent.
    Progress(2, play, request.window);
}

// Takes the CMS's answer to a video request. A grant opens a session at the CMS, so each exit that
// does not use it sends a stop first. Otherwise the session and its RTSP module are built and
// SETUP is sent.
void CRealMonitorProcessor::OnVideoUrl(const LogicMsg& answer, const LogicMsg& request) {
    auto* video = dynamic_cast<CYQCUVideoResponse*>(answer.body.message);
    // Releases the message on whichever return is taken. Video points into that message, so it
    // stays usable until the method ends.
    struct Release {
        PQ_IAddRefAble* message;
        ~Release() {
            if (message) {
                message->Release();
            }
        }
    } release{answer.body.message};
    const int32_t result = answer.body.result;
    // Without a message of the right type there is no session number to stop, so an OK answer
    // lacking it is handled as not granted.
    const bool granted = result == kBusOk && video != nullptr;
    const int32_t play = LiveView(request.body).PlayNumber();

    P_Client_RealPlayParam live;
    if (!Store().RealPlays().Get(play, &live)) {
        if (granted) {
            SendStopVideo(video->session);
        }
        return;
    }
    LiveChannelRecord* record = FindChannel(ChannelOf(live));
    if (record != nullptr && record->playNumber != play) {
        // The answer of an earlier request (given up, or cancelled and asked again): the
        // record waits for its own.
        if (granted) {
            SendStopVideo(video->session);
        }
        return;
    }
    // Nobody waits for the stream any more: the record timed out or was stopped, or its last
    // viewer cancelled. A cancelled record was kept for this answer and goes now.
    if (record == nullptr || record->cancelled) {
        if (granted) {
            SendStopVideo(video->session);
        }
        if (record != nullptr) {
            m_channels.erase(record->channelId);
        }
        return;
    }
    if (!granted) {
        if (record->state == kChannelAddressRequested) {
            // An OK result without a video message is reported as kLiveMissing, since passing
            // kBusOk on would tell the plays that they had succeeded.
            ReportWaiting(*record, result != kBusOk ? result : kLiveMissing,
                          AnswerView(answer.body).StatusWord());
            m_channels.erase(record->channelId);
        }
        return;
    }
    if (record->state > kChannelAddressRequested) {
        SendStopVideo(video->session);  // the channel is already being served
        return;
    }
    ChannelRecord channel;
    DeviceRecord device;
    // The channel and device must still be in the store and the address must pass its check before
    // any of it is parsed. The grant is given back and the plays are told in the same step.
    if (Store().GetChannel(record->channelId, &channel) != 0 ||
        Store().GetDevice(channel.deviceId, &device) != 0 || !IsCleanMediaUrl(video->url)) {
        SendStopVideo(video->session);
        ReportWaiting(*record, kLiveMissing, 0);
        m_channels.erase(record->channelId);
        return;
    }

    ModuleAddress address;
    char primary[256] = {}, alternate[256] = {}, host[kUrlHostMax + 1];
    SplitAlternateAddress(primary, sizeof primary, video->url, alternate, sizeof alternate);
    // The host buffer serves both addresses, so the first host is copied out before the alternate
    // is parsed. An address that cannot be parsed is left with an empty host and port 0.
    if (ParseUrlHostPort(host, sizeof host, primary, &address.port) == 0) {
        address.host = host;
    } else {
        address.port = 0;
    }
    if (alternate[0] &&
        ParseUrlHostPort(host, sizeof host, alternate, &address.alternatePort) == 0) {
        address.alternateHost = host;
    } else {
        address.alternatePort = 0;
    }
    // The key identifies this session's RTSP module and is used in the module, address and session
    // tables alike; answers bring it back as ModuleKey.
    const int64_t key = NextMediaKey();
    const int32_t sessionId = ++m_sessionCounter;
    auto session = std::make_unique<CRealMonitorSession>(device.vendor, sessionId,
                                                         record->channelId, key, this, &Store());
    CRTSPClientCommMdl* module = session->RtspModule();
    // The addresses are set before Start, so the module has them from its first step.
    module->SetAddress(address.host.c_str(), address.port, address.alternateHost.c_str(),
                       address.alternatePort);
    module->Start();
    m_rtspModules[key] = module;
    m_moduleAddresses[key] = address;
    session->SetOwner(this);
    session->cmsVideoNumber = video->session;
    session->url = primary;  // requests name the primary address
    session->token = video->token;
    // Leaving the address state takes the record out of the deadline check, and a second grant for
    // the same play would now be stopped.
    record->state = kChannelSetupSent;
    record->rtspKey = key;
    record->sessionId = sessionId;
    // Taken before the move: the table takes over the ownership, while the object itself stays
    // where it is.
    CRealMonitorSession& started = *session;
    // Entered before SETUP goes out, because OnSetupAnswer looks the session up by this key and
    // id.
    m_serverSessions[key][sessionId] = std::move(session);
    started.setupPending = true;
    SendRtsp(started, kCodeRtspSetup);
    Progress(3, record->playNumber, live.window);
}

// Takes the server's answer to SETUP, gives the waiting windows their decoders and sends PLAY.
void CRealMonitorProcessor::OnSetupAnswer(const LogicMsg& answer, const LogicMsg&) {
    // Tried first, because an answer that arrives late may belong to a session already being
    // closed, and it then needs no further handling here.
    if (CloseLateSetup(answer)) {
        return;
    }
    CRealMonitorSession* session =
        FindServerSession(RtspView(answer.body).ModuleKey(), answer.body.contextId);
    if (session != nullptr) {
        // A SETUP the server left unanswered may still be answered: the session is kept for a
        // while once it has failed, so that what a late answer sets up is torn down.
        session->setupPending = RtspView(answer.body).Unanswered();
    }
    LiveChannelRecord* record = session ? FindChannel(session->ChannelId()) : nullptr;
    if (record == nullptr) {
        return;  // the session has gone since
    }
    if (answer.body.result != kBusOk) {
        FailServerSession(session, answer.body.result);
        return;
    }
    // Copied because AttachWaitingWindows can fail the whole channel, which ends both session and
    // record. The lookup by name below tells whether they still exist before either is used again.
    const std::string channel = session->ChannelId();
    // SendRtsp puts this into later requests, so it has to be stored before PLAY is sent.
    session->rtspSession = RtspView(answer.body).AnsweredSession();
    record->state = kChannelPlaySent;
    AttachWaitingWindows(*session, *record);
    if (FindChannel(channel) == nullptr) {
        return;  // failed for want of a port
    }
    // Only the latest viewer is attached, as the session delivers to one stream callback. Frame
    // callbacks were set by AttachWaitingWindows.
    if (const auto viewer = record->LatestStreamViewer()) {
        session->SetStreamCallback(viewer.function, viewer.user, viewer.id);
    }
    SendRtsp(*session, kCodeRtspPlay);
    P_Client_RealPlayParam creator;
    // The creator may have left while others joined, and the progress is then sent without a
    // window.
    const bool known = Store().RealPlays().Get(record->playNumber, &creator);
    Progress(4, record->playNumber, known ? creator.window : nullptr);
}

// Every play that waited for the stream gets a decoder for its window now.
void CRealMonitorProcessor::AttachWaitingWindows(CRealMonitorSession& session,
                                                 LiveChannelRecord& record) {
    for (auto it = record.waitingPlays.begin(); it != record.waitingPlays.end();) {
        const int32_t play = *it;
        P_Client_RealPlayParam request;
        if (!Store().RealPlays().Get(play, &request)) {
            // The play's parameters are gone, so it is taken off the list without a report.
            it = record.waitingPlays.erase(it);
            continue;
        }
        const HWND window = request.window;
        // The window may have been taken by a later play. If plays 5 and 6 both named it, the
        // record holds 6, so 5 gets no port and 6 gets the decoder.
        auto shown = record.windows.find(window);
        if (window && shown != record.windows.end() && shown->second == play &&
            !session.FindWindowDecoder(window)) {
            const int port = AllocDecodePort();
            // Without a port for the creator the whole channel fails. FailServerSession erases the
            // record and with it the list being walked, so the loop must end at once.
            if (port < 0 && play == record.playNumber) {
                FailServerSession(&session, kLiveNoPort);
                return;
            }
            // A joiner without a port drops out alone: its window leaves the record, it gets its
            // own result, and it is taken off the list so that PLAY's answer does not report it
            // again.
            if (port < 0) {
                record.windows.erase(shown);
                Report(kLiveNoPort, 0, play);
                it = record.waitingPlays.erase(it);
                continue;
            }
            session.AddWindow(window, port, &record, request.display);
        }
        if (request.frameCallback) {
            session.SetFrameCallback(request.frameCallback, request.user,
                                     play + P_CLIENT_LIVE_ID_BASE, window);
        }
        ++it;
    }
}

// The last step of a server start. The session is looked up again by key and id, since it may have
// been stopped while PLAY was under way.
void CRealMonitorProcessor::OnPlayAnswer(const LogicMsg& answer, const LogicMsg&) {
    CRealMonitorSession* session =
        FindServerSession(RtspView(answer.body).ModuleKey(), answer.body.contextId);
    LiveChannelRecord* record = session ? FindChannel(session->ChannelId()) : nullptr;
    if (record == nullptr) {
        return;
    }
    if (answer.body.result != kBusOk) {
        FailServerSession(session, answer.body.result);
        return;
    }
    // From now on JoinChannel answers new plays itself, so the list emptied by the next call does
    // not fill again.
    record->state = kChannelRunning;
    ReportWaiting(*record, kLiveOk, 0);
    Store().SetChannelState(record->channelId, kChannelRunning);
    Store().SetChannelSession(record->channelId, record->streamType);
}

// Ends a channel whose start failed. The name is copied first because the session is dropped
// before the record is erased. After this call, the caller's session and record pointers are no
// longer valid.
void CRealMonitorProcessor::FailServerSession(CRealMonitorSession* session, int32_t result) {
    const std::string channel = session->ChannelId();
    StopServerSession(*session);
    if (LiveChannelRecord* record = FindChannel(channel)) {
        ReportWaiting(*record, result, 0);
    }
    DropServerSession(session);
    m_channels.erase(channel);
}

// ---- lookups and messages -------------------------------------------------------------------

LiveChannelRecord* CRealMonitorProcessor::FindChannel(const std::string& channelId) {
    // Map entries do not move, so the returned pointer stays good while other channels come and
    // go, until this channel is erased.
    auto it = m_channels.find(channelId);
    return it == m_channels.end() ? nullptr : &it->second;
}

bool CRealMonitorProcessor::UsesDeviceTable(const LiveChannelRecord& record) {
    return record.device && !Store().IsServerOnlyDevice(record.channelId);
}

// Device sessions are found by session id alone, server sessions by module key and session id.
// Null means the session has ended, which callers must expect.
CRealMonitorSession* CRealMonitorProcessor::FindSession(const LiveChannelRecord& record) {
    if (UsesDeviceTable(record)) {
        auto it = m_deviceSessions.find(record.sessionId);
        return it == m_deviceSessions.end() ? nullptr : it->second.get();
    }
    return FindServerSession(record.rtspKey, record.sessionId);
}

CRealMonitorSession* CRealMonitorProcessor::FindServerSession(int64_t key, int32_t sessionId) {
    auto module = m_serverSessions.find(key);
    if (module == m_serverSessions.end()) {
        return nullptr;
    }
    auto it = module->second.find(sessionId);
    return it == module->second.end() ? nullptr : it->second.get();
}

// Sends one play's result to the API module. Extra carries the server's status word where there is
// one, otherwise 0.
void CRealMonitorProcessor::Report(int32_t result, int32_t extra, int32_t play) {
    LogicMsg msg;
    msg.body.code = kLiveEventResult;
    msg.body.kind = kLogicNotify;
    LiveView(msg.body).SetResult(result, extra, play);
    msg.src.module = kModuleLiveVideo;
    msg.dst.module = kModuleApi;
    Send(msg);
}

void CRealMonitorProcessor::ReportWaiting(LiveChannelRecord& record, int32_t result,
                                          int32_t extra) {
    for (int32_t play : record.waitingPlays) {
        Report(result, extra, play);
    }
    // Emptied so that a later failure or success does not answer the same plays twice.
    record.waitingPlays.clear();
}

// Tells of trouble with a channel as a whole, so it carries the channel id where Report carries a
// play number.
void CRealMonitorProcessor::ReportException(int32_t code, const std::string& channelId) {
    LogicMsg msg;
    msg.body.code = kLiveEventException;
    msg.body.kind = kLogicNotify;
    LiveView(msg.body).SetException(code, channelId.c_str());
    msg.src.module = kModuleLiveVideo;
    msg.dst.module = kModuleApi;
    Send(msg);
}

void CRealMonitorProcessor::Progress(int param, int32_t play, HWND window) {
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_LIVE, param, "",
                                       play + P_CLIENT_LIVE_ID_BASE, window);
}

// Gives a granted video back to the CMS under the number from its own answer. It goes out as a
// notification, so no answer is awaited.
void CRealMonitorProcessor::SendStopVideo(uint32_t cmsVideoNumber) {
    LogicMsg msg;
    msg.body.code = kCmsStopVideo;
    msg.body.kind = kLogicNotify;
    LiveView(msg.body).SetCmsVideoNumber(static_cast<int32_t>(cmsVideoNumber));
    msg.src.module = kModuleLiveVideo;
    msg.dst.module = kModuleCms;
    Send(msg);
}

void CRealMonitorProcessor::SendRtsp(CRealMonitorSession& session, int32_t code) {
    LogicMsg msg;
    msg.body.code = code;
    msg.body.kind = kLogicRequest;
    RtspView words(msg.body);
    words.SetTarget(session.url.c_str(), static_cast<int32_t>(session.token),
                    session.rtspSession.c_str());
    // The answer brings this id back, and together with the module key it leads to the session.
    msg.body.contextId = session.SessionId();
    // SETUP alone carries the play number; if the channel's record is gone, the word stays unset.
    if (code == kCodeRtspSetup) {
        if (LiveChannelRecord* record = FindChannel(session.ChannelId())) {
            words.SetPlayNumber(record->playNumber);
        }
    }
    msg.src.module = kModuleLiveVideo;
    // Sent to the session's own module object, so the message needs no destination module.
    Send(msg, session.RtspModule());
}

void CRealMonitorProcessor::Answer(const LogicMsg& request, int32_t result) {
    LogicMsg response;
    MakeResponseMsg(&response, request, result);
    Send(response);
}

std::unique_ptr<CProcessorBase> CreateLiveVideoProcessor(int module, CLogicMdl* core) {
    // Null tells the core that another factory is responsible for this module number.
    if (module != kModuleLiveVideo) {
        return nullptr;
    }
    return std::make_unique<CRealMonitorProcessor>(core);
}
