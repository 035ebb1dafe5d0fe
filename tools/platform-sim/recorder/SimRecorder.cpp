// The simulated recorder's server: listening, connections, the request table, script and logs.
#include "tools/platform-sim/recorder/SimRecorder.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "platform/netdev/NetDevSocket.h"
#include "tools/platform-sim/recorder/SimRecorderInternal.h"

namespace netdev = sendral::netdev;

namespace {

using Handler = std::string (CSimRecorder::*)(CSimRecorder::Connection&, std::string_view,
                                              uint32_t);

}  // namespace

// The requests the recorder serves, registered in one place. A handler returns the answer body,
// or "" when it sends its own answer (stream opens) or there is none.
struct SimRoute {
    // Matched against the type in a frame's header by Dispatch, which takes the first entry that
    // fits.
    uint16_t type;
    Handler handler;
};

bool CSimRecorder::Connection::Send(const std::string& frame) {
    // Answers come from the reader thread and PushSerial sends from its caller's thread. The lock
    // covers the whole frame, so two frames can't mix on the socket.
    std::lock_guard<std::mutex> lock(sendMutex);
    return netdev::SendAll(fd, frame.data(), frame.size());
}

std::shared_ptr<CSimRecorder::StreamState> CSimRecorder::Connection::Find(int32_t handle,
                                                                          int kind) {
    // A handle that exists with another kind counts as not found. The shared pointer keeps the
    // stream alive for the caller after the lock is released, even if it leaves the map.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = streams.find(handle);
    return it != streams.end() && it->second->kind == kind ? it->second : nullptr;
}

CSimRecorder::Connection::~Connection() {
    // The reader uses fd until it ends, so the join comes before the close. The last reference
    // must therefore not be dropped on the reader thread, which would be joining itself.
    if (reader.joinable())
        reader.join();
    if (fd >= 0)
        close(fd);
}

CSimRecorder::CSimRecorder() : CSimRecorder(Options()) {}

CSimRecorder::CSimRecorder(const Options& options) : m_options(options) {}

CSimRecorder::~CSimRecorder() {
    Stop();
}

bool CSimRecorder::Start(uint16_t port) {
    // A recorder that already listens keeps its port, and the argument is ignored.
    if (m_listenFd >= 0)
        return true;
    m_listenFd = netdev::ListenLoopback(port, &m_port);
    if (m_listenFd < 0)
        return false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

// The order matters: first no new connections, then the held readers are released, then the
// sockets are shut down, and the readers are joined last. A reader still held in Dispatch would
// not notice its closed socket, and the join would never return.
void CSimRecorder::Stop() {
    if (m_listenFd < 0)
        return;
    shutdown(m_listenFd, SHUT_RDWR);  // wakes accept()
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // Closed after the join, so the accept thread can't call accept on a number that has been
    // reused.
    close(m_listenFd);
    m_listenFd = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heldTypes.clear();  // held readers go on, and find their connections closed
        ChangedLocked();
    }
    DropConnections();
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out of the list so that the connections are destroyed without m_mutex. A reader
        // calls Notify as it ends, which needs that mutex, and joining it under the lock would
        // deadlock.
        connections.swap(m_connections);
    }
    connections.clear();  // joins their reader threads
}

void CSimRecorder::AcceptLoop() {
    for (;;) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // These two concern one call or one client, so accepting goes on. Other errors end the
            // thread, including the one caused by Stop's shutdown.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        // Declared outside the lock's block, so ended connections are destroyed, and their readers
        // joined, after m_mutex has been released. Ended ones stay in the list until the next
        // accept or Stop.
        std::vector<std::shared_ptr<Connection>> finished;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_connections.begin(); it != m_connections.end();) {
                const bool done = (*it)->finished;
                if (done)
                    finished.push_back(*it);
                it = done ? m_connections.erase(it) : std::next(it);
            }
            m_connections.push_back(c);
        }
        Connection* raw = c.get();  // the server's reference outlives the thread: its
                                    // destructor joins it
        c->reader = std::thread([this, raw] { Serve(*raw); });
    }
}

// The body of a connection's reader thread. It handles one frame after another until the frames
// end or Dispatch returns false, then stops the connection's streams and marks it finished.
void CSimRecorder::Serve(Connection& connection) {
    Connection* c = &connection;
    netdev::CFrameReader reader(c->fd);
    netdev::FrameHeader header;
    std::string_view body;
    while (reader.Next(header, body) == netdev::CFrameReader::kFrame &&
           Dispatch(*c, header, body)) {
    }
    shutdown(c->fd, SHUT_RDWR);  // unblocks senders
    // The streams are taken out under the connection's lock but stopped and joined without it, so
    // a stream thread that needs this lock while ending can't deadlock. Streams in ended are
    // included because their threads may still have to be joined.
    std::vector<std::shared_ptr<StreamState>> streams;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        for (auto& entry : c->streams) streams.push_back(entry.second);
        streams.insert(streams.end(), c->ended.begin(), c->ended.end());
        c->streams.clear();
        c->ended.clear();
    }
    for (auto& s : streams) {
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            // Set under the stream's mutex, so a thread about to wait on cv can't miss it between
            // its check and its wait.
            s->stopped = true;
        }
        s->cv.notify_all();
        if (s->thread.joinable())
            s->thread.join();
    }
    // Set after the stream threads are joined, because from here on the accept thread may drop the
    // connection.
    c->finished = true;
    Notify();
}

// Handles one frame on the connection's reader thread; false ends the connection. The checks run
// in a fixed order: logout, silent types, held types, then the route table. A type that is both
// silent and held is therefore logged and dropped without being held.
bool CSimRecorder::Dispatch(Connection& c, const netdev::FrameHeader& h, std::string_view body) {
    static const SimRoute kRoutes[] = {
        {netdev::kLogin, &CSimRecorder::OnLogin},
        {netdev::kFindFile, &CSimRecorder::OnFindFile},
        {netdev::kOpenFile, &CSimRecorder::OnOpenFile},
        {netdev::kOpenTime, &CSimRecorder::OnOpenTime},
        {netdev::kControl, &CSimRecorder::OnControl},
        {netdev::kStopStream, &CSimRecorder::OnStopStream},
        {netdev::kStartLive, &CSimRecorder::OnStartLive},
        {netdev::kPauseLive, &CSimRecorder::OnPauseLive},
        {netdev::kStartVoice, &CSimRecorder::OnStartVoice},
        {netdev::kVoiceData, &CSimRecorder::OnVoiceData},
        {netdev::kPtz, &CSimRecorder::OnPtz},
        {netdev::kSerialOpen, &CSimRecorder::OnSerialOpen},
        {netdev::kSerialClose, &CSimRecorder::OnSerialClose},
        {netdev::kSerialWrite, &CSimRecorder::OnSerialWrite},
    };
    if (h.type == netdev::kLogout) {
        Log(SimRequest{"Logout"});
        return false;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_silent.count(h.type)) {
            // Added directly, not through Log, which would lock m_mutex a second time.
            m_requests.push_back(SimRequest{netdev::MsgName(h.type)});
            ChangedLocked();
            return true;
        }
        if (m_heldTypes.count(h.type)) {
            ++m_heldNow;
            ChangedLocked();
            // The wait gives up m_mutex, so script calls and other connections go on. This
            // connection reads no further frames until the type is released, which keeps its
            // requests in order.
            m_changed.wait(lock, [&] { return m_heldTypes.count(h.type) == 0; });
            --m_heldNow;
            ChangedLocked();
        }
    }
    for (const SimRoute& route : kRoutes) {
        if (route.type != h.type)
            continue;
        std::string answer;
        // Before a login only the login itself reaches its handler. Other known requests are
        // logged as refused and get an error result, and the connection stays open.
        if (!c.loggedIn && h.type != netdev::kLogin) {
            Log(SimRequest{netdev::MsgName(h.type), 0, -1, 0, 0, "refused: not logged in"});
            answer = ResultBody(1);
        } else {
            answer = (this->*route.handler)(c, body, h.tag);
        }
        // The answer carries the request's tag and its type with the answer bit set, which lets
        // the client match it to the request.
        if (!answer.empty())
            c.Send(FrameOf(h.type | netdev::kAnswerBit, h.tag, answer));
        return true;
    }
    // A type without a route is logged and gets no answer, but the connection goes on.
    Log(SimRequest{netdev::MsgName(h.type)});
    return true;
}

// ---- script -----------------------------------------------------------------------------

void CSimRecorder::AddUser(const std::string& user, const std::string& password) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Appended without a check, so adding a name again leaves the earlier entry in place.
    m_users.emplace_back(user, password);
}

void CSimRecorder::LockUser(const std::string& user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_locked.insert(user);
}

void CSimRecorder::BlockClients(bool blocked) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocked = blocked;
}

void CSimRecorder::RefuseNextLogin(int code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuseNext = code;
}

void CSimRecorder::RefuseControls(bool refuse) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuseControls = refuse;
}

void CSimRecorder::SetSilent(uint16_t type, bool silent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (silent) {
        m_silent.insert(type);
    } else {
        m_silent.erase(type);
    }
}

void CSimRecorder::HoldRequests(uint16_t type, bool hold) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (hold) {
        m_heldTypes.insert(type);
    } else {
        m_heldTypes.erase(type);
    }
    // Readers held in Dispatch check the set again when woken; without this a release would go
    // unnoticed.
    ChangedLocked();
}

int CSimRecorder::HeldRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heldNow;
}

void CSimRecorder::HoldNewDownloads(bool hold) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdDownloads = hold;
}

void CSimRecorder::ContinueStreams() {
    std::vector<std::shared_ptr<Connection>> connections;
    {
        // The recorder's, the connection's and the stream's mutex are taken one after another,
        // never nested, so no lock order has to be kept with other threads. The shared pointers
        // keep connections and streams alive in between.
        std::lock_guard<std::mutex> lock(m_mutex);
        connections = m_connections;
    }
    std::vector<std::shared_ptr<StreamState>> plays;
    for (const auto& c : connections) {
        std::lock_guard<std::mutex> lock(c->mutex);
        for (const auto& entry : c->streams) {
            // Live, voice and other kinds are left as they are. The hold settings for new plays
            // and downloads don't change either.
            if (entry.second->kind == StreamState::kPlay ||
                entry.second->kind == StreamState::kDownload) {
                plays.push_back(entry.second);
            }
        }
    }
    for (const auto& s : plays) {
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->paused = false;
        }
        s->cv.notify_all();
    }
}

void CSimRecorder::AddFile(const SimRecorderFile& file) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.push_back(file);
}

void CSimRecorder::SetLiveClip(int channel, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_liveClips.emplace_back(channel, path);
}

void CSimRecorder::SetStreamHeader(const std::string& header) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_header = header;
}

void CSimRecorder::HoldNewPlays(bool hold) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdPlays = hold;
}

void CSimRecorder::SetSerialEcho(bool echo) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serialEcho = echo;
}

void CSimRecorder::SetVoiceEcho(bool echo) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_voiceEcho = echo;
}

void CSimRecorder::PushSerial(int kind, const std::string& bytes) {
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        connections = m_connections;
    }
    netdev::SerialBytes msg;
    msg.kind = kind;
    msg.data.bytes = bytes;
    // Encoded once, since the same frame goes to each connection that has this serial kind open.
    const std::string frame = netdev::EncodeFrame(netdev::kSerialData, 0, msg);
    for (auto& c : connections) {
        bool open;
        {
            std::lock_guard<std::mutex> lock(c->mutex);
            // The range check comes first, so an unknown kind never indexes the array; it simply
            // reaches nobody.
            open = kind >= 0 && kind <= 1 && c->serialOpen[kind];
        }
        // Sent after the connection's lock is released, so a client that reads slowly blocks this
        // call but not the users of that lock.
        if (open)
            c->Send(frame);
    }
}

void CSimRecorder::DropConnections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // This shuts the sockets down; the readers then end on their own and clean up. The entries
    // stay in the list with their descriptors open until the connection objects are destroyed.
    for (auto& c : m_connections) shutdown(c->fd, SHUT_RDWR);
}

// ---- logs -------------------------------------------------------------------------------

void CSimRecorder::Log(const SimRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
    ChangedLocked();
}

void CSimRecorder::Notify() {
    // For changes made outside m_mutex, such as a connection's finished flag, which would not wake
    // a waiter by themselves.
    std::lock_guard<std::mutex> lock(m_mutex);
    ChangedLocked();
}

void CSimRecorder::ChangedLocked() {
    // The caller must hold m_mutex. WaitUntil compares the count to see that something has changed
    // since its last check.
    ++m_changeCount;
    m_changed.notify_all();
}

std::vector<SimRequest> CSimRecorder::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<SimPtzCommand> CSimRecorder::PtzLog() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ptz;
}

std::vector<SimSerialEvent> CSimRecorder::SerialLog() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serial;
}

std::string CSimRecorder::VoiceReceived() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_voice;
}

int CSimRecorder::RunningStreams() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

int CSimRecorder::Connections() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    // Finished connections can still be in the list, so its size would be too high.
    for (auto& c : m_connections) n += c->finished ? 0 : 1;
    return n;
}

bool CSimRecorder::WaitUntil(const std::function<bool()>& condition, int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Read before the condition is checked, so a change during the check isn't lost. If
            // the count is 7 here and a reader raises it to 8 before the wait begins, the wait
            // returns at once and the condition is checked again.
            seen = m_changeCount;
        }
        // Called without the lock, so the condition can use the getters, which take m_mutex
        // themselves.
        if (condition())
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_until(lock, until, [&] { return m_changeCount != seen; })) {
            lock.unlock();
            return condition();
        }
    }
}
