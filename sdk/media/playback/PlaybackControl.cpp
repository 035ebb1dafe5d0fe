// Stops, seeks and speed of plays, the re-check of rights, the CMS's end of a play and the starts
// it leaves unanswered, session events and flow control, and the processor's small helpers.
// It runs past 60 lines: HandleSeek turns one seek into the server path's PLAY range or the
// recorder's seek by position or time, reopening an ended stream first.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "sdk/core/bus/AnswerWords.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/decode/DecodeChannelPool.h"
#include "sdk/media/device/DeviceVisitor.h"
#include "sdk/media/device/DeviceVisitorMgr.h"
#include "sdk/media/playback/PlaybackProcessor.h"

namespace {

// The speed step runs from -3 to 3. At 3 a further "faster" is refused, while "slower" still takes
// it to 2.
constexpr int kMaxSpeedStep = 3;

// The kilobyte position of a time target within a recorder file: the recorder's plays of a file
// seek by position. target: calendar seconds for a centre file, else seconds from its start.
int64_t FilePositionKb(const RecordFileEntry& file, int64_t target) {
    const int64_t start = file.start;
    const int64_t length = static_cast<int64_t>(file.end) - start;
    // An entry whose end is not after its start has no length to divide by, so it seeks to the
    // beginning.
    if (length <= 0) {
        return 0;
    }
    // A target before the file becomes 0 and one past its end becomes the full length, so the
    // result stays between 0 and sizeKb.
    const int64_t into = std::clamp<int64_t>(file.source == 3 ? target - start : target, 0, length);
    // Multiplying before dividing keeps the fraction, and 64 bits keep the product from
    // overflowing. A centre file from 1000 to 1600 with 6000 KB and target 1150 gives into = 150
    // and 6000 * 150 / 600 = 1500 KB.
    return static_cast<int64_t>(file.sizeKb) * into / length;
}
// Speed codes of the recorder library.
constexpr int kRecorderFaster = 3;
constexpr int kRecorderSlower = 4;

}  // namespace

// ---- stop ---------------------------------------------------------------------------------

CPlaybackSession* CPlaybackProcessor::FindSession(const PlaybackInfo& info) {
    // Recorder sessions are kept by session key alone, server sessions by module key and then
    // session key. The pointer returned is borrowed: the map still owns the session, and null
    // means the play has none at present.
    if (info.direct) {
        auto it = m_deviceSessions.find(info.sessionKey);
        return it == m_deviceSessions.end() ? nullptr : it->second.get();
    }
    auto module = m_serverSessions.find(info.moduleKey);
    if (module == m_serverSessions.end()) {
        return nullptr;
    }
    auto it = module->second.find(info.sessionKey);
    return it == module->second.end() ? nullptr : it->second.get();
}

// Moves the session out of its map, so the caller owns it and must stop it. The play's entry in
// m_plays is left alone; the caller erases it afterwards, because info usually refers to that very
// entry.
CPlaybackProcessor::SessionPtr CPlaybackProcessor::TakeSession(const PlaybackInfo& info) {
    SessionPtr session;
    if (info.direct) {
        auto it = m_deviceSessions.find(info.sessionKey);
        if (it != m_deviceSessions.end()) {
            session = std::move(it->second);
            m_deviceSessions.erase(it);
        }
        return session;
    }
    auto module = m_serverSessions.find(info.moduleKey);
    if (module != m_serverSessions.end()) {
        auto it = module->second.find(info.sessionKey);
        if (it != module->second.end()) {
            session = std::move(it->second);
            module->second.erase(it);
        }
        // A module key without sessions is not kept.
        if (module->second.empty()) {
            m_serverSessions.erase(module);
        }
    }
    return session;
}

// RTSP answers name only the module they came through, so their handlers find the session by it.
// The first session under the key is returned, null when there is none.
CPlaybackSession* CPlaybackProcessor::SessionOfModule(int64_t moduleKey) {
    auto module = m_serverSessions.find(moduleKey);
    return module == m_serverSessions.end() || module->second.empty()
               ? nullptr
               : module->second.begin()->second.get();
}

// Ends a server play from its session: the play number leads to the entry, the entry's keys to the
// owning pointer. Ownership then passes on to m_closing, so the caller must not use the session
// reference after this call.
void CPlaybackProcessor::DropServerPlay(CPlaybackSession& session) {
    auto info = m_plays.find(session.playNumber);
    if (info == m_plays.end()) {
        return;
    }
    // The entry holds the keys TakeSession looks up, so it is erased only after the session has
    // been taken.
    SessionPtr taken = TakeSession(info->second);
    m_plays.erase(info);
    if (taken) {
        StopServerSession(std::move(taken));
    }
}

// Frees the slot, stops the session, tells the CMS and sends the TEARDOWN, in that order. The
// session is not deleted here: the TEARDOWN travels through the session's own RTSP module, so
// m_closing keeps both until OnTeardownAnswer releases them or their time runs out.
void CPlaybackProcessor::StopServerSession(SessionPtr session) {
    FreeSlot(session->decodeSlot);
    session->Stop();
    if (session->cmsHandle != 0) {
        SendCmsStop(session->cmsHandle);
    }
    // Read before the session is moved into m_closing below; the same holds for setupUnanswered.
    const int64_t key = session->RtspModule()->SessionKey();
    // The RTSP session name is set only by a successful SETUP answer, so without it the server has
    // nothing to tear down.
    if (!session->rtspSession.empty()) {
        SendRtsp(*session, kCodeRtspTeardown, LogicMsgBody(), nullptr);
    }
    // A context still set means a SETUP went out whose answer may yet come. m_closing is told so,
    // for CloseLateSetup to match that answer.
    const bool setupUnanswered = session->setupContext != 0;
    m_closing.Close(key, std::move(session), setupUnanswered);
}

bool CPlaybackProcessor::CloseLateSetup(const LogicMsg& answer, int32_t contextId) {
    // The first callback accepts a closing session only if this answer belongs to its open SETUP,
    // and clears the mark so that it matches just once. The second sends the TEARDOWN for what the
    // late answer set up.
    return m_closing.CloseLateSetup(
        RtspView(answer.body).ModuleKey(), answer,
        [contextId](CPlaybackSession& session) {
            // 0 stands for "no SETUP waiting" in setupContext, so a context of 0 must not count as
            // a match.
            if (contextId == 0 || session.setupContext != contextId) {
                return false;
            }
            session.setupContext = 0;
            return true;
        },
        [this](CPlaybackSession& session) {
            SendRtsp(session, kCodeRtspTeardown, LogicMsgBody(), nullptr);
        });
}

void CPlaybackProcessor::OnTeardownAnswer(const LogicMsg& answer) {
    m_closing.Release(RtspView(answer.body).ModuleKey());  // the request went out: free the session
}

void CPlaybackProcessor::StopDeviceSession(SessionPtr session) {
    // The stopping flag goes first: the recorder library's stop waits for the stream's callback,
    // which may be waiting for room in the buffer of a paused play.
    session->BeginStop();
    // Only the visitor's stream stops: its login stays for the other sessions that use it.
    if (CDeviceVisitor* visitor = CDeviceVisitorMgr::Instance()->Find(session->deviceId.c_str())) {
        // The stop call has to fit the call that opened the stream: OpenOnRecorder uses
        // DownloadByName for kDownloadByTime and a PlayBack call for the other modes.
        if (session->mode == kDownloadByTime) {
            visitor->StopDownload(session->streamHandle);
        } else {
            visitor->StopPlayBack(session->streamHandle);
        }
        // Gives back the reference that Find handed out; the other users of Find in this file do
        // the same.
        visitor->Release();
    }
    FreeSlot(session->decodeSlot);
    session->Stop();
}

// The timed duties follow the base class's round: closing sessions whose time is up are freed and
// overdue CMS starts are failed. The base's result is returned unchanged.
int CPlaybackProcessor::Run() {
    const int result = CProcessorBase::Run();
    FreeClosingSessions(false);
    FailUnansweredStarts();
    return result;
}

// Tells how many milliseconds remain until Run has a timed duty, a negative number meaning none.
// With 500 from m_closing and a start due in 200 the result is 200; a deadline already passed
// counts as 0.
int CPlaybackProcessor::NextDutyInMs() {
    int due = m_closing.DueInMs();
    const int64_t now = Now();
    for (const auto& entry : m_plays) {
        const PlaybackInfo& info = entry.second;
        // State 0 is a start still waiting for its media address. OnCmsStartAnswer moves it to 1,
        // and from then on the deadline no longer counts.
        if (info.state == 0 && info.addressDeadlineMs > 0) {
            const int in = static_cast<int>(std::max<int64_t>(0, info.addressDeadlineMs - now));
            due = due < 0 ? in : std::min(due, in);
        }
    }
    return due;
}

void CPlaybackProcessor::FailUnansweredStarts() {
    const int64_t now = Now();
    for (auto it = m_plays.begin(); it != m_plays.end();) {
        const PlaybackInfo& info = it->second;
        if (info.state != 0 || info.addressDeadlineMs <= 0 || now < info.addressDeadlineMs) {
            ++it;
            continue;
        }
        // A grant that still comes finds no kept start and is stopped (OnCmsStartAnswer).
        LogicMsg start;
        // Taking the kept request out is what makes a later grant find nothing. If the request is
        // already gone, the play is dropped without an answer.
        if (PopContext(info.startContext, &start) == 0) {
            Answer(start, kPlaybackCmsUnanswered);
        }
        // erase returns the next entry, so the loop advances either here or by the ++ above, not
        // both.
        it = m_plays.erase(it);
    }
}

void CPlaybackProcessor::OnUnmatchedResponse(const LogicMsg& response) {
    if (response.body.code == kCmsStartPlayback) {
        // The answer carries the request's words: the start it names was given up (or its kept
        // copy expired with the request's), so a grant is stopped; the answer is released.
        OnCmsStartAnswer(response, response);
        return;
    }
    CProcessorBase::OnUnmatchedResponse(response);
}

int CPlaybackProcessor::HandleStop(const LogicMsg& msg) {
    const PlaybackView stop(msg.body);
    const int32_t number = stop.PlayNumber();
    PlayRecordView view;
    // The play's record must still be in the store under the kind the caller names; otherwise the
    // stop is refused and the play is left as it is.
    if (!ReadPlayRecord(number, stop.Kind(), &view)) {
        return kPlaybackNoRecord;
    }
    auto info = m_plays.find(number);
    if (info == m_plays.end()) {
        return kPlaybackFailed;
    }
    // A server play whose media address has not come yet has no session. Then only its entry goes,
    // and OnCmsStartAnswer, finding no entry, sends the CMS a stop for a grant that arrives later.
    if (SessionPtr session = TakeSession(info->second)) {
        if (info->second.direct) {
            StopDeviceSession(std::move(session));
        } else {
            StopServerSession(std::move(session));
        }
    }
    m_plays.erase(info);
    Answer(msg, kBusOk);
    return kBusOk;
}

void CPlaybackProcessor::FreeClosingSessions(bool all) {
    // With all set, as from the destructor, sessions go without waiting for their time. The
    // callback also removes the start request kept for an open SETUP, so it does not outlive its
    // session.
    m_closing.FreeExpired(all, [this](CPlaybackSession& session) {
        LogicMsg start;
        if (session.setupContext != 0) {
            PopContext(session.setupContext, &start);  // no answer will come
        }
    });
}

// ---- seek and speed -----------------------------------------------------------------------

int CPlaybackProcessor::HandleSeek(const LogicMsg& msg) {
    const PlaybackView seek(msg.body);
    const int32_t number = seek.PlayNumber();
    // Modes 0 and 2 give the target in bytes; the others give it as a time.
    const bool bytes = seek.SeekMode() == 0 || seek.SeekMode() == 2;
    const int64_t target = seek.SeekTarget();
    PlayRecordView view;
    // A byte position makes sense only within a file, so it needs a file play. A time target is
    // looked up among the plays by time first and then among those by file.
    if (bytes ? !ReadPlayRecord(number, kPlayByFile, &view)
              : !ReadPlayRecord(number, kPlayByTime, &view) &&
                    !ReadPlayRecord(number, kPlayByFile, &view)) {
        return kPlaybackNoRecord;
    }
    auto info = m_plays.find(number);
    CPlaybackSession* session = info == m_plays.end() ? nullptr : FindSession(info->second);
    if (session == nullptr) {
        return kPlaybackFailed;
    }
    // A recorder's play of a file seeks by position: a time target becomes its kilobytes.
    const bool filePosition = !bytes && info->second.direct && session->hasEntry;
    // The shift turns bytes into whole kilobytes: 5000000 >> 10 is 4882. A time seek on the server
    // path, or in a recorder's play by time, has no position and keeps 0.
    const int64_t positionKb = bytes          ? target >> 10
                               : filePosition ? FilePositionKb(session->entry, target)
                                              : 0;
    // The reset comes before any request goes out, since data of the new position can arrive
    // before the answer is handled. It takes bytes, so a position worked out in kilobytes is
    // shifted back: 1500 becomes 1536000.
    const int reset = session->Reset(bytes ? target : filePosition ? positionKb << 10 : 0);
    if (!info->second.direct) {
        LogicMsgBody play;
        if (bytes) {
            RtspView(play).SetByteRange(target >> 10);
        } else {
            RtspView(play).SetClockRange(target, seek.SeekEnd());
        }
        // The seek request travels as the context of the PLAY, and OnPlayAnswer answers it.
        // Returning kBusOk here only means that the PLAY was handed over.
        SendRtsp(*session, kCodeRtspPlay, play, &msg);
        return kBusOk;
    }
    // The device may have left the store since the play started.
    if (!Store().IsDevice(session->deviceId)) {
        return kPlaybackMissing;
    }
    CDeviceVisitor* visitor = CDeviceVisitorMgr::Instance()->Find(session->deviceId.c_str());
    if (visitor == nullptr) {
        return kPlaybackNoControlVisitor;
    }
    int result = 0;
    if (reset == 2) {
        // The stream had ended: open it again before seeking in it.
        visitor->StopPlayBack(session->streamHandle);
        int handle = 0;
        // The stream is reopened the way it was opened at the start: by its file entry when it has
        // one, else by the channel and time span kept in the session.
        result = bytes || session->hasEntry
                     ? visitor->PlayBackByName(session->entry, session, &handle)
                     : visitor->PlayBackByTime(
                           session->deviceChannel, static_cast<int32_t>(session->begin),
                           static_cast<int32_t>(session->end), session, &handle);
        // Later seeks, speed changes, pauses and the stop all go through this handle, so the new
        // one replaces that of the stopped stream before the seek below.
        session->streamHandle = handle;
    }
    if (result == 0) {
        // The recorder seeks a play by time to a calendar time: an offset counts from its begin.
        const int64_t time = view.seeksFromBegin ? session->begin + target : target;
        // One parameter carries two units: kilobytes for a position, seconds for a time. When the
        // play seeks from its begin, a begin of 1700000000 and a target of 90 give 1700000090.
        const int64_t value = bytes || filePosition ? positionKb : time;
        result = visitor->SeekPlayBack(session->streamHandle, static_cast<int>(value), 0);
    }
    visitor->Release();
    if (result != 0) {
        return kPlaybackFailed;
    }
    Answer(msg, kBusOk);
    return kBusOk;
}

// Code 1 goes one step faster, 2 one step slower, and any other code returns to normal speed, step
// 0. The local decode channel is changed first, then the source is told.
int CPlaybackProcessor::HandleSpeed(const LogicMsg& msg) {
    const PlaybackView speed(msg.body);
    auto info = m_plays.find(speed.PlayNumber());
    if (info == m_plays.end()) {
        return kPlaybackFailed;
    }
    const int32_t code = speed.SpeedStep();
    int32_t step = info->second.speedStep;
    // Checked before anything changes, so a request past the limit leaves both the channel and the
    // stored step as they were.
    if ((code == 1 && step >= kMaxSpeedStep) || (code == 2 && step <= -kMaxSpeedStep)) {
        return kPlaybackFailed;
    }
    CPlaybackSession* session = FindSession(info->second);
    if (session == nullptr) {
        return kPlaybackFailed;
    }
    // A play without a window took no decode slot, so there may be no channel; the source's speed
    // is changed all the same.
    CDecodeSoftChannel* channel = CDecodeChannelPool::Instance().GetChannel(session->decodeSlot);
    // The recorder gets a direction and the new step. Going slower from step 2 sends
    // kRecorderSlower with 1; the return to normal sends kRecorderFaster with 0.
    int recorderCode = kRecorderFaster;
    if (code == 1) {
        ++step;
        if (channel) {
            channel->Fast();
        }
    } else if (code == 2) {
        --step;
        recorderCode = kRecorderSlower;
        if (channel) {
            channel->Slow();
        }
    } else {
        step = 0;
        if (channel) {
            channel->Play();  // back to normal speed
        }
    }
    if (!info->second.direct) {
        // Stored before sending, because SendRtsp reads the step from m_plays and writes it into
        // the request as the token.
        info->second.speedStep = step;
        LogicMsgBody speed;
        RtspView(speed).SetPlayKind(kPlaySpeed);
        SendRtsp(*session, kCodeRtspPlay, speed, nullptr);
        return kBusOk;
    }
    if (!Store().IsDevice(session->deviceId)) {
        return kPlaybackMissing;
    }
    CDeviceVisitor* visitor = CDeviceVisitorMgr::Instance()->Find(session->deviceId.c_str());
    if (visitor == nullptr) {
        return kPlaybackNoControlVisitor;
    }
    const int result = visitor->ControlPlayBack(session->streamHandle, recorderCode, step);
    visitor->Release();
    if (result != 0) {
        return kPlaybackFailed;
    }
    // On the recorder path the step is stored only once the recorder has taken it, so a refused
    // change does not shift the count.
    info->second.speedStep = step;
    Answer(msg, kBusOk);
    return kBusOk;
}

// ---- notices ------------------------------------------------------------------------------

void CPlaybackProcessor::RecheckRights() {
    // Rights are checked again per play. A play that lost its right gets an event, is stopped and
    // erased; a start that has no session yet is passed over.
    for (auto info = m_plays.begin(); info != m_plays.end();) {
        const PlaybackInfo& play = info->second;
        const RightCheck right = Store().CheckPlaybackRight(play.channelId, play.isDevice);
        SessionPtr session;
        if (right != kRightAllowed) {
            session = TakeSession(play);
        }
        if (!session) {
            ++info;
            continue;
        }
        // Posted while the session is still held here, since the file index comes from it and the
        // stop below moves it away.
        PostEvent(right == kRightRefused ? kEventNoRight : kEventGone, play.mode,
                  session->fileIndex, play.playNumber, 0);
        if (play.direct) {
            StopDeviceSession(std::move(session));
        } else {
            StopServerSession(std::move(session));
        }
        // play refers into this entry, so the entry is erased only after its last use.
        info = m_plays.erase(info);
    }
}

void CPlaybackProcessor::OnCmsEnded(const LogicMsg& msg) {
    const uint32_t handle = static_cast<uint32_t>(PlaybackView(msg.body).CmsHandle());
    // The CMS knows a play only by its handle, so the server sessions are searched for it;
    // recorder plays have no part in this.
    for (auto info = m_plays.begin(); info != m_plays.end(); ++info) {
        CPlaybackSession* session = info->second.direct ? nullptr : FindSession(info->second);
        if (session == nullptr || session->cmsHandle != handle) {
            continue;
        }
        // Once taken, the session no longer depends on the entry, which is erased after the event
        // has read its mode and number. The loop must end here, as its iterator is then invalid.
        SessionPtr ended = TakeSession(info->second);
        ended->cmsHandle = 0;  // the CMS ended it: nothing to tell it
        PostEvent(kEventCmsEnded, info->second.mode, ended->fileIndex, info->second.playNumber, 0);
        m_plays.erase(info);
        StopServerSession(std::move(ended));
        return;
    }
}

// ---- session callbacks (source and pump threads) ------------------------------------------

int CPlaybackProcessor::OnSessionEvent(int event, CPlaybackSession* session, int64_t value) {
    // Runs on a session's thread, so it copies plain values into a message and leaves the
    // processor's maps alone. Only a progress event carries a value; the others send 0.
    PostEvent(event, session->mode, session->fileIndex, session->playNumber,
              event == kEventProgress ? value : 0);
    return 0;
}

// Returns 1 when the pause or resume was sent and 0 when it could not be. A session with a
// deviceId plays from a recorder; the others go through RTSP.
int CPlaybackProcessor::OnFlowControl(CPlaybackSession* session, int pause) {
    if (!session->deviceId.empty()) {
        // A recorder's stream is paused and resumed through its visitor, on the caller's thread
        // (the recorder library lets its own callbacks make requests).
        const int handle = session->streamHandle;
        // The handle is stored only after the recorder's open call has returned. While it is 0
        // there is no stream to pause, and the result is 0.
        CDeviceVisitor* visitor =
            handle != 0 ? CDeviceVisitorMgr::Instance()->Find(session->deviceId.c_str()) : nullptr;
        if (visitor == nullptr) {
            return 0;
        }
        const int sent = visitor->PausePlayBack(handle, pause);
        visitor->Release();
        return sent > 0 ? 1 : 0;
    }
    // This context belongs to no caller. Its code lets OnPlayAnswer see that a failed PLAY was
    // flow control, so it turns the paused flag back instead of answering someone.
    LogicMsg context;
    context.body.code = kPlaybackFlowControl;
    LogicMsgBody body;
    RtspView(body).SetPlayKind(kPlayPlain);
    // Resuming is a PLAY of the plain kind, without a range.
    SendRtsp(*session, pause == 1 ? kCodeRtspPause : kCodeRtspPlay, body, &context);
    return 1;
}

int CPlaybackProcessor::OnUploadData(int32_t playNumber, const char* data, int length) {
    Store().SetPlaybackUploadData(playNumber, data, length);
    return 0;
}

// Called on a session's thread, so the failure is posted to this same module and OnNotify tells
// the window about it.
void CPlaybackProcessor::OnRecordWriteFailed(CPlaybackSession* session, const std::string& path) {
    LogicMsg msg;
    msg.body.code = kPlaybackRecordFailed;
    msg.body.kind = kLogicNotify;
    msg.body.window = session->window;
    PlaybackView(msg.body).SetLocalPath(path.c_str());
    msg.src.module = kModulePlayback;
    msg.dst.module = kModulePlayback;
    Post(msg);
}

// ---- helpers ------------------------------------------------------------------------------

bool CPlaybackProcessor::AttachSlot(CPlaybackSession& session, HWND window, uint8_t display,
                                    int32_t mode) {
    // Without a window nothing is shown, so the play needs no decode slot and this counts as
    // success.
    if (window == nullptr) {
        return true;
    }
    const int slot = TakeSlot();
    if (slot < 0) {
        return false;
    }
    // The stop paths free the slot by this number, so it is noted as soon as the slot is taken.
    session.decodeSlot = slot;
    session.window = window;
    CDecodeSoftChannel* channel = CDecodeChannelPool::Instance().GetChannel(slot);
    channel->SetDisplayMode(display);
    channel->SetPlayWnd(window);
    // The play's record in the store learns its decode channel too; file plays and time plays are
    // kept in separate tables.
    if (IsFileKind(mode)) {
        Store().FilePlays().With(session.playNumber,
                                 [slot](FilePlaybackRecord& r) { r.decodeIndex = slot; });
    } else {
        Store().TimePlays().With(session.playNumber,
                                 [slot](TimePlaybackRecord& r) { r.decodeIndex = slot; });
    }
    return true;
}

// Takes the lowest free slot for which the pool has a channel, or gives -1. The lock makes the
// test and the marking one step, so two callers cannot get the same slot.
int CPlaybackProcessor::TakeSlot() {
    std::lock_guard<std::mutex> lock(m_slotLock);
    CDecodeChannelPool& pool = CDecodeChannelPool::Instance();
    for (int slot = 0; slot < kDecodeSlots; ++slot) {
        if (!m_slots[slot] && pool.GetChannel(slot) != nullptr) {
            m_slots[slot] = true;
            return slot;
        }
    }
    return -1;
}

void CPlaybackProcessor::FreeSlot(int slot) {
    std::lock_guard<std::mutex> lock(m_slotLock);
    // A number outside the range is ignored, so a session that holds no valid slot can be passed
    // in as well.
    if (slot >= 0 && slot < kDecodeSlots) {
        m_slots[slot] = false;
    }
}

int CPlaybackProcessor::OpenLocalFile(const std::string& path, int32_t mode, bool append) {
    // Append continues the file that earlier parts of the same play wrote; otherwise old content
    // is cut off. O_CLOEXEC keeps the descriptor out of programs the process starts.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    if (mode == kPlayPicture) {
        flags |= O_NOFOLLOW;  // the picture file of the private folder is never a link
    }
    return ::open(path.c_str(), flags, 0644);
}

// Sends a response built from the request. A status word or session key of 0 is left out of it.
void CPlaybackProcessor::Answer(const LogicMsg& request, int32_t result, int32_t sessionKey,
                                int32_t w0) {
    LogicMsg response;
    MakeResponseMsg(&response, request, result);
    if (w0 != 0) {
        AnswerView(response.body).SetStatusWord(w0);
    }
    if (sessionKey != 0) {
        PlaybackView(response.body).SetSessionKey(sessionKey);
    }
    Send(response);
}

// Completes the given body with the code, the session's address, token and RTSP session, and sends
// it to the session's own module. A context is kept for the answer handler to take out again; null
// means nobody waits for the answer.
void CPlaybackProcessor::SendRtsp(CPlaybackSession& session, int32_t code, LogicMsgBody body,
                                  const LogicMsg* context) {
    LogicMsg msg;
    msg.body = body;
    msg.body.code = code;
    msg.body.kind = kLogicRequest;
    RtspView words(msg.body);
    words.SetTarget(session.url.c_str(), static_cast<int32_t>(session.token),
                    session.rtspSession.c_str());
    const RtspView asked(body);
    if (code == kCodeRtspPlay && asked.PlayKind() == kPlaySpeed) {
        const auto info = m_plays.find(session.playNumber);
        // The dialect prints the step as the token; a play no longer known keeps the given word.
        words.SetToken(info != m_plays.end() ? info->second.speedStep : asked.Token());
    }
    msg.body.contextId = context ? PushContext(*context) : 0;
    // Marks the session as waiting for its SETUP answer. OnSetupAnswer clears the mark, and
    // StopServerSession and CloseLateSetup rely on it.
    if (code == kCodeRtspSetup) {
        session.setupContext = msg.body.contextId;
    }
    msg.src.module = kModulePlayback;
    Send(msg, session.RtspModule());
}

void CPlaybackProcessor::SendCmsStop(uint32_t cmsHandle) {
    LogicMsg msg;
    msg.body.code = kCmsStopPlayback;
    // A notice, so no context is kept and no answer expected.
    msg.body.kind = kLogicNotify;
    PlaybackView(msg.body).SetCmsHandle(static_cast<int32_t>(cmsHandle));
    msg.src.module = kModulePlayback;
    msg.dst.module = kModuleCms;
    Send(msg);
}

void CPlaybackProcessor::PostEvent(int32_t event, int32_t mode, int32_t fileIndex,
                                   int32_t playNumber, int64_t value) {
    LogicMsg msg;
    msg.body.code = kPlaybackEvent;
    msg.body.kind = kLogicNotify;
    PlaybackView(msg.body).SetEvent(event, mode, fileIndex, playNumber, value);
    msg.src.module = kModulePlayback;
    msg.dst.module = kModuleApi;
    Send(msg);
}

std::unique_ptr<CProcessorBase> CreatePlaybackProcessor(int module, CLogicMdl* core) {
    // This factory makes only the playback module's processor; another module number gets null.
    if (module != kModulePlayback) {
        return nullptr;
    }
    return std::make_unique<CPlaybackProcessor>(core);
}
