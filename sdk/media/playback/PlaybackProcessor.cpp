// Dispatch of the playback codes, record queries and the start of a play: through the CMS and a
// media server (1614, SETUP, PLAY) or straight from the recorder.
// It runs past 60 lines: StartOnRecorder opens the device, the local file, the decode slot and
// the recorder's stream in one order, each failure with its own code.

#include "sdk/media/playback/PlaybackProcessor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/servers/AddressHelpers.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/decode/DecodeChannelPool.h"
#include "sdk/media/device/DeviceVisitor.h"
#include "sdk/media/device/DeviceVisitorLookup.h"
#include "sdk/media/live/RealMonitorProcessor.h"
#include "sdk/protocol/base/FieldText.h"
#include "sdk/protocol/base/SdkLog.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"

namespace {

// Copies a fixed-size field that may be full and then lacks its terminating zero; the length never
// passes size.
std::string Text(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// A media address goes into RTSP request lines: it must be printable without blanks.
bool IsPrintableUrl(const char* url) {
    // A length of 256 means that no terminator was found within the field, so it is refused like
    // an empty one. Blanks, control characters and 0x7F are refused; bytes from 0x80 up pass.
    const size_t n = strnlen(url, 256);
    return n > 0 && n < 256 && std::all_of(url, url + n, [](char c) {
               const auto u = static_cast<unsigned char>(c);
               return u > 0x20 && u != 0x7F;
           });
}

// The address a CMS playback answer carries, whichever of its two forms it is.
struct CmsPlayAddress {
    // Borrowed from the message it was read from, so it must not be used after that message is
    // released.
    const char* url = nullptr;
    uint32_t session = 0;
    uint32_t token = 0;
};

// The type of the message decides which form it is. A null message or one of another type gives
// false and leaves out unchanged, which OnCmsStartAnswer treats as no grant.
bool ReadPlayAddress(PQ_IAddRefAble* message, CmsPlayAddress* out) {
    if (auto* file = dynamic_cast<CYQCUStartPlayBackResponse*>(message)) {
        *out = {file->url, file->session, file->token};
        return true;
    }
    if (auto* time = dynamic_cast<CYQCUTimePlayResponse*>(message)) {
        *out = {time->url, time->session, time->token};
        return true;
    }
    return false;
}

}  // namespace

CPlaybackProcessor::CPlaybackProcessor(CLogicMdl* owner, CProcessorBase* parent)
    : CProcessorBase(parent ? parent : owner, kParticipant), m_owner(owner) {}

CPlaybackProcessor::~CPlaybackProcessor() {
    // Processing stops before the sessions are touched, because handlers would otherwise use the
    // maps emptied below.
    Stop();
    // Nothing runs on the processor's thread any more: every session goes with its stream.
    std::vector<SessionPtr> all;
    // Sessions are first gathered in one list and the maps cleared, so stopping one cannot disturb
    // a map being walked.
    for (auto& entry : m_deviceSessions) {
        all.push_back(std::move(entry.second));
    }
    for (auto& module : m_serverSessions) {
        for (auto& entry : module.second) {
            all.push_back(std::move(entry.second));
        }
    }
    m_deviceSessions.clear();
    m_serverSessions.clear();
    for (SessionPtr& session : all) {
        // Only recorder sessions carry a deviceId. They need StopDeviceSession, since the
        // recorder's stream must end before the session it delivers to is deleted. The server
        // sessions stay in the list.
        if (!session->deviceId.empty()) {
            StopDeviceSession(std::move(session));
        }
    }
    all.clear();  // server sessions: each stops its RTSP module first
    m_plays.clear();
    // Sessions already on their way out are freed as well, whether or not their waiting time is
    // over.
    FreeClosingSessions(true);
}

CDataStore& CPlaybackProcessor::Store() {
    return m_owner->Store();
}

// Runs on a request to this module. A handler that fails returns its code, and a code not listed
// here gives kPlaybackNotHandled.
int CPlaybackProcessor::OnRequest(const LogicMsg& msg) {
    switch (msg.body.code) {
        case kPlaybackQueryRecord:
            return HandleQueryRecord(msg);
        case kPlaybackStart:
            return HandleStart(msg);
        case kPlaybackStop:
            return HandleStop(msg);
        case kPlaybackSeek:
            return HandleSeek(msg);
        case kPlaybackSpeed:
            return HandleSpeed(msg);
        default:
            return kPlaybackNotHandled;
    }
}

// The answer's message is released once: by DropMsg at the end, or by OnCmsStartAnswer, which is
// why that case returns early instead of breaking.
int CPlaybackProcessor::OnResponse(const LogicMsg& response, const LogicMsg& request) {
    switch (response.body.code) {
        case kCmsQueryRecord:
            OnCmsQueryAnswer(response, request);
            break;
        case kCmsStartPlayback:
            OnCmsStartAnswer(response, request);  // releases the answer's message
            return 0;
        case kCodeRtspPause: {
            LogicMsg context;
            // Taken out only to remove it: a PAUSE is sent by OnFlowControl with a context that
            // has no one to answer.
            PopContext(request.body.contextId, &context);
            CPlaybackSession* session = SessionOfModule(RtspView(response.body).ModuleKey());
            // The server did not pause, so the session's paused flag is turned back to match what
            // the stream really does.
            if (response.body.result != kBusOk && session) {
                session->SetPaused(!session->Paused());
            }
            break;
        }
        default:
            RouteRtspAnswer(response, request, *this);
            break;
    }
    DropMsg(response);
    return 0;
}

// Notices get no answer, and each one's message is dropped here after its handler has run.
int CPlaybackProcessor::OnNotify(const LogicMsg& msg) {
    switch (msg.body.code) {
        case kPlaybackRecheck:
            RecheckRights();
            break;
        case kPlaybackCmsEnded:
            OnCmsEnded(msg);
            break;
        case kPlaybackRecordFailed:
            // Told from the processor's thread, as a live window's is.
            TellRecordNotWritten(msg.body.window, PlaybackView(msg.body).LocalPath());
            break;
        default:
            break;  // 1210: no module of this processor is kept by server address
    }
    DropMsg(msg);
    return 0;
}

// ---- record query -------------------------------------------------------------------------

int CPlaybackProcessor::HandleQueryRecord(const LogicMsg& msg) {
    const PlaybackView asked(msg.body);
    RecordQueryRecord query;
    if (Store().GetRecordQuery(asked.QueryNumber(), &query) != 0) {
        sdklog::Line("HandleQueryRecord ELR_Failed\n");
        return kPlaybackFailed;
    }
    const std::string channelId = Text(query.channelId, sizeof query.channelId);
    // The CMS is asked when the caller wants it, when the query is not marked direct, or when the
    // device can be reached only through a server. Only if none of these holds is the recorder
    // searched.
    if (asked.QuerySource() == 0 || query.direct == 0 || Store().IsServerOnlyDevice(channelId)) {
        LogicMsg ask;
        ask.body.code = kCmsQueryRecord;
        ask.body.kind = kLogicRequest;
        PlaybackView(ask.body).SetQueryNumber(asked.QueryNumber());
        // The caller's deadline goes along, so the CMS request does not outlast the one it serves.
        ask.body.deadlineMs = msg.body.deadlineMs;
        // The caller's request is kept under this number, and OnCmsQueryAnswer answers it when the
        // CMS replies.
        ask.body.contextId = PushContext(msg);
        ask.src.module = kModulePlayback;
        ask.dst.module = kModuleCms;
        Send(ask);
        return kBusOk;
    }
    ChannelRecord channel;
    if (Store().GetChannel(channelId, &channel) != 0) {
        sdklog::Line("HandleQueryRecord ELR_Not_Found_Device\n");
        return kPlaybackMissing;
    }
    CDeviceVisitor* visitor = nullptr;
    if (const int code = GetDeviceVisitor(&visitor, channel.deviceId, Store())) {
        return code;  // 8 or 28
    }
    RecordQueryResult result;
    // FindFile writes straight into the list, so it gets its full size beforehand and is cut to
    // the files found afterwards.
    result.entries.resize(kMaxFoundFiles);
    int count = 0;
    const int found = visitor->FindFile(channel.index, query.recordType, query.start, query.end,
                                        Text(query.extra, sizeof query.extra).c_str(),
                                        result.entries.data(), kMaxFoundFiles, &count);
    // Released before the result is looked at, so that the error return gives the reference back
    // too.
    visitor->Release();
    if (found != 0) {
        return found == kDevTimeout ? kPlaybackSearchTimeout : kPlaybackSearchFailed;
    }
    // The count comes from the recorder's side and is held between 0 and the list's size: -1
    // becomes 0, and a number above kMaxFoundFiles becomes kMaxFoundFiles.
    result.entries.resize(static_cast<size_t>(std::clamp(count, 0, kMaxFoundFiles)));
    // A recorder's result arrives in one part, so the part holds as many entries as the whole.
    result.total = result.partCount = static_cast<int32_t>(result.entries.size());
    Store().SetRecordQueryResult(asked.QueryNumber(), std::move(result));
    Answer(msg, kBusOk);
    return kBusOk;
}

void CPlaybackProcessor::OnCmsQueryAnswer(const LogicMsg& answer, const LogicMsg& request) {
    LogicMsg query;
    // If the kept request is gone, nobody waits for the result and nothing is sent.
    if (PopContext(request.body.contextId, &query) == 0) {
        Answer(query, answer.body.result, 0, AnswerView(answer.body).StatusWord());
    }
}

// ---- start --------------------------------------------------------------------------------

bool CPlaybackProcessor::ReadPlayRecord(int32_t number, int32_t mode, PlayRecordView* view) {
    // Fills the view from a copy of the record, so the store may change it meanwhile. The kind
    // chooses the table: only a file record sets isDevice, the file index and the entry, only a
    // time record sets totalKb and seeksFromBegin.
    if (IsFileKind(mode)) {
        FilePlaybackRecord copy;
        if (!Store().FilePlays().Get(number, &copy)) {
            return false;
        }
        const FilePlaybackRecord* r = &copy;
        view->channelId = Text(r->channelId, sizeof r->channelId);
        view->window = r->window;
        view->direct = r->direct;
        view->isDevice = r->processorWord;
        view->display = static_cast<uint8_t>(r->flag);
        view->fileIndex = r->currentFile;
        view->begin = r->start;
        view->end = r->end;
        view->streamCallback = r->streamCallback;
        view->frameCallback = r->frameCallback;
        view->user = r->streamUser;
        // The index must lie within the list: with 3 files 0 to 2 pass, while -1 and 3 leave
        // hasEntry false, which HandleStart refuses with kPlaybackIndexPast.
        view->hasEntry =
            r->currentFile >= 0 && static_cast<size_t>(r->currentFile) < r->files.size();
        if (view->hasEntry) {
            view->entry = r->files[static_cast<size_t>(r->currentFile)];
        }
        return true;
    }
    TimePlaybackRecord copy;
    if (!Store().TimePlays().Get(number, &copy)) {
        return false;
    }
    const TimePlaybackRecord* r = &copy;
    view->channelId = Text(r->channelId, sizeof r->channelId);
    view->window = r->window;
    view->direct = r->direct;
    view->display = static_cast<uint8_t>(r->flag);
    view->begin = r->start;
    view->end = r->end;
    view->totalKb = r->total;
    view->seeksFromBegin = r->source != 3;  // centre storage seeks by calendar time
    view->streamCallback = r->streamCallback;
    view->frameCallback = r->frameCallback;
    view->user = r->streamUser;
    return true;
}

bool CPlaybackProcessor::UsesServer(const std::string& channelId, int32_t direct) {
    // A play marked direct still goes through the server when its device has no direct way.
    return direct == 0 || Store().IsServerOnlyDevice(channelId);
}

// Checks the record, the file index, a play already running under the number and the right, in
// that order. Then it either starts on the recorder at once or asks the CMS for a media address
// and goes on in OnCmsStartAnswer.
int CPlaybackProcessor::HandleStart(const LogicMsg& msg) {
    const PlaybackView start(msg.body);
    const int32_t number = start.PlayNumber();
    const int32_t mode = start.Kind();
    PlayRecordView view;
    if (!ReadPlayRecord(number, mode, &view)) {
        return kPlaybackNoRecord;
    }
    if (IsFileKind(mode) && !view.hasEntry) {
        return kPlaybackIndexPast;
    }
    // One play per number: a second start would replace the entry and lose the keys of the session
    // that is running.
    if (m_plays.count(number) != 0) {
        return kPlaybackRunning;
    }
    switch (Store().CheckPlaybackRight(view.channelId, view.isDevice)) {
        case kRightAllowed:
            break;
        case kRightRefused:
            return kPlaybackNoRight;
        default:
            return kPlaybackMissing;
    }
    PlaybackInfo info;
    info.playNumber = number;
    info.mode = mode;
    info.channelId = view.channelId;
    info.isDevice = view.isDevice;
    info.direct = UsesServer(view.channelId, view.direct) ? 0 : 1;
    info.display = view.display;
    if (IsSavingKind(mode)) {
        // Copied here because the file is opened only later, in StartServerSession.
        info.localPath = Text(start.LocalPath(), kLocalPathBytes);
    }
    if (info.direct) {
        // The recorder path ends within this call and writes its own entry once the stream is
        // open, so the info built here serves only the server path.
        return StartOnRecorder(msg, view);
    }
    LogicMsg ask;
    ask.body.code = kCmsStartPlayback;
    ask.body.kind = kLogicRequest;
    PlaybackView asked(ask.body);
    asked.SetPlay(number, mode);
    ask.body.window = view.window;
    asked.SetCmsSetupOnly(start.SetupOnly());
    ask.body.contextId = PushContext(msg);
    ask.src.module = kModulePlayback;
    ask.dst.module = kModuleCms;
    // Lets FailUnansweredStarts find the kept request and answer it when the deadline passes.
    info.startContext = ask.body.contextId;
    info.addressDeadlineMs = Now() + Timeouts().cmsMediaAnswerMs;
    // The entry, in state 0, is in place before the request goes out, as the answer handler looks
    // the play up by its number.
    m_plays[number] = info;
    Send(ask);
    return kBusOk;
}

void CPlaybackProcessor::OnCmsStartAnswer(const LogicMsg& answer, const LogicMsg& request) {
    // Releases the answer's message on whichever return is taken. It must live until the function
    // ends, because address.url points into it.
    struct Release {
        PQ_IAddRefAble* message;
        ~Release() {
            if (message) {
                message->Release();
            }
        }
    } release{answer.body.message};
    CmsPlayAddress address;
    // A good result alone is not enough: the message must also hold an address in a known form. If
    // it does not, the caller gets kPlaybackFailed.
    const bool granted =
        answer.body.result == kBusOk && ReadPlayAddress(answer.body.message, &address);
    LogicMsg start;
    if (PopContext(request.body.contextId, &start) != 0) {
        if (granted) {
            SendCmsStop(address.session);  // the start was given up meanwhile
        }
        return;
    }
    const PlaybackView asked(start.body);
    const int32_t number = asked.PlayNumber();
    PlayRecordView view;
    auto info = m_plays.find(number);
    // The play was stopped or its record removed while the CMS was working. A grant is then handed
    // back, so the CMS does not go on counting a play nobody uses.
    if (info == m_plays.end() || !ReadPlayRecord(number, asked.Kind(), &view)) {
        if (granted) {
            SendCmsStop(address.session);
        }
        return;
    }
    if (!granted) {
        const int32_t result = answer.body.result != kBusOk ? answer.body.result : kPlaybackFailed;
        Answer(start, result, 0, AnswerView(answer.body).StatusWord());
        m_plays.erase(info);
        return;
    }
    SessionPtr session;
    const int result =
        StartServerSession(start, address.url, address.token, address.session, &session);
    if (result != kBusOk) {
        // No session was handed out that could tell the CMS when it stops, so its play is ended
        // here by the handle it gave.
        SendCmsStop(address.session);
        Answer(start, result);
        m_plays.erase(info);
        return;
    }
    // The state follows the server path: 0 waits for the CMS, 1 for the SETUP answer, 2 is set up
    // and 3 is playing.
    info->second.state = 1;
    info->second.moduleKey = session->RtspModule()->SessionKey();
    info->second.sessionKey = session->Key();
    // The session object does not move when its owning pointer does, so this reference stays good
    // after the map takes over.
    CPlaybackSession& started = *session;
    m_serverSessions[info->second.moduleKey][session->Key()] = std::move(session);
    LogicMsgBody setup;
    RtspView(setup).SetClientPort(0);  // interleaved transport
    // The start request now travels with the SETUP, and OnSetupAnswer either answers it or passes
    // it on with the PLAY.
    SendRtsp(started, kCodeRtspSetup, setup, &start);
}

int CPlaybackProcessor::StartServerSession(const LogicMsg& start, const char* url, uint32_t token,
                                           uint32_t cmsHandle, SessionPtr* made) {
    const PlaybackView started(start.body);
    const int32_t number = started.PlayNumber();
    const int32_t mode = started.Kind();
    // The caller has just found this entry, so the lookup does not create an empty one.
    const PlaybackInfo& info = m_plays[number];
    PlayRecordView view;
    DeviceRecord device;
    int index = 0;
    if (!ReadPlayRecord(number, mode, &view) ||
        Store().ResolveDevice(info.channelId, info.isDevice, &device, &index) != 0) {
        return kPlaybackMissing;
    }
    char primary[256] = {}, alternate[256] = {}, host[kUrlHostMax + 1];
    SplitAlternateAddress(primary, sizeof primary, url, alternate, sizeof alternate);
    int port = 0, alternatePort = 0;
    std::string primaryHost, alternateHost;
    // Only the first address must be usable. A missing or unreadable alternate is left empty and
    // the start goes on without it.
    if (!IsPrintableUrl(primary) || ParseUrlHostPort(host, sizeof host, primary, &port) != 0) {
        return kPlaybackMissing;
    }
    // Copied, because the same buffer takes the alternate's host next.
    primaryHost = host;
    if (alternate[0] && ParseUrlHostPort(host, sizeof host, alternate, &alternatePort) == 0) {
        alternateHost = host;
    }
    auto session =
        std::make_unique<CPlaybackSession>(info.channelId, device.vendor, ++m_sessionCounter,
                                           IsSavingKind(mode), NextMediaKey(), this, this);
    session->RtspModule()->SetAddress(primaryHost.c_str(), port, alternateHost.c_str(),
                                      alternatePort);
    session->RtspModule()->Start();
    session->cmsHandle = cmsHandle;  // from here on the CMS is told when the session stops
    if (IsSavingKind(mode) && !info.localPath.empty()) {
        // File 0 of a play starts the local file afresh and the files after it are appended, so a
        // play of several files ends up in one.
        const int fd = OpenLocalFile(info.localPath, mode, view.fileIndex > 0);
        if (fd < 0) {
            return kPlaybackFileFailed;
        }
        session->SetFile(fd);
    }
    // Must be set before AttachSlot, which uses the number to find the record that gets the slot.
    session->playNumber = number;
    session->mode = mode;
    session->fileIndex = view.fileIndex;
    session->url = primary;
    session->token = token;
    session->begin = view.begin;
    session->end = view.end;
    session->streamCallback = view.streamCallback;
    session->frameCallback = view.frameCallback;
    session->user = view.user;
    session->display = view.display;
    // The last step that can fail, so no error return of this function leaves a slot taken.
    if (!AttachSlot(*session, view.window, view.display, mode)) {
        return kPlaybackNoSlot;
    }
    *made = std::move(session);
    return kBusOk;
}

void CPlaybackProcessor::OnSetupAnswer(const LogicMsg& answer, const LogicMsg& request) {
    LogicMsg start;
    // The start is taken out first, whichever way the answer goes, so it cannot be left behind by
    // one of the returns below.
    const bool haveStart = PopContext(request.body.contextId, &start) == 0;
    // An answer for a session already closing ends here: what it set up is torn down and no play
    // is touched.
    if (CloseLateSetup(answer, request.body.contextId)) {
        return;
    }
    CPlaybackSession* session = SessionOfModule(RtspView(answer.body).ModuleKey());
    if (session == nullptr) {
        return;  // the session has gone since
    }
    if (!RtspView(answer.body).Unanswered()) {
        // A SETUP the server left unanswered may still be answered: the session stays marked
        // as waiting, so that it is kept a while once it has failed and what the late answer
        // sets up is torn down.
        session->setupContext = 0;
    }
    auto info = m_plays.find(session->playNumber);
    if (answer.body.result != kBusOk) {
        // After this call both session and info are gone, so only the answer to the caller
        // follows.
        DropServerPlay(*session);
        if (haveStart) {
            Answer(start, answer.body.result);
        }
        return;
    }
    // From here on StopServerSession has something to tear down and sends the TEARDOWN.
    session->rtspSession = RtspView(answer.body).AnsweredSession();
    if (info != m_plays.end()) {
        info->second.state = 2;
    }
    // Without the start request there is no one to answer, and whether only a set-up was wanted is
    // unknown, so no PLAY is sent.
    if (!haveStart) {
        return;
    }
    if (PlaybackView(start.body).SetupOnly() != 0) {
        Answer(start, kBusOk, session->Key());  // set up only: a seek starts it
        return;
    }
    LogicMsgBody play;
    RtspView(play).SetPlayKind(kPlayPlain);
    // The start request is passed on once more, and the caller gets its answer when the PLAY is
    // answered.
    SendRtsp(*session, kCodeRtspPlay, play, &start);
}

// A PLAY serves starts, seeks, speed changes and resumes. The code of the kept context tells
// which; a speed change on the server path keeps none, so its code is 0.
void CPlaybackProcessor::OnPlayAnswer(const LogicMsg& answer, const LogicMsg& request) {
    LogicMsg context;
    const bool haveContext = PopContext(request.body.contextId, &context) == 0;
    CPlaybackSession* session = SessionOfModule(RtspView(answer.body).ModuleKey());
    const int32_t code = haveContext ? context.body.code : 0;
    if (answer.body.result != kBusOk) {
        if (code == kPlaybackFlowControl) {
            if (session) {
                // The resume did not take effect, so the flag goes back to what it was.
                session->SetPaused(!session->Paused());
            }
            return;
        }
        // Only a failed start ends the play. After a failed seek the session stays, and its caller
        // is told.
        if (code == kPlaybackStart && session) {
            DropServerPlay(*session);
        }
        if (haveContext) {
            Answer(context, kPlaybackRtspFailed);
        }
        return;
    }
    if (session) {
        auto info = m_plays.find(session->playNumber);
        if (info != m_plays.end()) {
            info->second.state = 3;
        }
    }
    if (code == kPlaybackSeek) {
        // The session was reset before the PLAY went out. Not again here: the first bytes of
        // the new position (its key frame) arrive before this answer is handled.
        Answer(context, kBusOk);
    } else if (code == kPlaybackStart) {
        // The caller gets the session key along with the success, or no key if the session has
        // gone since.
        Answer(context, kBusOk, session ? session->Key() : 0);
    }
}

// ---- the recorder path --------------------------------------------------------------------

int CPlaybackProcessor::StartOnRecorder(const LogicMsg& msg, const PlayRecordView& view) {
    const PlaybackView start(msg.body);
    const int32_t number = start.PlayNumber();
    const int32_t mode = start.Kind();
    DeviceRecord device;
    int index = 0;
    if (Store().ResolveDevice(view.channelId, view.isDevice, &device, &index) != 0) {
        return kPlaybackMissing;
    }
    CDeviceVisitor* visitor = nullptr;
    if (const int code = GetDeviceVisitor(&visitor, device.id, Store())) {
        return code;  // 8 or 28
    }
    // The visitor's reference is given back on each return below. The session keeps only the
    // device id and looks the visitor up again when it needs it.
    struct Release {
        CDeviceVisitor* visitor;
        ~Release() { visitor->Release(); }
    } release{visitor};
    const bool saving = IsSavingKind(mode);
    auto session = std::make_unique<CPlaybackSession>(view.channelId, 0, ++m_sessionCounter, saving,
                                                      NextMediaKey(), this, this);
    const std::string path = Text(start.LocalPath(), kLocalPathBytes);
    // A download by time is left out because OpenOnRecorder hands its path to DownloadByName
    // instead of a file to the session.
    if (saving && mode != kDownloadByTime && !path.empty()) {
        // As on the server path: the first file of a play starts the local file afresh.
        const int fd = OpenLocalFile(path, mode, view.fileIndex > 0);
        if (fd < 0) {
            return kPlaybackFileFailed;
        }
        session->SetFile(fd);
    }
    // A play that saves to a local file does not get the stream callback; without a path the
    // callback receives the stream.
    if (!saving || path.empty()) {
        session->streamCallback = view.streamCallback;
    }
    // Set ahead of the other fields because AttachSlot needs it.
    session->playNumber = number;
    if (!AttachSlot(*session, view.window, view.display, mode)) {
        return kPlaybackNoSlot;
    }
    session->mode = mode;
    session->fileIndex = view.fileIndex;
    session->frameCallback = view.frameCallback;
    session->user = view.user;
    session->display = view.display;
    // A filled deviceId is what marks a recorder session for OnFlowControl and the destructor. It
    // is set before the stream opens, as the session is handed to the recorder there.
    session->deviceId = device.id;
    session->deviceChannel = index;
    session->begin = view.begin;
    session->end = view.end;
    if (view.hasEntry) {
        session->entry = view.entry;
        session->hasEntry = true;
    }
    const int opened = OpenOnRecorder(*visitor, *session, msg, view);
    if (opened != 0) {
        // The session is in no map yet, so no stop path will see it; its slot is given back here,
        // and leaving the function deletes it.
        FreeSlot(session->decodeSlot);
        return opened == kDevPlayBusy ? kPlaybackBusy : kPlaybackFailed;
    }
    PlaybackInfo info;
    info.playNumber = number;
    info.mode = mode;
    info.channelId = view.channelId;
    info.isDevice = view.isDevice;
    info.direct = 1;
    info.state = 3;
    info.sessionKey = session->Key();
    info.display = view.display;
    info.localPath = path;
    // Entered only after the stream has opened, so a failed start leaves no trace and the number
    // can be used again.
    m_plays[number] = info;
    // Read before the session is moved into the map, as the answer still needs it.
    const int32_t key = session->Key();
    m_deviceSessions[key] = std::move(session);
    Answer(msg, kBusOk, key);
    return kBusOk;
}

int CPlaybackProcessor::OpenOnRecorder(CDeviceVisitor& visitor, CPlaybackSession& session,
                                       const LogicMsg& msg, const PlayRecordView& view) {
    int handle = 0;
    int result = 0;
    // The mode decides how the recorder finds the stream: a download or a play by time gives
    // channel and time span, the other modes give the chosen file entry. The session goes along to
    // receive the data.
    switch (session.mode) {
        case kDownloadByTime: {
            const PlaybackView start(msg.body);
            // One byte less than the field's size leaves room for the terminating zero.
            const std::string name = Text(start.RecorderFileName(), kDevFileNameBytes - 1);
            const std::string path = Text(start.LocalPath(), kLocalPathBytes);
            // An empty path is passed as null. That is the case in which StartOnRecorder has given
            // the session its stream callback.
            result =
                visitor.DownloadByName(session.deviceChannel, static_cast<int32_t>(view.begin),
                                       static_cast<int32_t>(view.end), view.totalKb, name.c_str(),
                                       path.empty() ? nullptr : path.c_str(), &session, &handle);
            break;
        }
        case kPlayByTime:
            result = visitor.PlayBackByTime(session.deviceChannel, static_cast<int32_t>(view.begin),
                                            static_cast<int32_t>(view.end), &session, &handle);
            break;
        default:
            result = visitor.PlayBackByName(session.entry, &session, &handle);
            break;
    }
    // Stored whatever the result; the caller looks at the result and drops the session if the open
    // failed.
    session.streamHandle = handle;
    return result;
}
