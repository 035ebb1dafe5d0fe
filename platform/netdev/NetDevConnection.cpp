// A login's connection: requests and answers, its streams and serial ports, and its two threads.

#include "platform/netdev/NetDevConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace sendral::netdev {

namespace {

// Runs one connection with two threads. The socket thread reads frames, hands answers straight to
// the callers waiting in Exchange and queues everything else; the callback thread takes the queue
// in order, writes downloads to their files and calls the user's functions. Both share the
// streams, serial slots, pending requests and queue under m_mutex, with m_cv signalling each
// change. m_activeKey names what the callback thread is busy with, so removing a stream or
// clearing a serial port can wait until its callback has returned.
constexpr int64_t kDisconnectKey = -100;
constexpr uint16_t kEndOfConnection = 0;  // queue item after the last message

// Kinds 0 and 1 give -1 and -2. These keys share m_activeKey with the stream handles, which are
// positive, and with 0 for an idle thread, so they must stay negative and differ from
// kDisconnectKey.
int64_t SerialKey(int kind) {
    return -1 - kind;
}

}  // namespace

// Takes over the descriptor, which the destructor closes. Nothing is read until Start creates the
// threads.
CConnection::CConnection(long login, int fd, CFrameReader reader, std::string address,
                         uint16_t port)
    : m_login(login),
      m_fd(fd),
      m_reader(std::move(reader)),
      m_address(std::move(address)),
      m_port(port) {}

// The callback thread is still joinable here if Close ran on it, so it is joined now. The
// destructor must therefore run on another thread. The descriptor is closed last, when no thread
// can use its number any more.
CConnection::~CConnection() {
    Close();
    if (m_callbackThread.joinable())
        m_callbackThread.join();
    close(m_fd);
}

void CConnection::Start(DropHandler onDrop) {
    m_onDrop = std::move(onDrop);
    // Held until both threads and the id are stored, so neither thread can queue or take a message
    // before that.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socketThread = std::thread([this] { SocketLoop(); });
    m_callbackThread = std::thread([this] { CallbackLoop(); });
    m_callbackId = m_callbackThread.get_id();  // also stored by the thread itself, first thing
}

// The first call does the shutdown; later ones only join what is left. Returns false when called
// from a callback, because that thread cannot join itself and is still running.
bool CConnection::Close() {
    std::map<long, std::shared_ptr<Stream>> streams;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_closing) {
            // Set and signalled before the joins: it frees the socket thread from a full queue and
            // makes the callback thread leave without delivering the rest.
            m_closing = true;
            first = true;
            streams.swap(m_streams);
            m_serial[0] = m_serial[1] = Serial{};
            m_cv.notify_all();
        }
    }
    if (first) {
        Send(CWireWriter().Frame(kLogout, 0));
        // Wakes the socket thread if it is blocked reading; without this the join below could wait
        // for as long as the recorder keeps quiet.
        shutdown(m_fd, SHUT_RDWR);
    }
    const bool onCallbackThread = OnCallbackThread();
    if (m_socketThread.joinable())
        m_socketThread.join();
    if (!onCallbackThread && m_callbackThread.joinable())
        m_callbackThread.join();
    // No thread sees these streams any more: their files are ours to close.
    for (auto& entry : streams) {
        if (entry.second->fileFd >= 0)
            close(entry.second->fileFd);
    }
    return !onCallbackThread;
}

uint32_t CConnection::NextTag() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tag 0 is left out because it marks frames that expect no answer, such as a stop. After
    // 4294967295 comes 1.
    if (++m_nextTag == 0)
        m_nextTag = 1;
    return m_nextTag;
}

bool CConnection::Send(const std::string& frame) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dead) {
            SetLastErrorCode(NETDEV_ERR_DISCONNECTED);
            return false;
        }
    }
    // A second mutex keeps frames of different threads from mixing on the socket. m_mutex is
    // already released, so a slow send does not hold up reading and delivery.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (!SendAll(m_fd, frame.data(), frame.size())) {
        SetLastErrorCode(NETDEV_ERR_DISCONNECTED);
        return false;
    }
    return true;
}

bool CConnection::Exchange(uint32_t tag, const std::string& frame, int waitMs, std::string& answer,
                           long seekStream) {
    Pending pending;
    pending.seekStream = seekStream;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Registered before sending, since the answer may arrive before Send returns. The map
        // points to a local variable, so the entry must be erased under the lock before this
        // function ends.
        m_pending[tag] = &pending;
    }
    bool ok = Send(frame);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (ok) {
        const bool fromCallback = OnCallbackThread();
        if (fromCallback) {
            // With a full queue the socket thread waits for the callback thread, which here waits
            // for an answer only the socket thread can read. The flag lifts the queue limit and
            // breaks that circle.
            m_callbackWaits = true;  // the socket thread must read on, whatever is queued
            m_cv.notify_all();
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        // An answer that has arrived counts even if the connection has died since; without one,
        // the end of the connection stops the wait early.
        ok = m_cv.wait_until(lock, until, [&] { return pending.done || m_dead; }) && pending.done;
        if (fromCallback)
            m_callbackWaits = false;
        if (!ok)
            SetLastErrorCode(m_dead ? NETDEV_ERR_DISCONNECTED : NETDEV_ERR_TIMEOUT);
    }
    m_pending.erase(tag);
    // A seek that failed or got no answer must not leave the stream marked, or its data would be
    // dropped from then on.
    if (!ok && seekStream != 0) {
        auto it = m_streams.find(seekStream);
        if (it != m_streams.end())
            it->second->seeking = false;
    }
    answer = std::move(pending.body);
    return ok;
}

// An answer too short to hold a result counts as refused, like a nonzero one.
bool CConnection::ResultIsZero(const std::string& answer) {
    ResultAnswer result;
    CWireReader r(answer);
    result.Fields(r);  // answers may carry more than the result
    if (r.Ok() && result.result == 0)
        return true;
    SetLastErrorCode(NETDEV_ERR_REFUSED);
    return false;
}

void CConnection::AddStream(const std::shared_ptr<Stream>& stream) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streams[stream->handle] = stream;
}

std::shared_ptr<Stream> CConnection::RemoveStream(long handle, StreamKind kind) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_streams.find(handle);
    if (it == m_streams.end() || it->second->kind != kind)
        return nullptr;
    std::shared_ptr<Stream> stream = it->second;
    // Erased first, so no further message finds the stream, then the wait lets a running callback
    // finish. The shared pointer keeps the object alive for the caller.
    m_streams.erase(it);
    WaitIdle(lock, handle);
    return stream;
}

// The function runs with m_mutex held, so it must be short and must not call back into this class,
// which would lock the mutex a second time.
bool CConnection::WithStream(long handle, StreamKind kind, const std::function<void(Stream&)>& fn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_streams.find(handle);
    if (it == m_streams.end() || it->second->kind != kind)
        return false;
    fn(*it->second);
    return true;
}

bool CConnection::Seek(long handle, const ControlRequest& request, int waitMs) {
    const uint32_t tag = NextTag();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = m_streams.find(handle);
        if (it == m_streams.end())
            return false;
        // From here on arriving data of this stream is dropped. The loop below removes what is
        // already queued, and the wait lets a running callback finish, so old data does not follow
        // the new position.
        it->second->seeking = true;
        for (auto q = m_queue.begin(); q != m_queue.end();) {
            const bool stale = q->header.type == kStreamData && q->header.tag == handle;
            // The byte count has to follow each removal, or the queue would seem full and the
            // socket thread would stop reading.
            if (stale)
                m_queuedBytes -= q->body.size();
            q = stale ? m_queue.erase(q) : std::next(q);
        }
        m_cv.notify_all();
        WaitIdle(lock, handle);
    }
    std::string answer;
    return Exchange(tag, EncodeFrame(kControl, tag, request), waitMs, answer, handle) &&
           ResultIsZero(answer);
}

void CConnection::WaitStreamIdle(long handle) {
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitIdle(lock, handle);
}

void CConnection::SetSerialCallback(int kind, NetDevSerialCallback cb, void* user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serial[kind] = Serial{cb, user};
}

void CConnection::ClearSerialCallback(int kind) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_serial[kind] = Serial{};
    WaitIdle(lock, SerialKey(kind));
}

// Waits until the callback thread is no longer busy with this key; the caller's lock is released
// meanwhile, so iterators found before are not to be used after. On the callback thread it returns
// at once, as it would be waiting for itself.
void CConnection::WaitIdle(std::unique_lock<std::mutex>& lock, int64_t key) {
    if (OnCallbackThread())
        return;
    m_cv.wait(lock, [&] { return m_activeKey != key; });
}

// ---- socket thread ------------------------------------------------------------------------

void CConnection::SocketLoop() {
    FrameHeader header;
    std::string_view body;
    while (m_reader.Next(header, body) == CFrameReader::kFrame) {
        // Answers bypass the queue, so a caller gets its answer however far the callbacks are
        // behind.
        if (header.type & kAnswerBit) {
            HandleAnswer(header.tag, body);
        } else {
            Enqueue(header, body);
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dead = true;  // callers waiting for answers give up
    // The end travels through the queue like a message, so everything received before the loss is
    // delivered before the drop handler runs.
    m_queue.push_back(Item{FrameHeader{0, kEndOfConnection, 0, 0}, std::string()});
    m_cv.notify_all();
    ++m_finished;
}

void CConnection::HandleAnswer(uint32_t tag, std::string_view body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_pending.find(tag);
    if (it == m_pending.end())
        return;  // its caller gave up waiting
    Pending& p = *it->second;
    p.body.assign(body.data(), body.size());
    p.done = true;
    // Cleared here and not by the waiting caller: the next frame may already be data from the new
    // position, and Enqueue must let it in.
    if (p.seekStream != 0) {
        auto s = m_streams.find(p.seekStream);
        if (s != m_streams.end())
            s->second->seeking = false;
    }
    m_cv.notify_all();
}

void CConnection::Enqueue(const FrameHeader& header, std::string_view body) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (header.type == kStreamData) {  // data of a stream that is gone or seeking is dropped
        auto it = m_streams.find(static_cast<long>(header.tag));
        if (it == m_streams.end() || it->second->seeking)
            return;
    }
    // A full queue stops the reading, which in time slows the sender through TCP. The limit is
    // tested before adding, so the queue may exceed it by one message.
    m_cv.wait(lock, [&] { return m_queuedBytes < kQueueLimit || m_callbackWaits || m_closing; });
    if (m_closing)
        return;
    m_queue.push_back(Item{header, std::string(body)});
    m_queuedBytes += body.size();
    m_cv.notify_all();
}

// ---- callback thread ----------------------------------------------------------------------

void CConnection::CallbackLoop() {
    m_callbackId = std::this_thread::get_id();
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [&] { return !m_queue.empty() || m_closing; });
            // Closing wins over a filled queue: what is left in it is not delivered.
            if (m_closing)
                break;
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= item.body.size();
            m_cv.notify_all();
        }
        if (item.header.type == kEndOfConnection) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_closing)
                break;
            m_activeKey = kDisconnectKey;
            // The drop handler runs without the lock, so it can call methods of this connection
            // that take it.
            lock.unlock();
            if (m_onDrop)
                m_onDrop(*this);
            lock.lock();
            m_activeKey = 0;
            m_cv.notify_all();
            break;
        }
        Deliver(item);
    }
    ++m_finished;
}

// Finds the stream and marks it active in one locked step, then calls out without the lock. A
// message whose stream is gone or ended, or whose body cannot be decoded, is passed over silently.
void CConnection::Deliver(const Item& item) {
    if (item.header.type == kSerialData) {
        DeliverSerial(item);
        return;
    }
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_streams.find(static_cast<long>(item.header.tag));
        if (m_closing || it == m_streams.end() || it->second->ended)
            return;
        stream = it->second;
        m_activeKey = stream->handle;  // from here on a stop of this stream waits for us
    }
    Stream& s = *stream;
    const std::string_view body = item.body;
    StreamDataMsg data;
    StreamPosMsg pos;
    StreamEndMsg end;
    if (item.header.type == kStreamData && DecodeBody(body, data)) {
        DeliverData(s, data);
    } else if (item.header.type == kStreamPos && DecodeBody(body, pos) && s.onPosition) {
        // Remembered because the end message is reported with this total.
        s.totalKB = pos.totalKB;
        s.onPosition(s.handle, pos.totalKB, pos.doneKB, s.positionUser);
    } else if (item.header.type == kStreamEnd && DecodeBody(body, end)) {
        DeliverEnd(s, end.status == 0);
    } else if (item.header.type == kVoiceData && s.onVoice) {
        s.onVoice(s.handle, reinterpret_cast<const unsigned char*>(body.data()),
                  static_cast<int>(body.size()), 0, s.voiceUser);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_activeKey = 0;
    m_cv.notify_all();
}

void CConnection::DeliverSerial(const Item& item) {
    SerialBytes msg;
    // The kind comes from the network and indexes an array of two, so it is checked before use.
    if (!DecodeBody(item.body, msg) || msg.kind < 0 || msg.kind > 1)
        return;
    Serial serial;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closing)
            return;
        // Copying the slot and setting the key under one lock leaves ClearSerialCallback two
        // cases: it cleared first and nothing is called, or it sees the key and waits.
        serial = m_serial[msg.kind];
        m_activeKey = SerialKey(msg.kind);
    }
    if (serial.cb) {
        serial.cb(m_login, msg.kind, reinterpret_cast<const unsigned char*>(msg.data.bytes.data()),
                  static_cast<int>(msg.data.bytes.size()), serial.user);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_activeKey = 0;
    m_cv.notify_all();
}

void CConnection::DeliverData(Stream& s, const StreamDataMsg& msg) {
    NetDevDataCallback cb;
    void* user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A seek may have begun after this message left the queue, where Seek could no longer
        // remove it.
        if (s.seeking)
            return;
        cb = s.onData;
        user = s.dataUser;
    }
    const std::string_view bytes = msg.data.bytes;
    // Only data of type NETDEV_DATA_STREAM goes into the file; the callback below gets the other
    // types too.
    if (s.fileFd >= 0 && msg.type == NETDEV_DATA_STREAM &&
        !WriteAll(s.fileFd, bytes.data(), bytes.size())) {
        // The file takes no more (disk full, I/O error): the download has failed.
        Send(EncodeFrame(kStopStream, 0, StreamRequest{static_cast<int32_t>(s.handle)}));
        DeliverEnd(s, false);
        return;
    }
    if (cb) {
        cb(s.handle, msg.type, reinterpret_cast<const unsigned char*>(bytes.data()),
           static_cast<int>(bytes.size()), user);
    }
}

void CConnection::DeliverEnd(Stream& s, bool ok) {
    if (s.fileFd >= 0) {
        // A finished download is on the disk before its owner renames it to its own name.
        ok = ok && fsync(s.fileFd) == 0;
        // The close stands first so that it runs even after a failure, and its own failure also
        // fails the download.
        ok = close(s.fileFd) == 0 && ok;
        s.fileFd = -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Deliver ignores later messages of an ended stream, so its end is reported once, even
        // when a write error came before the recorder's own end message.
        s.ended = true;
    }
    if (s.onPosition) {
        // The argument that otherwise carries the kilobytes done tells here how the stream ended.
        s.onPosition(s.handle, s.totalKB, ok ? NETDEV_POS_END : NETDEV_POS_FAILED, s.positionUser);
    }
}

}  // namespace sendral::netdev
