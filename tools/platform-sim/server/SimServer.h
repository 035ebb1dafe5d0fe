#pragma once
// The shared half of every simulated platform server that speaks the platform's message
// protocol: a loopback listener, its connections, the cutting of each byte stream into CYQ
// messages, the record of everything decoded, and the scripting that tests use (drop the
// connections, refuse the next ones, delay or hold answers).

#include <poll.h>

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
#include <vector>

#include "sdk/protocol/messages/CmdStreamParser.h"
#include "tools/platform-sim/server/SimRequestLog.h"

class CYQMessage;
class CYQMessageRequest;
class CYQMessageResponse;

// Threads: one server thread accepts, reads, decodes, calls the derived server's handlers and
// writes. Everything under "scripting" may be called from any thread; the "server thread"
// functions only from the handlers or from a function given to Call/Post. After Stop returns no
// handler runs any more and every connection is closed.
class CSimServer : private ICmdListener {
public:
    static constexpr int kHoldForever = -1;
    static constexpr int32_t kEveryOperation = 0;

    explicit CSimServer(const char* name);
    ~CSimServer() override;
    CSimServer(const CSimServer&) = delete;
    CSimServer& operator=(const CSimServer&) = delete;

    // Listens on 127.0.0.1:port (0 = a free port) and starts the thread. The bound port, or -1.
    int Start(int port = 0);
    // Closes the listener and every connection and ends the thread. Start may follow again.
    void Stop();
    // Stop, but the port stays held (bound and not listening) until Start takes it again or the
    // server goes: connects to it are refused meanwhile, and no other program or test can take
    // the port, so that a restart on it always binds.
    void StopHoldingPort();
    int Port() const { return m_port.load(); }
    bool IsRunning() const { return m_thread.joinable(); }
    const char* Name() const { return m_name.c_str(); }

    // ---- scripting ----
    // Runs fn on the server thread and returns when it ran (at once when not running).
    void Call(const std::function<void()>& fn);
    // Queues fn for the server thread without waiting.
    void Post(std::function<void()> fn);
    // Closes every client connection (the clients see the peer close).
    void DropConnections();
    // Writes bytes as they are to every open connection (malformed messages, for instance);
    // what the server sends afterwards follows them directly. The number of connections.
    int SendRaw(const std::string& bytes);
    // The next `count` connections are closed as soon as they are accepted.
    void RefuseConnections(int count);
    // The next `count` answers of the operation (-1: all) leave delayMs after they were made;
    // kHoldForever keeps them until ReleaseAnswers. With `after`, that many answers of the
    // operation leave at once first. kEveryOperation: the answers of every operation that has
    // no rule of its own (a slow link or a loaded server: DelayAnswers(kEveryOperation, 300, -1)).
    void DelayAnswers(int32_t operation, int delayMs, int count = 1, int after = 0);
    // Sends the held answers of the operation (kEveryOperation: of every operation) now and ends
    // its rule (every rule).
    void ReleaseAnswers(int32_t operation = 0);
    // How many answers are held now (kHoldForever), waiting to be released.
    int HeldAnswers();
    // Sends the answers held now and keeps every rule: the answers made next are held as well.
    void ReleaseHeldAnswers();
    // The count-th next answer of the operation (not delayed) is the last thing its connection
    // carries: the connection is closed right after it.
    void CloseAfterAnswers(int32_t operation, int count);
    // Open connections and how many were accepted since the start.
    int ConnectionCount() const;
    int AcceptedCount() const { return m_accepted.load(); }
    // Waits until at least `count` connections were accepted in all; true when they were.
    bool WaitForAccepted(int count, int timeoutMs) const;

    CSimRequestLog& Log() { return m_log; }

protected:
    // ---- server thread ----
    // A decoded request; body/length are its body (a large body included).
    virtual void OnRequest(int connection, CYQMessageRequest& request, const char* body,
                           int length) = 0;
    // An answer the client sent to a pushed request.
    virtual void OnAnswer(int connection, CYQMessageResponse& answer) {}
    virtual void OnClosed(int connection) {}

    // Encodes and sends an answer; for a body of 8192 bytes or more the head comes from the
    // message and the body from largeBody (Content-Length must be set to its length). Delay
    // rules apply. False when it could not be encoded or the connection is gone.
    bool SendAnswer(int connection, CYQMessage& answer, const char* largeBody = nullptr);
    // The same with a large body that the connection sends from where it is held, uncopied.
    bool SendAnswer(int connection, CYQMessage& answer,
                    std::shared_ptr<const std::string> largeBody);
    // Sends the answer's head with no body (Content-Length 0), not its encoding. Delay rules
    // apply. False when the head could not be built or the connection is gone.
    bool SendHeadOnly(int connection, CYQMessage& answer);
    // Sends an XML answer whatever the size of its document: one of 8192 bytes or more travels
    // as a large body. False when it could not be printed or the connection is gone.
    bool SendXmlAnswer(int connection, CYQMessage& answer);
    // Encodes and sends a request the server pushes (no delay rules).
    bool SendPush(int connection, CYQMessage& push);
    void CloseConnection(int connection);
    std::vector<int> Connections() const;

private:
    // Bytes to send, shared with whoever made them (a large answer body is sent from its text).
    using Piece = std::shared_ptr<const std::string>;
    struct Connection {
        int fd = -1;
        std::unique_ptr<CCmdStreamParser> parser;
        std::deque<Piece> out;  // to send in order, none empty; empty when all were sent
        size_t outSent = 0;     // bytes of the first piece already sent
    };
    struct DelayRule {
        int delayMs;
        int remaining;  // -1 = every answer
        int passing;    // answers that leave undelayed before the rule starts
    };
    struct Delayed {
        int64_t dueMs;  // -1 = held
        int32_t operation;
        int connection;
        std::vector<Piece> pieces;
    };

    int OnCmd(int engineId, int socket, CYQMessage* msg) override;
    int OnLargeCmd(int engineId, int socket, CYQMessage* msg, const char* body) override;
    void Deliver(int connection, CYQMessage* msg, const char* body, int length);

    void Loop();
    void RunPosted();
    void SendDue(int64_t now);
    // Makes the held answers of the operation (kEveryOperation: every held answer) due now.
    void SendHeld(int32_t operation);
    int PollTimeoutMs(int64_t now) const;
    void Accept();
    void ReadFrom(int connection);
    void WriteTo(int connection);
    void Queue(int connection, std::vector<Piece> pieces);
    void CloseAll();
    // The encoded message: its packet, then for a large body the body (from largeBody, or
    // copied from largeText when largeBody is null). False when it could not be encoded.
    static bool EncodePacket(CYQMessage& msg, const char* largeText, Piece largeBody,
                             std::vector<Piece>* out);
    // Encodes an answer (see EncodePacket) and queues it (see QueueAnswer).
    bool SendEncoded(int connection, CYQMessage& answer, const char* largeText, Piece largeBody);
    // Queues an encoded answer under the delay rules of its operation.
    bool QueueAnswer(int connection, int32_t operation, std::vector<Piece> pieces);

    const std::string m_name;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_port{-1};
    int m_listen = -1;
    int m_heldPort = -1;  // the socket that holds the port after StopHoldingPort (-1: none)
    int m_wake[2] = {-1, -1};

    mutable std::mutex m_connLock;  // the map's shape; the server thread alone uses the entries
    std::map<int, Connection> m_conns;
    int m_nextConn = 0;
    std::atomic<int> m_accepted{0};
    mutable std::condition_variable m_acceptedCond;
    std::atomic<int> m_refuse{0};

    std::mutex m_postLock;
    std::vector<std::function<void()>> m_posted;

    std::mutex m_delayLock;
    std::map<int32_t, DelayRule> m_rules;
    std::map<int32_t, int> m_closeAfter;  // answers to go before the connection is closed
    std::vector<Delayed> m_delayed;       // server thread

    CSimRequestLog m_log;
};

// Steady-clock milliseconds, the simulators' time base.
int64_t SimNowMs();
