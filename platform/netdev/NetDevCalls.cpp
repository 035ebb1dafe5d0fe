// The functions of NetDev.h: argument checks, record conversion and one request each.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "platform/netdev/NetDev.h"
#include "platform/netdev/NetDevLibrary.h"

namespace netdev = sendral::netdev;

namespace {

// Turns an interface of handles, plain records and callbacks into framed requests on a recorder's
// connection. A typical call looks up the connection through the one library object, checks its
// arguments, fills a request and waits for the answer; an error found here is stored as a code and
// reported as false, 0 or -1. Playback, download, live and voice calls build a Stream with the
// caller's callbacks and share OpenStream and StopStream, which keep the order of registering,
// asking, removing and closing. Data then reaches the callbacks on the connection's own thread,
// possibly before the opening call has returned.
netdev::CLibrary& Lib() {
    return netdev::CLibrary::Instance();
}

// Returns false so that a caller can store the code and leave in one statement. In the functions
// that return a long handle the false becomes 0, their value for failure.
bool Fail(int code) {
    netdev::SetLastErrorCode(code);
    return false;
}

// Only the six calendar fields travel; FromWire fills the remaining two fields of a NetDevTime
// itself.
netdev::WireTime ToWire(const NetDevTime& t) {
    netdev::WireTime w;
    w.year = t.year;
    w.month = t.month;
    w.day = t.day;
    w.hour = t.hour;
    w.minute = t.minute;
    w.second = t.second;
    return w;
}

// Day of the week (0 = Sunday) of a civil date.
int Weekday(int year, int month, int day) {
    // One offset per month, January first, for a year counted from March, so that a leap day falls
    // at the end of the counted year.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // The month comes from the recorder and indexes the table below, so one outside 1 to 12 gives
    // 0 instead of a read past the array.
    if (month < 1 || month > 12)
        return 0;
    // January and February belong to the year before. For 2024-01-01 the year becomes 2023 and the
    // sum is 2023 + 505 - 20 + 5 + 0 + 1 = 2514, which leaves 1, a Monday.
    if (month < 3)
        year -= 1;
    const int w = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
    // The remainder takes the sign of the sum in C++, so a negative year could give -3, which
    // becomes 4.
    return w < 0 ? w + 7 : w;
}

// The weekday is computed here because the wire record does not bring one, and the last field is
// set to -1.
NetDevTime FromWire(const netdev::WireTime& w) {
    return NetDevTime{
        w.year, w.month, w.day, w.hour, w.minute, w.second, Weekday(w.year, w.month, w.day), -1};
}

// A text field of a caller's record, up to its terminator or the end of the field.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    // The length is bounded by N, so a field filled to its last byte without a terminator is not
    // read past its end: four characters in a char[4] give a string of four.
    return std::string(field, strnlen(field, N));
}

// Registers a stream with the library and its connection, sends the opening request and waits
// for the answer. Returns the handle, or 0 with everything undone: once the request went out,
// the recorder is told to stop the stream, which it may start after a late answer.
template <class M>
long OpenStream(const std::shared_ptr<netdev::CConnection>& c,
                const std::shared_ptr<netdev::Stream>& stream, uint16_t type, M& request) {
    // The handle is chosen on this side and sent along in the request, so the recorder can label
    // the stream's messages with it from the first one on.
    stream->handle = Lib().NewStream(c->Login());
    request.stream = static_cast<int32_t>(stream->handle);
    // The stream must be known before the request goes out: data may follow the answer at once,
    // and the connection drops data for a handle it cannot find.
    c->AddStream(stream);
    if (c->CallForResult(type, request, Lib().WaitMs()))
        return stream->handle;
    // The error is kept aside because the clean-up below may store another one; it is put back
    // just before the return.
    const int error = netdev::LastErrorCode();
    // After a timeout or a refusal the connection still stands and the recorder can be told. When
    // it is gone there is nobody to tell.
    if (error != NETDEV_ERR_DISCONNECTED) {
        c->Send(netdev::EncodeFrame(netdev::kStopStream, 0,
                                    netdev::StreamRequest{static_cast<int32_t>(stream->handle)}));
    }
    // Removal waits for a callback of this stream that is still running, so the file is closed
    // only after the last write to it.
    c->RemoveStream(stream->handle, stream->kind);
    Lib().ForgetStream(stream->handle);
    if (stream->fileFd >= 0)
        close(stream->fileFd);
    netdev::SetLastErrorCode(error);
    return 0;
}

// Stops a stream of one kind: the recorder is told first, then the stream is removed once no
// callback of it runs; none runs after the return.
bool StopStream(long handle, netdev::StreamKind kind) {
    auto c = Lib().FindStream(handle);
    if (!c)
        return false;
    // The empty function makes this a pure test of handle and kind. It comes before the send, so a
    // live handle passed to the download call does not stop the live stream.
    if (!c->WithStream(handle, kind, [](netdev::Stream&) {}))
        return Fail(NETDEV_ERR_BAD_HANDLE);
    // A connection that is gone has stopped sending anyway: a failed send is no failure here.
    c->Send(netdev::EncodeFrame(netdev::kStopStream, 0,
                                netdev::StreamRequest{static_cast<int32_t>(handle)}));
    std::shared_ptr<netdev::Stream> stream = c->RemoveStream(handle, kind);
    if (!stream)
        return Fail(NETDEV_ERR_BAD_HANDLE);  // stopped by another thread meanwhile
    Lib().ForgetStream(handle);
    // The descriptor is still open only if the stream had not ended: DeliverEnd closes it and sets
    // it to -1, so it is not closed twice.
    if (stream->fileFd >= 0)
        close(stream->fileFd);
    return true;
}

// The kind serves as an index into the connection's two serial slots, which does not check it
// again, so calls must pass this test first.
bool ValidSerialKind(int kind) {
    return kind == 0 || kind == 1;
}

bool SendPtz(long login, const netdev::PtzRequest& request) {
    auto c = Lib().FindLogin(login);
    return c && c->CallForResult(netdev::kPtz, request, Lib().WaitMs());
}

}  // namespace

bool NetDev_Init(NetDevDisconnectCallback onDisconnect, void* user) {
    return Lib().Init(onDisconnect, user);
}

void NetDev_Cleanup() {
    Lib().Cleanup();
}

void NetDev_SetConnectTime(long waitMs, long attempts) {
    Lib().SetConnectTime(waitMs, attempts);
}

int NetDev_GetLastError() {
    return netdev::LastErrorCode();
}

long NetDev_Login(const char* address, uint16_t port, const char* user, const char* password,
                  NetDevDeviceInfo* info, int* error) {
    return Lib().Login(address, port, user, password, info, error);
}

bool NetDev_Logout(long login) {
    return Lib().Logout(login);
}

bool NetDev_FindFile(long login, const NetDevFindCondition* condition, NetDevFileInfo* files,
                     int maxFiles, int* count, int waitMs) {
    auto c = Lib().FindLogin(login);
    if (!c)
        return false;
    // A null list is accepted when maxFiles is 0. A negative maxFiles must stop here, since the
    // conversion to size_t below would turn it into a huge limit.
    if (!condition || !count || maxFiles < 0 || (maxFiles > 0 && !files)) {
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    }
    netdev::FindRequest request;
    request.channel = condition->channel;
    request.fileType = condition->fileType;
    request.begin = ToWire(condition->begin);
    request.end = ToWire(condition->end);
    request.nameFilter.value = FieldText(condition->fileName);
    std::string body;
    // The wait is the caller's own waitMs, not the library's general one that the other requests
    // here use.
    if (!c->Call(netdev::kFindFile, request, waitMs, body))
        return false;
    netdev::FindAnswer answer;
    // An answer that cannot be decoded and one with a nonzero result are reported alike, as a
    // refusal. The caller's count is left untouched in both cases.
    if (!netdev::DecodeBody(body, answer) || answer.result != 0)
        return Fail(NETDEV_ERR_REFUSED);
    // The smaller of the two sizes is taken: with 50 files in the answer and room for 20, 20 are
    // copied, count becomes 20 and the call still succeeds.
    const size_t n = answer.files.size() < static_cast<size_t>(maxFiles)
                         ? answer.files.size()
                         : static_cast<size_t>(maxFiles);
    for (size_t i = 0; i < n; ++i) {
        const netdev::WireFile& w = answer.files[i];
        NetDevFileInfo& f = files[i];
        // Clearing the record first gives the name its terminator, as the copy below brings only
        // the characters.
        std::memset(&f, 0, sizeof f);
        f.channel = w.channel;
        f.sizeKB = w.sizeKB;
        std::memcpy(f.fileName, w.name.value.data(), w.name.value.size());  // at most 107
        f.begin = FromWire(w.begin);
        f.end = FromWire(w.end);
    }
    *count = static_cast<int>(n);
    return true;
}

long NetDev_PlayByName(long login, const NetDevFileInfo* file, NetDevDataCallback onData,
                       NetDevPositionCallback onPosition, void* user) {
    auto c = Lib().FindLogin(login);
    if (!c)
        return 0;
    // A missing record ends as handle 0. A null callback is let through, as the delivery code
    // tests each one before calling it.
    if (!file)
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    auto stream = std::make_shared<netdev::Stream>();
    stream->kind = netdev::StreamKind::kPlayFile;
    stream->onData = onData;
    stream->dataUser = stream->positionUser = user;
    stream->onPosition = onPosition;
    netdev::OpenFileRequest request;
    // The same message opens a file for playback and for download; the mode tells the recorder
    // which is meant.
    request.mode = netdev::kModePlay;
    request.channel = file->channel;
    request.name.value = FieldText(file->fileName);
    return OpenStream(c, stream, netdev::kOpenFile, request);
}

// Plays whatever lies in the condition's time range on its channel; the file name in the condition
// is not sent. Data and position callbacks have separate user pointers here, while
// NetDev_PlayByName uses one for both.
long NetDev_PlayByTime(long login, const NetDevFindCondition* condition, NetDevDataCallback onData,
                       void* dataUser, NetDevPositionCallback onPosition, void* positionUser) {
    auto c = Lib().FindLogin(login);
    if (!c)
        return 0;
    if (!condition)
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    auto stream = std::make_shared<netdev::Stream>();
    stream->kind = netdev::StreamKind::kPlayTime;
    stream->onData = onData;
    stream->dataUser = dataUser;
    stream->onPosition = onPosition;
    stream->positionUser = positionUser;
    netdev::OpenTimeRequest request;
    request.channel = condition->channel;
    request.fileType = condition->fileType;
    request.begin = ToWire(condition->begin);
    request.end = ToWire(condition->end);
    return OpenStream(c, stream, netdev::kOpenTime, request);
}

long NetDev_DownloadByName(long login, const NetDevFileInfo* file, const char* localPath,
                           NetDevPositionCallback onPosition, void* positionUser,
                           NetDevDataCallback onData, void* dataUser) {
    auto c = Lib().FindLogin(login);
    if (!c)
        return 0;
    if (!file || !localPath || !*localPath)
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    // The local file is opened before the recorder is asked, so a bad path fails without any
    // traffic, and an existing file is emptied even if the request is refused later. O_NOFOLLOW
    // makes the open fail when the last part of the path is a symbolic link, and O_CLOEXEC keeps
    // the descriptor out of programs started meanwhile.
    const int fd = open(localPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(NETDEV_ERR_LOCAL_FILE);
    auto stream = std::make_shared<netdev::Stream>();
    stream->kind = netdev::StreamKind::kDownload;
    // From here on the stream holds the descriptor. It is closed when the download ends, when
    // opening fails, when the stream is stopped or when the connection closes, whichever comes
    // first.
    stream->fileFd = fd;
    stream->onData = onData;
    stream->dataUser = dataUser;
    stream->onPosition = onPosition;
    stream->positionUser = positionUser;
    netdev::OpenFileRequest request;
    request.mode = netdev::kModeDownload;
    request.channel = file->channel;
    request.name.value = FieldText(file->fileName);
    return OpenStream(c, stream, netdev::kOpenFile, request);
}

bool NetDev_StopDownload(long stream) {
    return StopStream(stream, netdev::StreamKind::kDownload);
}

bool NetDev_StopPlay(long stream) {
    auto c = Lib().FindStream(stream);
    if (!c)
        return false;
    // The two playback calls create different kinds but share this stop. A handle that is not by
    // time is tried as playback by file, and StopStream refuses it if it is neither.
    const bool byTime =
        c->WithStream(stream, netdev::StreamKind::kPlayTime, [](netdev::Stream&) {});
    return StopStream(stream,
                      byTime ? netdev::StreamKind::kPlayTime : netdev::StreamKind::kPlayFile);
}

bool NetDev_PlayControl(long stream, int code, long value) {
    auto c = Lib().FindStream(stream);
    if (!c)
        return false;
    // The range test relies on the play codes being consecutive from pause to slower.
    if (code < NETDEV_PLAY_PAUSE || code > NETDEV_PLAY_SLOWER)
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    const bool byTime =
        c->WithStream(stream, netdev::StreamKind::kPlayTime, [](netdev::Stream&) {});
    // Only the two playback kinds pass; a download, live or voice handle is refused as a bad
    // handle.
    if (!byTime && !c->WithStream(stream, netdev::StreamKind::kPlayFile, [](netdev::Stream&) {})) {
        return Fail(NETDEV_ERR_BAD_HANDLE);
    }
    netdev::ControlRequest request;
    request.stream = static_cast<int32_t>(stream);
    request.code = code;
    request.value = static_cast<int32_t>(value);
    // Other codes are a plain request and answer. A seek also has to get rid of data from the old
    // position, so it takes the longer way below.
    if (code != NETDEV_PLAY_SEEK)
        return c->CallForResult(netdev::kControl, request, Lib().WaitMs());
    // For playback by time the value is a time_t, sent as local calendar fields. With the zone at
    // UTC, 86400 gives tm_year 70, tm_mon 0 and tm_mday 2, which become 1970, 1 and 2 at 00:00:00.
    // For playback by file the value goes out unchanged.
    if (byTime) {
        const time_t at = static_cast<time_t>(value);
        tm local{};
        localtime_r(&at, &local);
        request.code = netdev::kSeekTime;
        request.value = 0;
        request.time = netdev::WireTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                        local.tm_hour,        local.tm_min,     local.tm_sec};
    }
    return c->Seek(stream, request, Lib().WaitMs());
}

long NetDev_StartLive(long login, const NetDevLiveInfo* live, NetDevDataCallback onData,
                      void* user) {
    auto c = Lib().FindLogin(login);
    if (!c)
        return 0;
    if (!live)
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    auto stream = std::make_shared<netdev::Stream>();
    stream->kind = netdev::StreamKind::kLive;
    stream->onData = onData;
    stream->dataUser = user;
    netdev::LiveRequest request;
    request.channel = live->channel;
    request.streamKind = live->streamKind;
    return OpenStream(c, stream, netdev::kStartLive, request);
}

bool NetDev_SetLiveDataCallback(long stream, NetDevDataCallback onData, void* user) {
    auto c = Lib().FindStream(stream);
    if (!c)
        return false;
    // Function and user pointer change together under the connection's lock. DeliverData copies
    // both under the same lock, so it cannot pair the new function with the old pointer.
    return c->WithStream(stream, netdev::StreamKind::kLive, [&](netdev::Stream& s) {
        s.onData = onData;
        s.dataUser = user;
    }) || Fail(NETDEV_ERR_BAD_HANDLE);
}

bool NetDev_RemoveLiveDataCallback(long stream, NetDevDataCallback onData, void* user) {
    auto c = Lib().FindStream(stream);
    if (!c)
        return false;
    bool matched = false;
    const bool known = c->WithStream(stream, netdev::StreamKind::kLive, [&](netdev::Stream& s) {
        // Both the function and its user pointer must match, so one user cannot remove a callback
        // that another has set since.
        matched = s.onData == onData && s.dataUser == user;
        if (matched)
            s.onData = nullptr;
    });
    if (!known)
        return Fail(NETDEV_ERR_BAD_HANDLE);
    if (!matched)
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    // Clearing the function stops later calls, but one may already be running with its copy. After
    // this wait the caller may free what the callback uses, unless it is itself on the callback
    // thread, where there is no wait.
    c->WaitStreamIdle(stream);
    return true;
}

bool NetDev_StopLive(long stream) {
    return StopStream(stream, netdev::StreamKind::kLive);
}

bool NetDev_PauseLive(long stream, int pause) {
    auto c = Lib().FindStream(stream);
    if (!c)
        return false;
    netdev::PauseLiveRequest request;
    request.stream = static_cast<int32_t>(stream);
    // Any nonzero value counts as pause, so 5 is sent just like 1.
    request.pause = pause != 0;
    return c->CallForResult(netdev::kPauseLive, request, Lib().WaitMs());
}

long NetDev_StartVoice(long login, NetDevVoiceCallback onVoice, void* user) {
    auto c = Lib().FindLogin(login);
    if (!c)
        return -1;
    auto stream = std::make_shared<netdev::Stream>();
    stream->kind = netdev::StreamKind::kVoice;
    stream->onVoice = onVoice;
    stream->voiceUser = user;
    netdev::StreamRequest request;
    const long handle = OpenStream(c, stream, netdev::kStartVoice, request);
    // This call reports failure as -1, so the 0 of OpenStream has to be translated.
    return handle > 0 ? handle : -1;
}

bool NetDev_SendVoice(long voice, const unsigned char* data, long length) {
    auto c = Lib().FindStream(voice);
    if (!c)
        return false;
    if (!c->WithStream(voice, netdev::StreamKind::kVoice, [](netdev::Stream&) {})) {
        return Fail(NETDEV_ERR_BAD_HANDLE);
    }
    // The sign is tested before the cast to unsigned, which would make a large number of a
    // negative length. The samples are the whole body, so they may fill it up to kMaxBody.
    if (!data || length <= 0 || static_cast<unsigned long>(length) > netdev::kMaxBody) {
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    }
    netdev::VoiceDataMsg msg;
    // The view borrows the caller's bytes, and they are copied into the frame before the call
    // returns. No answer is awaited, so true means only that the frame was sent; the stream is
    // named in the frame's tag.
    msg.data.bytes = std::string_view(reinterpret_cast<const char*>(data), length);
    return c->Send(netdev::EncodeFrame(netdev::kVoiceData, static_cast<uint32_t>(voice), msg));
}

bool NetDev_StopVoice(long voice) {
    return StopStream(voice, netdev::StreamKind::kVoice);
}

bool NetDev_PtzControl(long login, int channel, int command, bool stop, int speed) {
    netdev::PtzRequest request;
    request.channel = channel;
    request.command = command;
    request.stop = stop ? 1 : 0;
    request.speed = speed;
    return SendPtz(login, request);
}

// Sends three free parameters in place of the speed of NetDev_PtzControl, over the same message.
bool NetDev_PtzControlEx(long login, int channel, int command, int param1, int param2, int param3,
                         bool stop) {
    netdev::PtzRequest request;
    request.channel = channel;
    request.command = command;
    request.param1 = param1;
    request.param2 = param2;
    request.param3 = param3;
    request.stop = stop ? 1 : 0;
    return SendPtz(login, request);
}

bool NetDev_OpenSerial(long login, const NetDevSerialInfo* serial, NetDevSerialCallback onData,
                       void* user) {
    auto c = Lib().FindLogin(login);
    if (!c)
        return false;
    if (!serial || !ValidSerialKind(serial->kind))
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    c->SetSerialCallback(serial->kind, onData, user);  // before bytes can arrive
    netdev::SerialOpenRequest request;
    request.kind = serial->kind;
    request.baudRate = serial->baudRate;
    request.dataBits = serial->dataBits;
    request.parity = serial->parity;
    request.stopBits = serial->stopBits;
    if (c->CallForResult(netdev::kSerialOpen, request, Lib().WaitMs()))
        return true;
    const int error = netdev::LastErrorCode();
    // The callback was set before the request, so a failed open must take it back; this also waits
    // for a call of it that is running.
    c->ClearSerialCallback(serial->kind);
    return Fail(error);
}

bool NetDev_CloseSerial(long login, int kind) {
    auto c = Lib().FindLogin(login);
    if (!c)
        return false;
    if (!ValidSerialKind(kind))
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    // The reverse order of opening: the callback goes first, so it stays silent even if the
    // request then fails or times out.
    c->ClearSerialCallback(kind);
    return c->CallForResult(netdev::kSerialClose, netdev::SerialKindRequest{kind}, Lib().WaitMs());
}

bool NetDev_WriteSerial(long login, int kind, const unsigned char* data, long length) {
    auto c = Lib().FindLogin(login);
    if (!c)
        return false;
    // The body carries the kind besides the bytes, so the limit is 4 lower than for voice data.
    if (!ValidSerialKind(kind) || !data || length <= 0 ||
        static_cast<unsigned long>(length) > netdev::kMaxBody - 4) {
        return Fail(NETDEV_ERR_BAD_ARGUMENT);
    }
    netdev::SerialBytes request;
    request.kind = kind;
    request.data.bytes = std::string_view(reinterpret_cast<const char*>(data), length);
    return c->CallForResult(netdev::kSerialWrite, request, Lib().WaitMs());
}
