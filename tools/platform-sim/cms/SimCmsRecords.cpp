// The simulated CMS's record queries and playbacks: record entries written byte by byte (the
// 352-byte little-endian layout of the record answers), play handles and the media addresses
// of the recordings.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "sdk/protocol/messages/CYQOperationTable.h"
#include "tools/platform-sim/cms/SimCms.h"

namespace {

// Offsets of a record entry's fields.
constexpr size_t kEntrySource = 0;
constexpr size_t kEntryStart = 4;
constexpr size_t kEntryEnd = 8;
constexpr size_t kEntryName = 12;
// The name field includes its terminator and fills bytes 12 to 267, which is why the size follows
// at 268.
constexpr size_t kEntryNameBytes = 256;
constexpr size_t kEntrySize = 268;
constexpr size_t kEntryHandle = 312;

// Writes the low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
// The entry must already reach at least four bytes past the offset.
void PutWord(std::string& entry, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        entry[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::string EntryBytes(const SimCmsRecording& r, uint32_t handle) {
    // Starting from zeros terminates a shorter name and leaves the bytes between the known fields,
    // such as 272 to 311, at zero.
    std::string entry(kCYQRecordEntrySize, '\0');
    entry[kEntrySource] = static_cast<char>(r.source);
    PutWord(entry, kEntryStart, r.start);
    PutWord(entry, kEntryEnd, r.end);
    entry.replace(kEntryName, std::min(r.fileName.size(), kEntryNameBytes - 1), r.fileName);
    PutWord(entry, kEntrySize, r.sizeKb);
    PutWord(entry, kEntryHandle, handle);
    return entry;
}

// Both ends are exclusive, so ranges that only touch do not overlap: a recording from 100 to 200
// matches the range 150 to 160 but not 200 to 300.
bool Overlaps(const SimCmsRecording& r, uint32_t begin, uint32_t end) {
    return r.start < end && r.end > begin;
}

// A new answer of the request's operation with one reference, released by the holder.
struct NewReply {
    explicit NewReply(CYQMessageRequest& request) : msg(CreateCYQReply(request)) {
        if (msg) {
            msg->AddRef();
            msg->unit = CYQUnitVMS;
        }
    }
    ~NewReply() {
        if (msg) {
            msg->Release();
        }
    }
    // A copy would release the single reference a second time, so copying is ruled out.
    NewReply(const NewReply&) = delete;
    NewReply& operator=(const NewReply&) = delete;
    CYQMessageResponse* msg;
};

}  // namespace

// New recordings go at the end, which keeps the handles that QueryRecord derives from the
// positions of earlier ones.
void CSimCms::AddRecording(const SimCmsRecording& recording) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_config.recordings.push_back(recording);
}

// Lists the playback requests in the order HandOut logged them, including those refused with 404,
// which have an empty url.
std::vector<SimCmsPlayback> CSimCms::Playbacks() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_playbacks;
}

std::vector<uint32_t> CSimCms::StoppedPlaybacks() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stoppedPlaybacks;
}

// The recordings of the camera and source that overlap the range, in start order or in storage
// order (record types are not told apart).
void CSimCms::QueryRecord(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUQueryRecordRequest*>(&request);
    if (!req) {
        return;
    }
    // Pointers into the configured list, not copies, because the handle is computed from the
    // element's position. They are valid only while the lock keeps AddRecording from growing the
    // list.
    std::vector<const SimCmsRecording*> found;
    std::string body;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const SimCmsRecording& r : m_config.recordings) {
            if (r.cameraId == req->cameraid && r.source == req->source &&
                Overlaps(r, req->begintime, req->endtime)) {
                found.push_back(&r);
            }
        }
        if (!m_config.recordsInStorageOrder) {
            // The stable sort keeps recordings with the same start time in storage order, so
            // repeated queries give the same sequence.
            std::stable_sort(found.begin(), found.end(),
                             [](const SimCmsRecording* a, const SimCmsRecording* b) {
                                 return a->start < b->start;
                             });
        }
        // A limit of 0 means no limit. The cut comes after the sort and so keeps the earliest:
        // starts 300, 100, 200 with a limit of 2 give 100 and 200, but in storage order 300 and
        // 100.
        if (m_config.recordsPerAnswer != 0 && found.size() > m_config.recordsPerAnswer) {
            found.resize(m_config.recordsPerAnswer);
        }
        for (const SimCmsRecording* r : found) {
            // The handle is the recording's position in storage plus 1. The third one stored gets
            // 3 in every query, whatever the filter, sort or limit did.
            body += EntryBytes(*r, static_cast<uint32_t>(r - m_config.recordings.data()) + 1);
        }
    }
    AnswerRaw(connection, request, 200, body);
}

// Answers a playback with its address (a new play handle and the token), or 404 without one.
void CSimCms::HandOut(int connection, CYQMessageResponse& reply, char (&url)[256],
                      uint32_t& session, uint32_t& token, SimCmsPlayback& play) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!play.url.empty()) {
            // The number goes to the reply and to the log entry, so it must be set before the
            // entry is stored. Refused playbacks use up no number.
            play.session = session = ++m_nextPlayback;
            token = m_config.playbackToken;
            std::snprintf(url, sizeof url, "%s", play.url.c_str());
        }
        // Logged before the answer is sent, so a client that has its answer can already find the
        // request in Playbacks().
        m_playbacks.push_back(play);
    }
    reply.statusCode = play.url.empty() ? 404 : 200;
    std::snprintf(reply.reason, sizeof reply.reason, "%s", play.url.empty() ? "Refused" : "OK");
    SendAnswer(connection, reply);
}

void CSimCms::StartPlayBack(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUStartPlayBackRequest*>(&request);
    NewReply answer(request);
    auto* reply = dynamic_cast<CYQCUStartPlayBackResponse*>(answer.msg);
    if (!req || !reply) {
        return;
    }
    SimCmsPlayback play;
    play.cameraId = req->cameraid;
    play.fileName = req->filename;
    play.source = req->source;
    play.download = req->isDownload != 0;
    {
        // The lock has its own block because HandOut takes m_lock again, and a std::mutex must not
        // be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_lock);
        for (const SimCmsRecording& r : m_config.recordings) {
            if (r.cameraId == play.cameraId && r.fileName == play.fileName) {
                // The first match in storage order wins. Without a match the url stays empty,
                // which HandOut turns into a 404.
                play.url = r.url;
                break;
            }
        }
    }
    HandOut(connection, *reply, reply->url, reply->session, reply->token, play);
}

void CSimCms::StartTimePlayback(int connection, CYQMessageRequest& request, const char*, int) {
    auto* req = dynamic_cast<CYQCUTimePlayRequest*>(&request);
    NewReply answer(request);
    auto* reply = dynamic_cast<CYQCUTimePlayResponse*>(answer.msg);
    if (!req || !reply) {
        return;
    }
    SimCmsPlayback play;
    play.byTime = true;
    play.cameraId = req->cameraid;
    play.begin = req->begintime;
    play.end = req->endtime;
    play.source = req->source;
    play.download = req->isDownload != 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const SimCmsRecording* first = nullptr;
        for (const SimCmsRecording& r : m_config.recordings) {
            // The start is inclusive and the end exclusive: for begin 200 a recording from 200 to
            // 300 matches, one from 100 to 200 does not. If several cover the moment, the one that
            // started first is taken.
            if (r.cameraId == play.cameraId && r.source == play.source && r.start <= play.begin &&
                r.end > play.begin && (!first || r.start < first->start)) {
                first = &r;
            }
        }
        if (first) {
            // The played range goes into the address, with its end clipped to the recording:
            // asking for 150 to 500 of a recording from 100 to 300 appends "@150-300".
            play.url = first->url + "@" + std::to_string(play.begin) + "-" +
                       std::to_string(std::min(play.end, first->end));
        }
    }
    HandOut(connection, *reply, reply->url, reply->session, reply->token, play);
}

void CSimCms::StopPlayBack(int connection, CYQMessageRequest& request, const char*, int) {
    if (auto* req = dynamic_cast<CYQCUStopPlayBackRequest*>(&request)) {
        std::lock_guard<std::mutex> lock(m_lock);
        // Any handle is noted, without checking that it was handed out, and repeated stops appear
        // repeatedly in StoppedPlaybacks().
        m_stoppedPlaybacks.push_back(req->session);
    }
    Answer(connection, request, 200);
}
