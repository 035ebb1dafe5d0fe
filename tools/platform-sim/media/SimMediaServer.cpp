// The simulated media server's listener, streams, scripted refusals and record of what it saw.

#include "tools/platform-sim/media/SimMediaServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "tools/platform-sim/media/SimMediaInternal.h"
#include "tools/platform-sim/server/SimLoopback.h"

// Accepts clients on a loopback port, gives each a thread of its own, and keeps the script and the
// records those threads share. Callers set script fields under m_mutex; the helpers TakeRefusal,
// MediaHeld and CountFrame apply them to a connection, while Record and RecordFrame store what
// clients sent. Threads are woken through an event descriptor or through the condition variable
// m_changed, depending on where they wait. AddStream has clips cut into frames here and shares the
// result read-only. Stop joins the accept thread before the connection threads, so no connection
// can be added while it closes them.
std::vector<CSimMediaServer::StreamEntry::LiveFrame> SimCutLiveFrames(const CSimMediaClip& clip,
                                                                      size_t maxPayload) {
    std::vector<CSimMediaServer::StreamEntry::LiveFrame> frames;
    const std::vector<SimPack>& packs = clip.Packs();
    const int64_t first = packs.empty() ? 0 : packs.front().timeMs;
    for (size_t i = 0; i < packs.size(); ++i) {
        const size_t start = packs[i].offset;
        // A pack ends where the next begins; the last one runs to the end of the clip, so no
        // trailing byte is lost.
        const size_t stop = i + 1 < packs.size() ? packs[i + 1].offset : clip.Bytes().size();
        const int64_t time = packs[i].timeMs - first;
        for (size_t at = start; at < stop;) {
            // With maxPayload 16384 a pack of 40000 bytes gives frames of 16384, 16384 and 7232
            // bytes, all with the same time. maxPayload must be at least 1 or the loop would not
            // advance; AddStream ensures it by refusing a prefix that fills the frame.
            const size_t n = std::min(maxPayload, stop - at);
            // A pack joins the frame before it while both fit and are due together.
            if (!frames.empty() && frames.back().timeMs == time && at == start &&
                frames.back().offset + frames.back().length == at &&
                frames.back().length + n <= maxPayload) {
                // Only whole packs are joined: eight packs of 2048 bytes with one time fill a
                // frame of 16384, and the ninth starts a new one.
                frames.back().length += n;
            } else {
                frames.push_back({at, n, time});
            }
            at += n;
        }
    }
    return frames;
}

void CSimMediaServer::Connection::AppendFrame(int channel, const std::string& prefix,
                                              const char* data, size_t length) {
    // The length field has 16 bits and covers the prefix as well, so prefix and data together must
    // not exceed 65535 bytes. A payload of 16384 (0x4000) is written as the bytes 0x40, 0x00.
    const size_t payload = prefix.size() + length;
    const char header[4] = {'$', static_cast<char>(channel), static_cast<char>(payload >> 8),
                            static_cast<char>(payload & 0xFF)};
    out.append(header, sizeof(header));
    out.append(prefix);
    out.append(data, length);
}

CSimMediaServer::CSimMediaServer() : CSimMediaServer(Options()) {}

CSimMediaServer::CSimMediaServer(const Options& options) : m_options(options) {
    // 65535 is the largest length a frame header can carry; a size of 0 becomes 1, so that a frame
    // can hold something.
    m_options.frameBytes = std::clamp<size_t>(m_options.frameBytes, 1, 65535);
}

CSimMediaServer::~CSimMediaServer() {
    // The threads must be joined before the members go: destroying a std::thread that is still
    // joinable ends the process.
    Stop();
}

bool CSimMediaServer::Start(uint16_t port) {
    // A server that already listens keeps its port, whatever port is asked for now.
    if (m_listenFd >= 0) {
        return true;
    }
    const int fd = SimListenLoopback(port, &m_port);
    if (fd < 0) {
        return false;
    }
    // What clients send (requests, talk audio) is taken in a window of a fixed size, whatever
    // the machine's tuning: a connection that stops reading holds its client up after as many
    // bytes on every machine. Accepted connections inherit it.
    const int receiveBufferBytes = 65536;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    // Both descriptors are set before the thread starts, because AcceptLoop reads them without the
    // lock.
    m_listenFd = fd;
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void CSimMediaServer::Stop() {
    if (m_listenFd < 0) {
        return;
    }
    SimWake(m_wakeFd);
    m_acceptThread.join();
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The list is emptied under the lock but joined outside it: a connection thread may need
        // m_mutex to record something before it can leave, and would otherwise wait for this
        // thread forever.
        connections.swap(m_connections);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A request waiting on a hold would keep its thread from ending, so holds are lifted
        // before the joins.
        m_holdSetups = false;
        m_holdPlays = false;
    }
    for (const auto& c : connections) {
        // The flag is set before the wake, so a thread that wakes finds it.
        c->drop = true;
        SimWake(c->wakeFd);
    }
    // The descriptors do not reach a thread that waits on m_changed; this does.
    Changed();
    for (const auto& c : connections) {
        c->thread.join();
        ::close(c->wakeFd);
    }
    ::close(m_listenFd);
    ::close(m_wakeFd);
    // Makes a second Stop return at once and lets Start listen again. Streams and records are
    // kept.
    m_listenFd = m_wakeFd = -1;
}

std::string CSimMediaServer::Url(const std::string& path) const {
    return "rtsp://127.0.0.1:" + std::to_string(m_port) + path;
}

void CSimMediaServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // The wake descriptor is checked before accepting, so Stop wins over a client that arrives
        // at the same moment.
        if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        // Ended connections are cleared away only at the next accept or in Stop; until then their
        // record and wake descriptor remain.
        ReapFinished();
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        c->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            c->id = ++m_accepted;
            ++m_open;
            m_connections.push_back(c);
        }
        Changed();
        // The lambda's own shared pointer keeps the record alive after it leaves the list. The
        // thread member is assigned here without the lock: ReapFinished runs on this same thread,
        // and Stop joins this thread before it touches the connections.
        c->thread = std::thread([this, c] { Serve(*c); });
    }
}

void CSimMediaServer::ReapFinished() {
    std::vector<std::shared_ptr<Connection>> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if ((*it)->finished) {
                // The shared pointer is copied before the erase, so the record survives until its
                // thread is joined, which happens without the lock.
                finished.push_back(*it);
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& c : finished) {
        c->thread.join();
        ::close(c->wakeFd);
    }
}

bool CSimMediaServer::AddStream(const SimMediaStream& stream) {
    auto entry = std::make_shared<StreamEntry>();
    entry->served = stream;
    if (stream.kind != SimMediaStream::kTalk) {
        entry->clip = CSimMediaClip::Load(stream.clipPath);
        // A prefix as long as the frame would leave no room for media. With frames of 16384 bytes
        // and a prefix of 40, the clip is cut at 16344.
        if (entry->clip == nullptr || stream.framePrefix.size() >= m_options.frameBytes) {
            return false;
        }
        entry->liveFrames =
            SimCutLiveFrames(*entry->clip, m_options.frameBytes - stream.framePrefix.size());
    }
    // Loading and cutting are done before the lock is taken, so running connections are not held
    // up. Whoever still holds a replaced entry keeps it alive through its shared pointer.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streams[stream.path] = entry;
    return true;
}

std::shared_ptr<const CSimMediaServer::StreamEntry> CSimMediaServer::FindStream(
    const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_streams.find(path);
    return it == m_streams.end() ? nullptr : it->second;
}

void CSimMediaServer::RefuseSetups(int count, int status, const std::string& reason) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The count replaces what was left of an earlier call, it does not add to it; 0 ends the
    // refusals.
    m_refusals = count;
    m_refusalStatus = status;
    m_refusalReason = reason;
}

bool CSimMediaServer::TakeRefusal(int* status, std::string* reason) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Test and decrement share one lock, so with several connections each scripted refusal is used
    // once. When none is left, status and reason stay untouched.
    if (m_refusals <= 0) {
        return false;
    }
    --m_refusals;
    *status = m_refusalStatus;
    *reason = m_refusalReason;
    return true;
}

void CSimMediaServer::HoldSetups(bool hold) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdSetups = hold;
    }
    Changed();
}

void CSimMediaServer::HoldPlays(bool hold) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdPlays = hold;
    }
    Changed();
}

void CSimMediaServer::CloseAtPlays(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closeAtPlays = count;
}

bool CSimMediaServer::TakeCloseAtPlay() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closeAtPlays <= 0) {
        return false;
    }
    --m_closeAtPlays;
    return true;
}

void CSimMediaServer::StallConnections() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A copy, because the wait below releases the lock and the list may change meanwhile;
    // connections accepted from then on are not waited for.
    std::vector<std::shared_ptr<Connection>> stalled = m_connections;
    for (const auto& c : stalled) {
        c->stalled = true;
        SimWake(c->wakeFd);
    }
    m_changed.notify_all();  // a held request lets go (its answer is never sent)
    // Returns once no connection sends anything more.
    // (A connection's end is not told under the lock: looked at again every 50 ms.)
    while (!std::all_of(stalled.begin(), stalled.end(),
                        [](const auto& c) { return c->stallHeld || c->finished; })) {
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    }
}

void CSimMediaServer::StallAfterFrames(size_t frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stallAfterFrames = frames;
}

void CSimMediaServer::SendJunk(int channel, size_t junkBytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_junkChannel = channel;
    m_junkBytes = std::min<size_t>(junkBytes, 65535);
}

size_t CSimMediaServer::JunkBytesSent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_junkSent;
}

void CSimMediaServer::DropConnections() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& c : m_connections) {
            // Nothing is waited for here: connections may still count as open just after the call,
            // unlike StallConnections, which returns once its threads have stopped.
            c->drop = true;
            SimWake(c->wakeFd);
        }
    }
    Changed();  // a connection holding a SETUP lets go
}

void CSimMediaServer::DropAfterFrames(size_t frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropAfterFrames = frames;
}

void CSimMediaServer::HoldMediaAfterFrames(const std::string& path, size_t frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // There is one hold for the whole server, so naming another path replaces the earlier one.
    m_holdPath = path;
    m_holdAfterFrames = frames;
    m_holdMarksEnd = false;
}

void CSimMediaServer::MarkEndAndHoldMediaAfterFrames(const std::string& path, size_t frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdPath = path;
    m_holdAfterFrames = frames;
    m_holdMarksEnd = true;
}

void CSimMediaServer::ReleaseMedia() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A count of 0 is what means no hold, so the path may stay. The wakes make sleeping threads
    // look at it again.
    m_holdAfterFrames = 0;
    m_holdMarksEnd = false;
    for (const auto& c : m_connections) {
        SimWake(c->wakeFd);
    }
}

// Called on the connection's own thread, since stream and framesSent are read as that thread's
// data. With a hold after 5 frames, a connection that has sent 4 is not held and one that has sent
// 5 is. marksEnd is filled in either way and means something only when the result is true.
bool CSimMediaServer::MediaHeld(const Connection& c, bool* marksEnd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (marksEnd != nullptr) {
        *marksEnd = m_holdMarksEnd;
    }
    return m_holdAfterFrames != 0 && c.stream != nullptr && c.stream->served.path == m_holdPath &&
           c.framesSent >= m_holdAfterFrames;
}

void CSimMediaServer::AnswerKeepAlives(bool answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerKeepAlives = answer;
}

bool CSimMediaServer::AnswersKeepAlives() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answerKeepAlives;
}

void CSimMediaServer::PaceRecordings(int intervalMs, size_t frameBytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recordingIntervalMs = std::max(0, intervalMs);
    m_recordingFrameBytes = std::min<size_t>(frameBytes, 65535);
}

void CSimMediaServer::Record(SimRtspRequest request) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(std::move(request));
    }
    // Told after the lock is released, so a woken waiter can take it at once.
    Changed();
}

bool CSimMediaServer::RecordFrame(Connection& c, SimReceivedFrame frame) {
    bool stall = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.push_back(std::move(frame));
        ++c.framesReceived;
        // With a limit of 3, the third frame and every later one return true; the caller has to
        // carry out the stall.
        stall = m_stallAfterReceived != 0 && c.framesReceived >= m_stallAfterReceived;
    }
    Changed();
    return stall;
}

void CSimMediaServer::StallAfterReceivedFrames(size_t frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stallAfterReceived = frames;
}

// Counts per connection for the limits and over all connections for FramesSent. Reaching a limit
// only sets a flag that acts once the queued bytes are out, so the last counted frame still
// reaches the client. A limit set below what was already sent takes effect at the next frame.
void CSimMediaServer::CountFrame(Connection& c) {
    ++c.framesSent;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_framesSent;
    if (m_dropAfterFrames != 0 && c.framesSent >= m_dropAfterFrames) {
        c.closing = true;
    }
    if (m_stallAfterFrames != 0 && c.framesSent >= m_stallAfterFrames) {
        c.stallWhenSent = true;
    }
}

std::vector<SimRtspRequest> CSimMediaServer::Requests() const {
    // The records are returned as copies, so the caller can go through them while connections add
    // more.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<SimReceivedFrame> CSimMediaServer::ReceivedFrames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

int CSimMediaServer::Connections() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

int CSimMediaServer::Accepted() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
}

size_t CSimMediaServer::FramesSent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesSent;
}

bool CSimMediaServer::WaitUntil(const std::function<bool()>& condition, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The condition runs without the lock because it will often call Requests or FramesSent,
        // which take the same non-recursive mutex. A change that falls between the check and the
        // wait is noticed within 50 ms.
        lock.unlock();
        if (condition()) {
            return true;
        }
        lock.lock();
        // Re-checked on every change and at least every 50 ms (conditions may read state that
        // changes without an event, such as frames the client has not read yet).
        if (m_changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                              std::chrono::milliseconds(50))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            // One last look, so a change during the final slice still counts. With a timeout of
            // 120 ms and no events, the waits end at about 50, 100 and 120 ms.
            return condition();
        }
    }
}

void CSimMediaServer::Changed() {
    // Held requests, StallConnections and WaitUntil share this condition variable, so waking only
    // one waiter could pick the wrong one.
    m_changed.notify_all();
}
