// Streams, voice, PTZ and the serial channel of a directly reached recorder.
#include <cstring>

#include "sdk/media/device/DHDeviceVisitor.h"
#include "sdk/media/device/DeviceNetApi.h"
#include "sdk/media/device/DeviceSerialPost.h"
#include "sdk/protocol/base/FieldText.h"

namespace {

// Guards each index into the channel flag arrays; records start with channel -1, which fails here.
bool ChannelInRange(int channel) {
    return channel >= 0 && channel < kDevChannels;
}

// Builds the library's file description from the parts of a file key. Starting from zeroes matters
// because the results of the time conversions are ignored: a time that can't be converted stays
// zero.
NetDevFileInfo FileRecord(int channel, int size, const char* name, int64_t begin, int64_t end) {
    NetDevFileInfo file{};
    file.channel = channel;
    file.sizeKB = size;
    fieldtext::CutToFit(file.fileName, name);
    DeviceLocalTime(begin, &file.begin);
    DeviceLocalTime(end, &file.end);
    return file;
}

}  // namespace

// ---- playback and download --------------------------------------------------------------------

template <class OpenFn>
int CDHDeviceVisitor::OpenPlayback(int channel, int64_t begin, int64_t end, int totalSize,
                                   IDevPlaybackListener* listener, int* handle, OpenFn open) {
    if (!ChannelInRange(channel)) {
        return kDevFailed;
    }
    {
        std::lock_guard<std::mutex> lock(m_playLock);
        if (m_playFlags[channel]) {
            return kDevPlayBusy;
        }
        // Setting the flag before the lock is dropped makes a second open of this channel fail
        // with kDevPlayBusy while the recorder is still answering.
        m_playFlags[channel] = 1;  // taken while the recorder is asked
        // Counts this open as pending, which is what makes FindPlayback wait for an unknown stream
        // instead of giving up on it.
        ++m_opening;
    }
    // The unique_ptr frees the record on each early exit, until the table takes over ownership.
    std::unique_ptr<PlaybackStreamRecord> record(new PlaybackStreamRecord);
    record->listener = listener;
    record->totalSize = totalSize;
    // Without the table lock: the data of the login's other streams flows while the recorder
    // answers (up to the library's wait).
    const long stream = open();
    std::lock_guard<std::mutex> lock(m_playLock);
    // The count drops and the waiters are notified before the record is in the table, but
    // m_playLock is held to the end of the method. A woken callback therefore can't look until the
    // entry exists, or until the failure is final.
    --m_opening;
    m_playOpened.notify_all();
    if (stream == 0) {
        // A refused open gives the channel back; otherwise it would stay busy with no stream to
        // stop.
        m_playFlags[channel] = 0;
        return kDevFailed;
    }
    // The table is keyed by the handle narrowed to int. The callbacks narrow their stream value in
    // the same way, so both sides arrive at the same key.
    record->handle = static_cast<int>(stream);
    record->channel = channel;
    record->begin = begin;
    record->end = end;
    m_play[record->handle] = record.get();
    m_playFlags[channel] = 1;
    if (handle) {
        *handle = record->handle;
    }
    // Ownership passes to m_play here, after the insertion; RemovePlayback, the last delivery or
    // FreeTables deletes the record.
    record.release();
    return 0;
}

int CDHDeviceVisitor::PlayBackByName(const RecordFileEntry& entry, IDevPlaybackListener* listener,
                                     int* handle) {
    // The extra zero byte guarantees a terminator even if the name fills the whole entry, which
    // the parsing needs since it searches for separators as in a C string.
    char key[sizeof(entry.fileName) + 1] = {};
    memcpy(key, entry.fileName, sizeof(entry.fileName));
    DeviceFileKey parsed;
    if (!ParseDeviceFileKey(key, &parsed)) {
        return kDevFailed;
    }
    const NetDevFileInfo file =
        FileRecord(parsed.channel, parsed.size, parsed.name, parsed.begin, parsed.end);
    // The channel to occupy comes from the key. The record's begin and end are left at 0, as the
    // file description already carries the times for the library.
    return OpenPlayback(parsed.channel, 0, 0, static_cast<int>(entry.sizeKb), listener, handle,
                        [&] {
                            return DeviceNet().PlayByName(m_loginHandle.load(), &file,
                                                          &OnPlaybackData, &OnPosition, this);
                        });
}

// Plays whatever was recorded on the channel between the two times. The total size isn't known
// yet, so it starts at 0 and is filled in by the first OnPosition call.
int CDHDeviceVisitor::PlayBackByTime(int channel, int32_t begin, int32_t end,
                                     IDevPlaybackListener* listener, int* handle) {
    NetDevFindCondition condition{};
    condition.channel = channel;
    condition.fileType = 0;
    DeviceLocalTime(begin, &condition.begin);
    DeviceLocalTime(end, &condition.end);
    return OpenPlayback(channel, begin, end, 0, listener, handle, [&] {
        return DeviceNet().PlayByTime(m_loginHandle.load(), &condition, &OnPlaybackData, this,
                                      &OnPosition, this);
    });
}

// Registers OnPosition as its sole callback, so no data passes through OnPlaybackData. The
// download shares m_playFlags with playback: a channel that is playing can't download at the same
// time, and the reverse.
int CDHDeviceVisitor::DownloadByName(int channel, int32_t begin, int32_t end, int fileSize,
                                     const char* fileName, const char* localPath,
                                     IDevPlaybackListener* listener, int* handle) {
    const NetDevFileInfo file = FileRecord(channel, fileSize, fileName, begin, end);
    return OpenPlayback(channel, begin, end, 0, listener, handle, [&] {
        return DeviceNet().DownloadByName(m_loginHandle.load(), &file, localPath, &OnPosition, this,
                                          nullptr, nullptr);
    });
}

int CDHDeviceVisitor::StopDownload(int handle) {
    // The library stops first, with no lock held, because it waits for the stream's running
    // callback and that callback needs m_playLock to finish. The return value reflects the table
    // and not the library's answer.
    DeviceNet().StopDownload(handle);
    return RemovePlayback(handle);
}

int CDHDeviceVisitor::StopPlayBack(int handle) {
    DeviceNet().StopPlay(handle);
    return RemovePlayback(handle);
}

// Takes the record out of the table and frees it once no callback can be using it. Data deliveries
// are tracked by inUse and position reports by the callback lock, so both must be passed before
// the delete. An unknown handle, such as one stopped twice, gives kDevNotInTable.
int CDHDeviceVisitor::RemovePlayback(int handle) {
    PlaybackStreamRecord* record = nullptr;
    {
        // This lock ends with the block, before m_callbackLock is taken. OnPosition takes the two
        // in the order callback lock, then table lock, so holding both here the other way round
        // could deadlock.
        std::unique_lock<std::mutex> lock(m_playLock);
        auto it = m_play.find(handle);
        if (it == m_play.end()) {
            return kDevNotInTable;
        }
        record = it->second;
        // Erasing before the wait keeps new callbacks from finding the record, so inUse can only
        // fall from here on.
        m_play.erase(it);
        ReleasePlaybackChannel(record);
        // When a listener stops its stream from inside OnDevData, this thread is the delivery
        // being counted. Waiting for inUse to reach 0 would then never end, so the delete is left
        // to OnPlaybackData.
        if (record->inUse > 0 && record->deliverer == std::this_thread::get_id()) {
            record->orphaned = true;  // stopped from its own data callback: that one frees it
            return 0;
        }
        m_playIdle.wait(lock, [record] { return record->inUse == 0; });
    }
    // A position report still running holds the callback lock.
    std::lock_guard<std::mutex> cb(m_callbackLock);
    delete record;
    return 0;
}

// The caller must hold m_playLock, as RemovePlayback does; it isn't taken here because a
// std::mutex can't be locked twice by one thread.
int CDHDeviceVisitor::ReleasePlaybackChannel(PlaybackStreamRecord* record) {
    if (record && ChannelInRange(record->channel)) {
        m_playFlags[record->channel] = 0;
    }
    return 0;
}

// Answers 1 for success and 0 for failure, the opposite sense to SeekPlayBack and ControlPlayBack,
// which answer 0 for success and -1 for failure.
int CDHDeviceVisitor::PausePlayBack(int handle, int pause) {
    return DeviceNet().PlayControl(handle, pause ? NETDEV_PLAY_PAUSE : NETDEV_PLAY_CONTINUE, 0) ? 1
                                                                                                : 0;
}

int CDHDeviceVisitor::SeekPlayBack(int handle, int value, int) {
    return DeviceNet().PlayControl(handle, NETDEV_PLAY_SEEK, value) ? 0 : -1;
}

int CDHDeviceVisitor::ControlPlayBack(int handle, int code, int value) {
    return DeviceNet().PlayControl(handle, code, value) ? 0 : -1;
}

// Returns null at once for an unknown stream when no open is pending. Otherwise it sleeps, which
// releases the lock so that OpenPlayback can enter its record, and searches again after each
// wake-up. If the finished open was for another stream and more are pending, it keeps waiting.
PlaybackStreamRecord* CDHDeviceVisitor::FindPlayback(std::unique_lock<std::mutex>& lock,
                                                     long stream) {
    auto it = m_play.find(static_cast<int>(stream));
    while (it == m_play.end() && m_opening > 0) {
        m_playOpened.wait(lock);
        it = m_play.find(static_cast<int>(stream));
    }
    return it == m_play.end() ? nullptr : it->second;
}

int CDHDeviceVisitor::OnPlaybackData(long stream, int type, const unsigned char* data, int length,
                                     void* user) {
    auto* self = static_cast<CDHDeviceVisitor*>(user);
    PlaybackStreamRecord* record = nullptr;
    {
        std::unique_lock<std::mutex> lock(self->m_playLock);
        record = self->FindPlayback(lock, stream);
        if (!record || !record->listener) {
            return -1;
        }
        // Pins the record: RemovePlayback won't free it while the count is above 0, so the
        // listener can be called without the table lock. That in turn lets the listener stop its
        // own stream.
        ++record->inUse;
        // Stored so that RemovePlayback can recognise a stop made from within this delivery.
        record->deliverer = std::this_thread::get_id();
    }
    const int result = DeliverWithHeader(record->header, record->listener, static_cast<int>(stream),
                                         type, reinterpret_cast<const char*>(data), length);
    std::lock_guard<std::mutex> lock(self->m_playLock);
    // The last delivery out settles the record's fate. An orphaned record has left the table and
    // has no one waiting for it, so it is deleted here; otherwise a RemovePlayback that may be
    // waiting is woken to do it.
    if (--record->inUse == 0) {
        if (record->orphaned) {
            delete record;
        } else {
            self->m_playIdle.notify_all();
        }
    }
    return result;
}

void CDHDeviceVisitor::OnPosition(long stream, long total, long done, void* user) {
    auto* self = static_cast<CDHDeviceVisitor*>(user);
    // Held until the listener has returned. RemovePlayback takes the same lock before deleting, so
    // the record stays valid after m_playLock is released below.
    std::lock_guard<std::mutex> cb(self->m_callbackLock);
    PlaybackStreamRecord* record = nullptr;
    {
        std::unique_lock<std::mutex> lock(self->m_playLock);
        record = self->FindPlayback(lock, stream);
        if (!record) {
            return;
        }
        record->totalSize = static_cast<int>(total);
    }
    if (record->listener) {
        record->listener->OnDevProgress(record->handle, static_cast<int>(total),
                                        static_cast<int>(done));
    }
}

// A channel out of range reads as free, 0.
int CDHDeviceVisitor::PlaybackFlag(int channel) const {
    std::lock_guard<std::mutex> lock(m_playLock);
    return ChannelInRange(channel) ? m_playFlags[channel] : 0;
}

// ---- live video -------------------------------------------------------------------------------

int CDHDeviceVisitor::RealPlay(int channel, int, IDevMonitorListener* listener, int* handle) {
    if (!ChannelInRange(channel)) {
        return kDevFailed;
    }
    // Unlike OpenPlayback, this holds the table lock across the library call. OnLiveData can still
    // run meanwhile, because it gets its record through the user pointer and takes no lock.
    std::lock_guard<std::mutex> lock(m_liveLock);
    if (m_liveFlags[channel]) {
        return kDevLiveBusy;
    }
    std::unique_ptr<LiveStreamRecord> record(new LiveStreamRecord);
    record->listener = listener;
    NetDevLiveInfo live{channel, 0};
    // The callback is registered with the opening call: the stream's first packet (often its
    // header) would be dropped by the library if it were set afterwards.
    const long stream =
        DeviceNet().StartLive(m_loginHandle.load(), &live, &OnLiveData, record.get());
    // Live handles must be positive, while playback refuses just 0. On failure the unique_ptr
    // frees the record and the flag has not been set yet.
    if (stream <= 0) {
        return kDevFailed;
    }
    // A packet may arrive before this is set, which is why OnLiveData passes on the stream value
    // it was given and not record->handle.
    record->handle = static_cast<int>(stream);
    record->channel = channel;
    m_live[record->handle] = record.get();
    m_liveFlags[channel] = 1;
    if (handle) {
        *handle = record->handle;
    }
    record.release();
    return 0;
}

// Needs the table twice: first to find the user pointer the callback was registered with, then to
// remove the record. Between the two the lock is free, so that the library can wait for a running
// callback.
int CDHDeviceVisitor::StopRealPlay(int handle) {
    LiveStreamRecord* registered = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_liveLock);
        auto it = m_live.find(handle);
        registered = it == m_live.end() ? nullptr : it->second;
    }
    DeviceNet().RemoveLiveDataCallback(handle, &OnLiveData, registered);
    DeviceNet().StopLive(handle);
    std::lock_guard<std::mutex> lock(m_liveLock);
    // Searched afresh because another thread may have removed the entry while the lock was free;
    // the first pointer must not be reused.
    auto it = m_live.find(handle);
    if (it == m_live.end()) {
        return kDevNotInTable;
    }
    LiveStreamRecord* record = it->second;
    m_live.erase(it);
    ReleaseLiveChannel(record);
    // No use count is needed as for playback: the callback has been removed and the stream stopped
    // before this point.
    delete record;
    return 0;
}

// The live counterpart of ReleasePlaybackChannel; the caller holds m_liveLock. A null record is
// ignored.
int CDHDeviceVisitor::ReleaseLiveChannel(LiveStreamRecord* record) {
    if (record && ChannelInRange(record->channel)) {
        m_liveFlags[record->channel] = 0;
    }
    return 0;
}

// Works from the user pointer alone, without table or lock. The record must therefore outlive the
// stream, which StopRealPlay and the destructor ensure by stopping or logging out first.
int CDHDeviceVisitor::OnLiveData(long stream, int type, const unsigned char* data, int length,
                                 void* user) {
    auto* record = static_cast<LiveStreamRecord*>(user);
    if (!record) {
        return 0;
    }
    if (!record->listener) {
        return -1;
    }
    return DeliverWithHeader(record->header, record->listener, static_cast<int>(stream), type,
                             reinterpret_cast<const char*>(data), length);
}

int CDHDeviceVisitor::LiveFlag(int channel) const {
    std::lock_guard<std::mutex> lock(m_liveLock);
    return ChannelInRange(channel) ? m_liveFlags[channel] : 0;
}

// Tells the listeners of playback, live and voice streams, then logs out. The three locks are
// taken one after another and not nested. The records stay in their tables, to be freed by a later
// stop call or by the destructor.
void CDHDeviceVisitor::StopAllStreams() {
    {
        std::lock_guard<std::mutex> lock(m_playLock);
        for (auto& entry : m_play) {
            if (entry.second->listener) {
                entry.second->listener->OnDevEvent(1);
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_liveLock);
        for (auto& entry : m_live) {
            if (entry.second->listener) {
                entry.second->listener->OnDevEvent(1);
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_voiceLock);
        for (auto& entry : m_voices) {
            // No null test is needed, as StartVoice stores a listener only when there is one.
            entry.second->OnDevVoiceEvent(1);
        }
    }
    // Comes last and outside the locks, so that listeners hear of the end first and a callback
    // that needs a table lock isn't blocked during the logout.
    Logout();
}

// ---- voice, PTZ, serial -----------------------------------------------------------------------

int CDHDeviceVisitor::StartVoice(IDevVoiceListener* listener, long* handle) {
    // The listener itself is the user pointer, so OnVoice reaches it without going through
    // m_voices; the map exists for the notice in StopAllStreams. *handle is written even on
    // failure and then holds the negative value.
    const long voice = DeviceNet().StartVoice(m_loginHandle.load(), &OnVoice, listener);
    if (handle) {
        *handle = voice;
    }
    if (voice < 0) {
        return kDevFailed;
    }
    if (listener) {
        std::lock_guard<std::mutex> lock(m_voiceLock);
        m_voices[voice] = listener;
    }
    return 0;
}

int CDHDeviceVisitor::SendVoice(long handle, const char* data, int length) {
    return DeviceNet().SendVoice(handle, reinterpret_cast<const unsigned char*>(data), length) ? 1
                                                                                               : 0;
}

int CDHDeviceVisitor::StopVoice(long handle) {
    {
        // The listener leaves the map before the library is called, so StopAllStreams no longer
        // reports to it. The lock is released before the library stops the voice stream.
        std::lock_guard<std::mutex> lock(m_voiceLock);
        m_voices.erase(handle);
    }
    return DeviceNet().StopVoice(handle) ? 1 : 0;
}

// The voice handle and the type aren't passed on: the listener gets 0 in both places. Without a
// listener the data is dropped.
void CDHDeviceVisitor::OnVoice(long, const unsigned char* data, int length, int, void* user) {
    if (auto* listener = static_cast<IDevVoiceListener*>(user)) {
        listener->OnDevVoice(0, reinterpret_cast<const char*>(data), length, 0);
    }
}

// A nonzero stop ends the movement that the command names. Success is 1 here, as in PTZControlEx,
// SendVoice and StopVoice.
int CDHDeviceVisitor::PTZControl(int channel, int command, int stop, int speed) {
    return DeviceNet().PtzControl(m_loginHandle.load(), channel, command, stop != 0, speed) ? 1 : 0;
}

int CDHDeviceVisitor::PTZControlEx(int channel, int command, int param1, int param2, int param3,
                                   int stop) {
    return DeviceNet().PtzControlEx(m_loginHandle.load(), channel, command, param1, param2, param3,
                                    stop != 0)
               ? 1
               : 0;
}

int CDHDeviceVisitor::OpenSerial(int baudRate, int dataBits, int stopBits, int parity, int portKind,
                                 CProcessorBase* listener) {
    // Stored before the port is opened, so that bytes arriving straight away already find a
    // receiver.
    m_serialListener.store(listener);
    // The fields are filled by position, with parity ahead of stopBits, the reverse of the
    // parameter order. Any nonzero portKind becomes 1, and CloseSerial and WriteSerial must map it
    // alike to reach the same port.
    NetDevSerialInfo serial{portKind != 0 ? 1 : 0, baudRate, dataBits, parity, stopBits};
    return DeviceNet().OpenSerial(m_loginHandle.load(), &serial, &OnSerial, this) ? 0 : kDevFailed;
}

int CDHDeviceVisitor::CloseSerial(int portKind) {
    return DeviceNet().CloseSerial(m_loginHandle.load(), portKind != 0 ? 1 : 0) ? 0 : kDevFailed;
}

int CDHDeviceVisitor::WriteSerial(int portKind, const char* data, int length) {
    return DeviceNet().WriteSerial(m_loginHandle.load(), portKind != 0 ? 1 : 0,
                                   reinterpret_cast<const unsigned char*>(data), length)
               ? 0
               : kDevFailed;
}

void CDHDeviceVisitor::OnSerial(long, int kind, const unsigned char* data, int length, void* user) {
    auto* self = static_cast<CDHDeviceVisitor*>(user);
    // The pointer is loaded once and that copy is both tested and used, so an OpenSerial on
    // another thread can't change it in between. With no receiver the bytes are dropped.
    if (CProcessorBase* listener = self->m_serialListener.load()) {
        PostTransportData(length, self->m_deviceId, listener, kind, data);
    }
}
