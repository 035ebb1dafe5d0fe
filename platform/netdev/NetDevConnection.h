// One login of the recorder network library: the TCP connection, its two threads, the requests
// waiting for answers and the streams and serial ports whose messages are delivered.
// Internal to platform/netdev.
//
// The socket thread reads frames: it hands answers to the waiting callers at once and queues
// every other message for the callback thread, which runs the callbacks in arrival order. So a
// callback may itself make a request and wait for its answer. The socket thread stops reading
// while kQueueLimit bytes wait in the queue (unless the callback thread waits for an answer), so
// a slow callback slows the recorder down through TCP.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/netdev/NetDev.h"
#include "platform/netdev/NetDevProtocol.h"
#include "platform/netdev/NetDevSocket.h"

namespace sendral::netdev {

// Sets the calling thread's last error (NetDev_GetLastError).
void SetLastErrorCode(int code);

enum class StreamKind { kPlayFile, kPlayTime, kDownload, kLive, kVoice };

// One stream. The callbacks and flags change under the connection's lock; the file and the
// total are used on the callback thread only (and by the stopper once no callback runs).
struct Stream {
    long handle = 0;
    StreamKind kind = StreamKind::kLive;
    NetDevDataCallback onData = nullptr;
    void* dataUser = nullptr;
    NetDevPositionCallback onPosition = nullptr;
    void* positionUser = nullptr;
    NetDevVoiceCallback onVoice = nullptr;
    void* voiceUser = nullptr;
    int fileFd = -1;       // download target, closed at the end, on failure or at stop
    bool ended = false;    // the end (or a failure) was reported: nothing more is delivered
    bool seeking = false;  // data is dropped until the seek is answered
    long totalKB = 0;
};

class CConnection {
public:
    static constexpr size_t kQueueLimit = 8u << 20;

    // Called on the callback thread when the connection drops without Close.
    using DropHandler = std::function<void(CConnection&)>;

    CConnection(long login, int fd, CFrameReader reader, std::string address, uint16_t port);
    ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    void Start(DropHandler onDrop);

    // Sends Logout, closes the connection and ends both threads; no callback runs afterwards.
    // Called on the callback thread, it cannot wait for that thread and returns false: the
    // caller keeps the object until ThreadsFinished().
    bool Close();
    bool ThreadsFinished() const { return m_finished == 2; }
    bool OnCallbackThread() const { return std::this_thread::get_id() == m_callbackId; }

    long Login() const { return m_login; }
    const std::string& Address() const { return m_address; }
    uint16_t Port() const { return m_port; }

    // Sends a request and waits for its answer body (copied into `answer`). Sets the last error
    // and returns false on a send failure, a time-out or a dropped connection.
    template <class M>
    bool Call(uint16_t type, const M& message, int waitMs, std::string& answer) {
        const uint32_t tag = NextTag();
        return Exchange(tag, EncodeFrame(type, tag, message), waitMs, answer);
    }
    // Call for requests whose answer is a bare result: true when the result is 0.
    template <class M>
    bool CallForResult(uint16_t type, const M& message, int waitMs) {
        std::string answer;
        return Call(type, message, waitMs, answer) && ResultIsZero(answer);
    }
    // Sends a message without answer.
    bool Send(const std::string& frame);

    void AddStream(const std::shared_ptr<Stream>& stream);
    // Removes a stream; afterwards no callback of it runs. Null when unknown or of another kind.
    std::shared_ptr<Stream> RemoveStream(long handle, StreamKind kind);
    // Runs fn on the stream under the lock; false when unknown or of another kind.
    bool WithStream(long handle, StreamKind kind, const std::function<void(Stream&)>& fn);
    // Sends a seek of a play and waits for its answer; true when the result is 0. Data of the
    // stream is dropped from the call until the answer arrives, data already queued is
    // discarded, and a callback of the stream in flight is waited for: what is delivered after
    // the return comes from the new position.
    bool Seek(long handle, const ControlRequest& request, int waitMs);
    // Waits (off the callback thread) until no callback of the stream runs.
    void WaitStreamIdle(long handle);

    void SetSerialCallback(int kind, NetDevSerialCallback cb, void* user);
    // Removes the serial callback; afterwards it is not called any more.
    void ClearSerialCallback(int kind);

private:
    struct Pending {
        bool done = false;
        std::string body;
        long seekStream = 0;  // its seeking flag is cleared when the answer arrives
    };
    struct Item {  // a queued message; type 0 marks the end of the connection
        FrameHeader header;
        std::string body;
    };

    uint32_t NextTag();
    bool Exchange(uint32_t tag, const std::string& frame, int waitMs, std::string& answer,
                  long seekStream = 0);
    static bool ResultIsZero(const std::string& answer);

    void SocketLoop();
    void HandleAnswer(uint32_t tag, std::string_view body);
    void Enqueue(const FrameHeader& header, std::string_view body);
    void CallbackLoop();
    void Deliver(const Item& item);
    void DeliverSerial(const Item& item);
    void DeliverData(Stream& s, const StreamDataMsg& msg);
    void DeliverEnd(Stream& s, bool ok);
    // Waits (off the callback thread) until no callback of `key` runs. Lock held by the caller.
    void WaitIdle(std::unique_lock<std::mutex>& lock, int64_t key);

    const long m_login;
    const int m_fd;
    CFrameReader m_reader;
    const std::string m_address;
    const uint16_t m_port;
    DropHandler m_onDrop;
    std::thread m_socketThread;
    std::thread m_callbackThread;
    std::atomic<std::thread::id> m_callbackId{};
    std::atomic<int> m_finished{0};

    std::mutex m_sendMutex;  // one frame at a time on the socket

    std::mutex m_mutex;  // everything below
    std::condition_variable m_cv;
    bool m_closing = false;
    bool m_dead = false;
    uint32_t m_nextTag = 0;
    std::map<uint32_t, Pending*> m_pending;
    std::map<long, std::shared_ptr<Stream>> m_streams;
    struct Serial {
        NetDevSerialCallback cb = nullptr;
        void* user = nullptr;
    } m_serial[2];
    std::deque<Item> m_queue;
    size_t m_queuedBytes = 0;
    bool m_callbackWaits = false;  // the callback thread waits for an answer
    int64_t m_activeKey = 0;       // the callback in flight, 0 when none
};

}  // namespace sendral::netdev
