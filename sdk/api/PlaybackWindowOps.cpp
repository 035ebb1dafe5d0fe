// Seek, playback control, the played time and the window operations of a playback window, all
// on the decode channel of the window's play.

#include <cstring>
#include <functional>
#include <string>

#include "sdk/api/PlaybackHandler.h"
#include "sdk/core/bus/LiveCodes.h"
#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/PlaybackCodes.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "sdk/media/decode/DecodeChannelPool.h"

namespace {

// Carries out seeks, playback control and window operations on a running play. A window is first
// turned into a play number through its window record, a play id by taking off the base;
// PlayChannel then finds the play's decode channel index, and CallChannel runs the action there.
// Seeks and speed changes go out as bus messages instead and are not waited for. Window records
// are read and written under the window lock, which is released before a decode channel is called,
// so a window may change its play in between.
constexpr int kNormalSpeed = 1024;
// Window states set by PlaybackControl: a successful step enters single frame, and a successful
// Play leaves it.
constexpr int kStateNormal = 1;
constexpr int kStateSingleFrame = 4;

// Runs an action on the shared decode channel of an index: -1 when there is no such channel
// (none exist until the media parts have made them).
int CallChannel(int index, const std::function<int(CDecodeSoftChannel&)>& action) {
    CDecodeSoftChannel* channel = CDecodeChannelPool::Instance().GetChannel(index);
    // The -1 counts as a refusal for callers, which take just answers above 0 as success.
    return channel == nullptr ? -1 : action(*channel);
}

// Posted without a waiter: the caller returns 0 before the speed has changed, and a later failure
// does not reach it.
void PostSpeed(CLogicMdl& core, int32_t number, int code) {
    LogicMsgBody speed;
    speed.code = kPlaybackSpeed;
    speed.kind = kLogicRequest;
    speed.seq = CSDKContext::Instance().NextSeq();
    PlaybackView(speed).SetSpeed(number, code);
    PostLogicMsg(speed, &core);
}

}  // namespace

// Copies the number out and lets go of the lock. True means that the window has a record, not that
// it plays: the number may be 0, which PlayChannel refuses.
bool CPlaybackHandler::WindowRecordPlay(HWND window, int32_t* number) {
    std::lock_guard<std::mutex> lock(m_windowLock);
    PlayWindowRecord* record = CSDKContext::Instance().FindPlaybackWindow(window);
    if (record == nullptr) {
        return false;
    }
    *number = record->playNumber;
    return true;
}

bool CPlaybackHandler::IsPlaybackWindow(CLogicMdl& core, HWND window) {
    int32_t number = 0;
    int index = -1;
    int64_t base = 0;
    return WindowRecordPlay(window, &number) && PlayChannel(core, number, &index, &base);
}

bool CPlaybackHandler::PlayChannel(CLogicMdl& core, int32_t number, int* index, int64_t* base) {
    if (number == 0) {
        return false;
    }
    // Tries the plays by time first, then the file plays; With tells whether the number was found.
    // Downloads have records in the same two stores, so their numbers are found too.
    const bool byTime = core.Store().TimePlays().With(number, [&](TimePlaybackRecord& time) {
        *index = time.decodeIndex;
        *base = time.base;
    });
    return byTime || core.Store().FilePlays().With(number, [&](FilePlaybackRecord& file) {
        *index = file.decodeIndex;
        // The calendar time the current stream began at: the position it was opened at, or the
        // start of the file played now when it was opened at its beginning.
        FileSeekSpan span;
        *base = file.position;
        // With position 0 and a current file starting at 1000, the base is 1000; a stream opened
        // at 1500 keeps 1500. If the current file is not in the list, the base stays 0.
        if (*base == 0 && CurrentFileSpan(file, &span)) {
            *base = span.start;
        }
    });
}

// ---- seek ---------------------------------------------------------------------------------

bool CurrentFileSpan(const FilePlaybackRecord& record, FileSeekSpan* span) {
    if (record.currentFile < 0 || static_cast<size_t>(record.currentFile) >= record.files.size()) {
        return false;
    }
    const RecordFileEntry& file = record.files[static_cast<size_t>(record.currentFile)];
    span->start = file.start;
    // For example, if the first file runs from 1000 to 4600 but the play was asked to end at 3000,
    // the span ends at 3000. Later files use their own end.
    span->end = record.currentFile == 0 ? record.end : static_cast<int64_t>(file.end);
    span->absolute = file.source == 3;
    return true;
}

namespace {

int Seek(CLogicMdl& core, int32_t number, int offsetSeconds) {
    // Widened to 64 bits so that adding it to calendar seconds does not overflow.
    const int64_t offset = static_cast<int64_t>(offsetSeconds);
    int64_t target = 0, end = 0;
    TimePlaybackRecord time;
    FilePlaybackRecord file;
    if (core.Store().TimePlays().Get(number, &time)) {
        end = time.end;
        // The end itself is out of reach: in a play from 10000 to 13600, an offset of 3599 passes
        // and 3600 is refused.
        if (time.start + offset >= end) {
            return P_CLIENT_ERR_NOT_PLAYBACK;
        }
        // For a play starting at 10000, an offset of 600 travels as 10600 from the centre and as
        // 600 from other sources.
        target = time.source == 3 ? time.start + offset : offset;
    } else if (core.Store().FilePlays().Get(number, &file)) {
        // Offsets count from the first file's start; the seek stays within the file played now.
        FileSeekSpan span;
        if (!CurrentFileSpan(file, &span)) {
            return P_CLIENT_ERR_NOT_PLAYBACK;
        }
        // A true CurrentFileSpan means that the list is not empty, so front() is valid here.
        const int64_t at = static_cast<int64_t>(file.files.front().start) + offset;
        // A seek does not change files. With files 10000-13600 and 13600-17200 and the second one
        // playing, offset 600 (10600) is refused, while 4000 gives 14000, sent as 14000 for a
        // centre file and as 400 otherwise.
        if (at < span.start || at >= span.end) {
            return P_CLIENT_ERR_NOT_PLAYBACK;
        }
        target = SeekTarget(span, at);
        end = span.end;
    } else {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    LogicMsgBody seek;
    seek.code = kPlaybackSeek;
    seek.kind = kLogicRequest;
    seek.seq = CSDKContext::Instance().NextSeq();
    PlaybackView sought(seek);
    sought.SetPlayNumber(number);
    // The end is in calendar seconds even when the target is relative to the start.
    sought.SetSeek(1, target, end);
    PostLogicMsg(seek, &core);
    return 0;
}

}  // namespace

int CPlaybackHandler::SetPlayTimePos(CLogicMdl& core, HWND window, int offsetSeconds) {
    int32_t number = 0;
    // A window without a record answers 0 with nothing posted, whereas SetPlayTimePosByID reports
    // an unknown play as an error.
    return WindowRecordPlay(window, &number) ? Seek(core, number, offsetSeconds) : 0;
}

int CPlaybackHandler::SetPlayTimePosByID(CLogicMdl& core, int playId, int offsetSeconds) {
    return Seek(core, playId - P_CLIENT_PLAY_ID_BASE, offsetSeconds);
}

// ---- control ------------------------------------------------------------------------------

int CPlaybackHandler::PlaybackControl(CLogicMdl& core, HWND window, int code) {
    int32_t number = 0;
    int state = 0;
    {
        // Number and state are taken in one locked step so that they belong to the same play; the
        // lock is then dropped for the channel calls.
        std::lock_guard<std::mutex> lock(m_windowLock);
        PlayWindowRecord* record = CSDKContext::Instance().FindPlaybackWindow(window);
        if (record == nullptr) {
            return P_CLIENT_ERR_NOT_PLAYBACK;
        }
        number = record->playNumber;
        state = record->state;
    }
    int index = -1;
    int64_t base = 0;
    if (!PlayChannel(core, number, &index, &base)) {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    // Codes 0 to 2 change the speed, 3 pauses, 4 resumes, 5 steps back and 6 steps forward.
    // Another code does nothing and still returns 0.
    if (code >= 0 && code <= 2) {
        PostSpeed(core, number, code);
        return 0;
    }
    // Stays 0 when the window's state is not to change, as when the channel refuses the action.
    int newState = 0;
    // After a step, codes 3 and 4 both call Play, which takes the channel out of single-frame
    // mode.
    if ((code == 3 || code == 4) && state == kStateSingleFrame) {
        if (CallChannel(index, [](CDecodeSoftChannel& c) { return c.Play(); }) > 0) {
            newState = kStateNormal;
        }
    } else if (code == 3 || code == 4) {
        // The channel's answer is dropped and the window's state is left as it was.
        CallChannel(index, [code](CDecodeSoftChannel& c) { return c.Pause(code == 3 ? 1 : 0); });
    } else if (code == 5 || code == 6) {
        const auto step = [code](CDecodeSoftChannel& c) {
            return code == 5 ? c.StepBack() : c.StepForward();
        };
        if (CallChannel(index, step) > 0) {
            newState = kStateSingleFrame;
        }
    }
    if (newState != 0) {
        std::lock_guard<std::mutex> lock(m_windowLock);
        PlayWindowRecord* record = CSDKContext::Instance().FindPlaybackWindow(window);
        // The record is looked up again because the window may have been closed or given another
        // play while the lock was free; the new state must not land on that other play.
        if (record && record->playNumber == number) {
            record->state = newState;
            if (newState == kStateNormal) {
                // Leaving single frame also puts the recorded speed back to normal.
                record->speed = kNormalSpeed;
            }
        }
    }
    return 0;
}

int CPlaybackHandler::PlaybackControlByID(CLogicMdl& core, int playId, int code) {
    const int32_t number = playId - P_CLIENT_PLAY_ID_BASE;
    int index = -1;
    int64_t base = 0;
    if (!PlayChannel(core, number, &index, &base)) {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    if (code >= 0 && code <= 2) {
        PostSpeed(core, number, code);
    } else if (code == 3 || code == 4) {
        // There is no window record here, so the single-frame state is not consulted, and the step
        // codes 5 and 6 are accepted without effect.
        CallChannel(index, [code](CDecodeSoftChannel& c) { return c.Pause(code == 3 ? 1 : 0); });
    }
    return 0;
}

// ---- played time --------------------------------------------------------------------------

namespace {

int PlayedTime(int index, int64_t base, P_Client_TIME* out) {
    P_Client_TIME time{};
    const auto played = [&](CDecodeSoftChannel& c) {
        // A channel that is not open answers 0, which the check below treats as a failure.
        return c.IsOpened() != 0 ? c.GetPlayedTime(&time, sizeof time, nullptr, base) : 0;
    };
    // A null out is caught before the channel is asked. The date checks reject a time that was not
    // filled in, which would still be all zeros, and one in 1970 or earlier; out is written just
    // for a usable time.
    if (out == nullptr || CallChannel(index, played) <= 0 || time.year <= 1970 || time.month == 0 ||
        time.day == 0) {
        return P_CLIENT_ERR_GENERAL;
    }
    *out = time;
    return 0;
}

}  // namespace

int CPlaybackHandler::GetPlayCurTime(CLogicMdl& core, HWND window, P_Client_TIME* out) {
    int index = -1;
    int64_t base = 0;
    // A window that shows nothing gives number 0, which PlayChannel refuses, so the caller gets
    // the general error.
    if (!PlayChannel(core, WindowPlay(window), &index, &base)) {
        return P_CLIENT_ERR_GENERAL;
    }
    return PlayedTime(index, base, out);
}

int CPlaybackHandler::GetPlayCurTimeByID(CLogicMdl& core, int playId, P_Client_TIME* out) {
    int index = -1;
    int64_t base = 0;
    if (!PlayChannel(core, playId - P_CLIENT_PLAY_ID_BASE, &index, &base)) {
        return P_CLIENT_ERR_GENERAL;
    }
    return PlayedTime(index, 0, out);
}

// ---- window operations --------------------------------------------------------------------

int CPlaybackHandler::WindowChannel(CLogicMdl& core, HWND window,
                                    const std::function<int(CDecodeSoftChannel&)>& action) {
    int32_t number = 0;
    if (!WindowRecordPlay(window, &number)) {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    int index = -1;
    int64_t base = 0;
    if (!PlayChannel(core, number, &index, &base)) {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    const int answer = CallChannel(index, action);
    // An answer of 0 becomes an error too, so an action must return more than 0 on success.
    // Callers then tell the outcome by sign, as the error codes are negative.
    return answer <= 0 ? P_CLIENT_ERR_GENERAL : answer;
}

int CPlaybackHandler::Capture(CLogicMdl& core, HWND window, const char* path) {
    const int answer =
        WindowChannel(core, window, [path](CDecodeSoftChannel& c) { return c.Capture(path); });
    if (answer < 0) {
        return answer;
    }
    // The channel's positive answer travels in the status together with the path; the export
    // itself returns 0.
    CSDKContext::Instance().SendStatus(P_CLIENT_STATUS_SNAPSHOT_EMAP, 0, nullptr, answer, path);
    return 0;
}

int CPlaybackHandler::Sound(CLogicMdl& core, HWND window, bool on) {
    const int answer = WindowChannel(
        core, window, [on](CDecodeSoftChannel& c) { return on ? c.OpenSound() : c.CloseSound(); });
    return answer < 0 ? answer : 0;
}

int CPlaybackHandler::LocalRecord(CLogicMdl& core, HWND window, const char* path, bool start) {
    // A stop that saved nothing says why: no whole picture, or a file that could not be written.
    int failure = P_CLIENT_ERR_GENERAL;
    // The action has finished by the time WindowChannel returns, so capturing locals by reference
    // is sound and failure is already set below.
    const int answer = WindowChannel(core, window, [&](CDecodeSoftChannel& c) {
        if (start) {
            return c.StartDataRecord(path, 0);
        }
        const CDecodeSoftChannel::DataRecordEnd end = c.FinishDataRecord();
        failure = end == CDecodeSoftChannel::DataRecordEnd::NoPicture     ? P_CLIENT_ERR_NO_PICTURE
                  : end == CDecodeSoftChannel::DataRecordEnd::WriteFailed ? P_CLIENT_ERR_LOCAL_FILE
                                                                          : P_CLIENT_ERR_GENERAL;
        // Anything but Saved answers 0, which WindowChannel turns into the general error; the
        // check below swaps that for the reason kept in failure.
        return end == CDecodeSoftChannel::DataRecordEnd::Saved ? 1 : 0;
    });
    // A start that was refused ends here too, with failure still at its general value. The
    // not-playback error passes through unchanged.
    if (answer == P_CLIENT_ERR_GENERAL) {
        return failure;
    }
    return answer < 0 ? answer : 0;
}

int CPlaybackHandler::SetVolume(CLogicMdl& core, HWND window, int volume) {
    const auto set = [volume](CDecodeSoftChannel& c) { return c.SetVolume(volume); };
    const int answer = WindowChannel(core, window, set);
    return answer < 0 ? answer : 0;
}

int CPlaybackHandler::GetVolume(CLogicMdl& core, HWND window, int* volume) {
    const int answer =
        WindowChannel(core, window, [](CDecodeSoftChannel& c) { return c.GetVolume(); });
    if (answer < 0) {
        return answer;
    }
    // Just the low 16 bits are handed out: an answer of 0x10040 gives 0x40.
    if (volume) {
        *volume = answer & 0xFFFF;
    }
    return 0;
}

int CPlaybackHandler::AdjustColor(CLogicMdl& core, HWND window, int brightness, int contrast,
                                  int saturation, int hue) {
    const int answer = WindowChannel(core, window, [&](CDecodeSoftChannel& c) {
        return c.SetColorValues(brightness, contrast, saturation, hue);
    });
    return answer < 0 ? answer : 0;
}

int CPlaybackHandler::GetColor(CLogicMdl& core, HWND window, int* brightness, int* contrast,
                               int* saturation, int* hue) {
    int values[4] = {};
    const int answer = WindowChannel(core, window, [&values](CDecodeSoftChannel& c) {
        return c.GetColor(&values[0], &values[1], &values[2], &values[3]);
    });
    if (answer < 0) {
        return answer;
    }
    // Null pointers are skipped, so a caller may ask for some of the four values. After an error
    // none of them is written.
    int* outs[4] = {brightness, contrast, saturation, hue};
    for (int i = 0; i < 4; ++i) {
        if (outs[i]) {
            *outs[i] = values[i];
        }
    }
    return 0;
}

int CPlaybackHandler::SelectedRangeVideo(CLogicMdl& core, HWND window, LogicMsgBody& region,
                                         bool tooSmall) {
    int32_t number = 0;
    if (!WindowRecordPlay(window, &number)) {
        return P_CLIENT_ERR_NOT_LIVE_WINDOW;
    }
    std::string channelId;
    // The id is copied inside the store's callback, so no reference to the play record is kept
    // after With returns.
    const auto take = [&](const char* id) { channelId.assign(id, strnlen(id, 31)); };
    if (!core.Store().TimePlays().With(number,
                                       [&](TimePlaybackRecord& time) { take(time.channelId); }) &&
        !core.Store().FilePlays().With(number,
                                       [&](FilePlaybackRecord& file) { take(file.channelId); })) {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    // Tested last, so a window without a play is reported as such even when the region is too
    // small.
    if (tooSmall) {
        return P_CLIENT_ERR_GENERAL;
    }
    // The caller has filled in the region; window and channel are added here, and the message goes
    // out as a notification with no answer awaited.
    region.kind = kLogicNotify;
    region.window = window;
    LiveView(region).SetChannelId(channelId.c_str());
    PostLogicMsg(region, &core);
    return 0;
}

int CPlaybackHandler::GetDeviceUploadData(CLogicMdl& core, HWND window, char* buffer, int size) {
    const int32_t number = WindowPlay(window);
    int index = -1;
    int64_t base = 0;
    // Only confirms that the play still has its record; index and base are not used. The upload
    // data is looked up by the public id, hence the base added back below.
    if (!PlayChannel(core, number, &index, &base)) {
        return P_CLIENT_ERR_NOT_PLAYBACK;
    }
    return core.Store().GetPlaybackUploadData(number + P_CLIENT_PLAY_ID_BASE, buffer, size);
}
