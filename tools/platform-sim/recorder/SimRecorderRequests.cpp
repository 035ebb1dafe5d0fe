// The simulated recorder's request handlers: login, search, stream opens and controls, voice,
// PTZ and the serial channel.
#include <algorithm>
#include <filesystem>

#include "tools/platform-sim/recorder/SimRecorderInternal.h"

namespace netdev = sendral::netdev;

namespace {

// File type 0 stands for the whole group of kinds 1..4 and 10 for the group 11..14; another value
// matches just its own kind. So type 0 takes a file of kind 3 but not one of kind 11.
bool KindMatches(int fileType, int kind) {
    if (fileType == 0)
        return kind >= 1 && kind <= 4;
    if (fileType == 10)
        return kind >= 11 && kind <= 14;
    return kind == fileType;
}

}  // namespace

// Handlers use 0 for done and 1 for refused, and a body that does not decode is also answered 1.
// Login differs: it puts its own error words in a LoginAnswer.
std::string ResultBody(int32_t result) {
    return BodyOf(netdev::ResultAnswer{result});
}

std::string FrameOf(uint16_t type, uint32_t tag, const std::string& body) {
    netdev::CWireWriter w;
    w.Put(netdev::Rest{body});
    return w.Frame(type, tag);
}

// Fields are not range-checked. Traced for 2000-03-01 00:00: y = 2000, era = 5, yoe, mp, doy and
// doe are 0, so days = 5 * 146097 - 719468 = 11017.
int64_t SimSeconds(const netdev::WireTime& t) {
    // Days from 1970-01-01 of a civil date (proleptic Gregorian calendar).
    const int64_t y = t.year - (t.month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted by 399 to round down; yoe then
    // stays within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Years are counted from March (March = 0, February = 11), which puts the leap day last, where
    // it cannot shift the start of any month.
    const int64_t mp = (t.month + 9) % 12;
    // Gives the days before the month without a table: April (mp = 1) yields 155 / 5 = 31, the
    // length of March.
    const int64_t doy = (153 * mp + 2) / 5 + t.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::vector<SimRecorderFile> CSimRecorder::MatchLocked(int channel, int fileType,
                                                       const netdev::WireTime& begin,
                                                       const netdev::WireTime& end,
                                                       const std::string& filter) const {
    std::vector<SimRecorderFile> found;
    for (const SimRecorderFile& f : m_files) {
        // Both comparisons are strict, so a file that only touches the range is left out: one
        // ending at 11:00 is not found by a search that begins at 11:00. An empty filter is found
        // in every name.
        if (f.channel == channel && KindMatches(fileType, f.kind) &&
            SimSeconds(f.begin) < SimSeconds(end) && SimSeconds(f.end) > SimSeconds(begin) &&
            f.name.find(filter) != std::string::npos) {
            found.push_back(f);
        }
    }
    // Stable, so files that begin in the same second keep their order in m_files.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return SimSeconds(a.begin) < SimSeconds(b.begin);
    });
    return found;
}

std::string CSimRecorder::OnLogin(Connection& c, std::string_view body, uint32_t) {
    netdev::LoginRequest request;
    netdev::LoginAnswer answer;
    if (!netdev::DecodeBody(body, request) || request.version != netdev::kVersion) {
        answer.result = 8;  // not this protocol
        Log(SimRequest{"Login", 0, -1, answer.result});
        return BodyOf(answer);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string& user = request.user.value;
        auto known = std::find_if(m_users.begin(), m_users.end(),
                                  [&](const auto& u) { return u.first == user; });
        int loggedIn = 0;
        // Connections that have finished but are still in the list do not count towards the limit.
        for (auto& other : m_connections) loggedIn += other->loggedIn && !other->finished;
        // The order of these tests decides the answer when several apply. A scripted refusal comes
        // first and is used up by this login, even when clients are blocked. A locked name that is
        // not in m_users gets 2, not 5, and a locked user gets 5 whatever the password.
        if (m_refuseNext != 0) {
            answer.result = m_refuseNext;
            m_refuseNext = 0;
        } else if (m_blocked) {
            answer.result = 6;
        } else if (known == m_users.end()) {
            answer.result = 2;
        } else if (m_locked.count(user)) {
            answer.result = 5;
        } else if (known->second != request.password.value) {
            answer.result = 1;
        } else if (m_options.maxConnections > 0 && loggedIn >= m_options.maxConnections) {
            answer.result = 7;
        }
        // The recorder's details are filled in for refused logins too.
        answer.channels = m_options.channels;
        answer.serial.value = m_options.serialNumber;
        answer.model.value = m_options.model;
    }
    // Assigned on failure as well, so a refused second login on a connection ends its logged-in
    // state.
    c.loggedIn = answer.result == 0;
    Log(SimRequest{"Login", 0, -1, answer.result, 0, request.user.value});
    return BodyOf(answer);
}

std::string CSimRecorder::OnFindFile(Connection&, std::string_view body, uint32_t) {
    netdev::FindRequest request;
    if (!netdev::DecodeBody(body, request))
        return ResultBody(1);
    Log(SimRequest{"FindFile", 0, request.channel, request.fileType, 0, request.nameFilter.value});
    netdev::FindAnswer answer;
    // A bad channel is answered with a full FindAnswer with no files, not with a bare result.
    if (request.channel < 0 || request.channel >= m_options.channels) {
        answer.result = 1;
        return BodyOf(answer);
    }
    // MatchLocked needs m_mutex. It returns copies, but the lock stays held while the file sizes
    // are read from disk.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const SimRecorderFile& f : MatchLocked(request.channel, request.fileType, request.begin,
                                                request.end, request.nameFilter.value)) {
        netdev::WireFile w;
        w.channel = f.channel;
        std::error_code error;
        const auto size = std::filesystem::file_size(f.path, error);
        // Rounded up, so 1 byte gives 1 KB and 1025 bytes give 2 KB. A file whose size cannot be
        // read is still listed, with size 0.
        w.sizeKB = error ? 0 : static_cast<int32_t>((size + 1023) / 1024);
        w.name.value = f.name;
        w.begin = f.begin;
        w.end = f.end;
        answer.files.push_back(w);
    }
    return BodyOf(answer);
}

std::string CSimRecorder::OnOpenFile(Connection& c, std::string_view body, uint32_t tag) {
    netdev::OpenFileRequest request;
    if (!netdev::DecodeBody(body, request))
        return ResultBody(1);
    Log(SimRequest{"OpenFile", request.stream, request.channel, request.mode, 0,
                   request.name.value});
    // Every mode other than kModeDownload opens a play. Downloads get interval 0, so they are not
    // paced like plays.
    const bool download = request.mode == netdev::kModeDownload;
    auto s = std::make_shared<StreamState>(download ? StreamState::kDownload : StreamState::kPlay,
                                           request.stream, request.channel,
                                           download ? 0 : m_options.playIntervalMs);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto f = std::find_if(m_files.begin(), m_files.end(), [&](const SimRecorderFile& file) {
            return file.channel == request.channel && file.name == request.name.value;
        });
        // An unknown name and a file that will not open get the same answer. The return drops the
        // only reference to the stream, which was never entered in the connection.
        if (f == m_files.end() || !s->AddFile(f->path, SimSeconds(f->begin), SimSeconds(f->end)))
            return ResultBody(1);
    }
    return StartStream(c, s, tag, netdev::kOpenFile);
}

// Plays all recordings that overlap the requested range as one stream, one piece per file in time
// order. The requested end only selects files: it is not stored in the stream, so the last piece
// is not cut there.
std::string CSimRecorder::OnOpenTime(Connection& c, std::string_view body, uint32_t tag) {
    netdev::OpenTimeRequest request;
    if (!netdev::DecodeBody(body, request))
        return ResultBody(1);
    Log(SimRequest{"OpenTime", request.stream, request.channel, request.fileType});
    auto s = std::make_shared<StreamState>(StreamState::kPlay, request.stream, request.channel,
                                           m_options.playIntervalMs);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const SimRecorderFile& f :
             MatchLocked(request.channel, request.fileType, request.begin, request.end, "")) {
            // One file that cannot be opened refuses the whole request, rather than leaving a hole
            // in the stream.
            if (!s->AddFile(f.path, SimSeconds(f.begin), SimSeconds(f.end)))
                return ResultBody(1);
        }
    }
    if (s->pieces.empty())
        return ResultBody(1);
    // Starts inside the first file when the range does: for a file from 10:00 to 11:00 and a begin
    // of 10:30, about half its bytes are skipped. Set without the stream's mutex, which is
    // possible only because no other thread knows the stream until StartStream.
    s->offset = OffsetOfTime(*s, SimSeconds(request.begin));
    return StartStream(c, s, tag, netdev::kOpenTime);
}

std::string CSimRecorder::OnStartLive(Connection& c, std::string_view body, uint32_t tag) {
    netdev::LiveRequest request;
    if (!netdev::DecodeBody(body, request))
        return ResultBody(1);
    Log(SimRequest{"StartLive", request.stream, request.channel, request.streamKind});
    auto s = std::make_shared<StreamState>(StreamState::kLive, request.stream, request.channel,
                                           m_options.liveIntervalMs);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto clip = std::find_if(m_liveClips.begin(), m_liveClips.end(),
                                 [&](const auto& entry) { return entry.first == request.channel; });
        // The clip has no recording times, hence 0, 0. An empty clip is refused because a live
        // stream repeats its clip and would never have a byte to send. The requested stream kind
        // is only logged; it does not change the clip.
        if (clip == m_liveClips.end() || !s->AddFile(clip->second, 0, 0) || s->total == 0) {
            return ResultBody(1);
        }
    }
    return StartStream(c, s, tag, netdev::kStartLive);
}

// A voice channel has no files and no sender thread, so it is entered here directly instead of
// through StartStream, and its answer is returned. A handle already in use on this connection is
// refused.
std::string CSimRecorder::OnStartVoice(Connection& c, std::string_view body, uint32_t) {
    netdev::StreamRequest request;
    if (!netdev::DecodeBody(body, request))
        return ResultBody(1);
    Log(SimRequest{"StartVoice", request.stream});
    auto s = std::make_shared<StreamState>(StreamState::kVoice, request.stream, -1, 0);
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.streams.count(request.stream))
        return ResultBody(1);
    c.streams[request.stream] = s;
    return ResultBody(0);
}

// The tag of a voice frame carries the stream handle. Bytes for a handle that is not a voice
// channel are dropped, and no answer is sent in either case.
std::string CSimRecorder::OnVoiceData(Connection& c, std::string_view body, uint32_t tag) {
    const bool known = c.Find(static_cast<int32_t>(tag), StreamState::kVoice) != nullptr;
    bool echo;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (known)
            m_voice.append(body.data(), body.size());
        echo = known && m_voiceEcho;
        ChangedLocked();
    }
    // Sent after m_mutex is released, so a client that reads slowly does not hold up the other
    // threads that need it.
    if (echo)
        c.Send(FrameOf(netdev::kVoiceData, tag, std::string(body)));
    return "";
}

std::string CSimRecorder::OnPtz(Connection&, std::string_view body, uint32_t) {
    netdev::PtzRequest r;
    if (!netdev::DecodeBody(body, r))
        return ResultBody(1);
    // Logged before the channel check, so a command for a bad channel shows in Requests() but not
    // in PtzLog().
    Log(SimRequest{"Ptz", 0, r.channel, r.command, r.param1});
    if (r.channel < 0 || r.channel >= m_options.channels)
        return ResultBody(1);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ptz.push_back(
        SimPtzCommand{r.channel, r.command, r.param1, r.param2, r.param3, r.stop, r.speed});
    ChangedLocked();
    return ResultBody(0);
}

std::string CSimRecorder::OnSerialOpen(Connection& c, std::string_view body, uint32_t) {
    netdev::SerialOpenRequest r;
    // The kind indexes serialOpen, which has two entries, so it must be 0 or 1 before anything
    // else uses it.
    if (!netdev::DecodeBody(body, r) || r.kind < 0 || r.kind > 1)
        return ResultBody(1);
    Log(SimRequest{"SerialOpen", 0, -1, r.kind, r.baudRate});
    {
        // The connection's mutex is released before m_mutex is taken, so the two are not nested
        // here. The flag is set before the "open" event is logged: a test that waits for that
        // event can push bytes at once and this connection counts as open.
        std::lock_guard<std::mutex> lock(c.mutex);
        c.serialOpen[r.kind] = true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serial.push_back(
        SimSerialEvent{"open", r.kind, "", r.baudRate, r.dataBits, r.parity, r.stopBits});
    ChangedLocked();
    return ResultBody(0);
}

std::string CSimRecorder::OnSerialClose(Connection& c, std::string_view body, uint32_t) {
    netdev::SerialKindRequest r;
    if (!netdev::DecodeBody(body, r) || r.kind < 0 || r.kind > 1)
        return ResultBody(1);
    Log(SimRequest{"SerialClose", 0, -1, r.kind});
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        // Closing a port this connection has not opened fails and leaves no "close" event, though
        // the request itself is logged.
        if (!c.serialOpen[r.kind])
            return ResultBody(1);
        c.serialOpen[r.kind] = false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serial.push_back(SimSerialEvent{"close", r.kind});
    ChangedLocked();
    return ResultBody(0);
}

std::string CSimRecorder::OnSerialWrite(Connection& c, std::string_view body, uint32_t tag) {
    netdev::SerialBytes r;
    if (!netdev::DecodeBody(body, r) || r.kind < 0 || r.kind > 1)
        return ResultBody(1);
    Log(SimRequest{"SerialWrite", 0, -1, r.kind, static_cast<int>(r.data.bytes.size())});
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        // Checked per connection: a port opened by another client does not allow this one to
        // write.
        if (!c.serialOpen[r.kind])
            return ResultBody(1);
    }
    bool echo;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_serial.push_back(SimSerialEvent{"write", r.kind, std::string(r.data.bytes)});
        echo = m_serialEcho;
        ChangedLocked();
    }
    // Answered here rather than by the return value, so that the answer goes out before the echo.
    c.Send(FrameOf(netdev::kSerialWrite | netdev::kAnswerBit, tag, ResultBody(0)));
    // The echo is a separate serial data message with tag 0, so it is not tied to the write
    // request's tag.
    if (echo)
        c.Send(netdev::EncodeFrame(netdev::kSerialData, 0, r));
    return "";
}
