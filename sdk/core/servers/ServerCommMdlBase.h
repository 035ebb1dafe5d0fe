#pragma once
// The connection half shared by the CMS and DMS modules: the module's TCP client and command
// parser, the envelope values stamped into every outgoing message, and the messages kept alive
// until the transport has written them.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "sdk/protocol/messages/CmdStreamParser.h"
#include "sdk/protocol/tcp/ITPListener.h"

class CLogicMdl;
class CProcessorBase;
class PQ_IAddRefAble;
class CYQMessage;
class CYQMessageRequest;
class TPTCPClient;
struct LogicMsg;

// An operation a module's row built for a bus request; SendRowOperation numbers, sends and
// releases it.
struct ServerOutgoing {
    CYQMessageRequest* msg = nullptr;  // one reference, released after sending
    const char* largeBody = nullptr;   // with largeLength >= 0: sent as a large body
    int largeLength = -1;
    bool withAddress = false;  // the URL carries the server's host and port
    // What the answer will need of the request beyond its words (one reference): kept with the
    // request until the answer comes or the kept request expires, then released.
    PQ_IAddRefAble* keep = nullptr;
};

// Threads: everything runs on the owning module's thread (its Run polls the client, which calls
// the listener slots, and handles the bus queue, which calls the send paths); the client has no
// lock of its own. The base lives as long as its module; the module stops its thread before the
// base is destroyed.
class CServerCommMdlBase : public ITPListener, public ICmdListener {
public:
    CServerCommMdlBase(int64_t moduleKey, CLogicMdl* logic);
    ~CServerCommMdlBase() override;
    CServerCommMdlBase(const CServerCommMdlBase&) = delete;
    CServerCommMdlBase& operator=(const CServerCommMdlBase&) = delete;

    // Connects the client to a dotted IPv4 address, waiting at most the connect wait. On
    // success the connected flag is set and host and port are kept. The client's result.
    int ConnectTo(const char* host, int port);
    // Stamps the envelope (id, unit 7, session), encodes and queues the message; the message is
    // kept (one reference) until its row is written. kBusOk, kBusNotEncodable or kBusNotSent (not
    // queued).
    int SendMessage(CYQMessage* msg);
    // The same for a message whose body was built apart: a body under 8192 bytes travels inside
    // the message, a longer one is sent from a packet buffer kept until written. The caller keeps
    // its own reference. kBusOk, kBusNotEncodable or kBusNotSent.
    int SendLargeMessage(CYQMessage* msg, const char* body, int length);

    int64_t ModuleKey() const { return m_moduleKey; }
    const char* Host() const { return m_host; }
    int Port() const { return m_port; }
    bool IsConnected() const { return m_connected != 0; }
    uint32_t UserId() const { return m_userId; }
    uint32_t Session() const { return m_session; }
    // Messages and packets waiting for their rows to be written.
    size_t SentCount() const;

    // ITPListener
    int onData(int engineId, int socket, const char* data, int length) override;
    int onClose(int engineId, int socket) override;
    int onSendResult(int engineId, int messageId, int sequence, int bytes) override;
    int onSendDropped(int engineId, int messageId, int sequence, int unsentBytes) override;
    int onSendQueue(int engineId, int reserved1, int reserved2, int queuedRows) override;
    int onTimer(int timerId, int userValue) override;

    // ICmdListener: a push goes to OnPush, an answer (with its body) to HandleAnswer.
    int OnCmd(int engineId, int socket, CYQMessage* msg) override;
    int OnLargeCmd(int engineId, int socket, CYQMessage* msg, const char* body) override;

    // Wakes the module's idle wait (any thread; the module's Post calls it).
    void Wake();

protected:
    // What the server pushed (a request message), and an answer with its body; the base drops
    // both. body[length] may be read: a body under 8192 bytes lies in the message's body buffer,
    // a larger one is followed by a zero byte.
    virtual void OnPush(CYQMessage* msg);
    virtual void HandleAnswer(CYQMessage* msg, const char* body, int length);
    // One pass of a module's thread: handles one bus message, polls the client and, when
    // neither had work, waits for bytes, room for queued rows, a posted message, a stop (the
    // module's Kill calls Wake) or the client's next timer. With the timers on a clock of their
    // own (Timings().timerMs), which moves without waking the wait, it waits at most 10 ms.
    int RunOnce(CProcessorBase& module);
    // Creates a new client (after deleting the old one and clearing the connected flag).
    void CreateClient();
    // Deletes the client; what the parser held of its connection goes with it.
    void DeleteClient();
    // Drops the bytes and the message the parser holds (a connection was made or closed).
    void ResetParser();
    // Releases every kept message and packet.
    void ReleaseSent();
    // Releases the oldest message or packet kept under the row's sequence.
    void Forget(int sequence);

    const int64_t m_moduleKey;
    CLogicMdl* const m_logic;
    std::unique_ptr<TPTCPClient> m_client;
    std::unique_ptr<CCmdStreamParser> m_parser;
    // What a queued row points into: a message (one reference) or a packet buffer. Rows are
    // written in order, so under a 16-bit sequence that came round again the oldest entry is
    // the one a report is about.
    struct SentEntry {
        CYQMessage* message = nullptr;
        std::unique_ptr<char[]> packet;
    };
    void Keep(int sequence, SentEntry entry);
    std::map<int, std::deque<SentEntry>> m_sent;
    int m_connected = 0;
    char m_host[64] = {};
    int m_port = 0;
    uint32_t m_userId = 0;
    uint32_t m_session = 0;

private:
    // How long an idle pass may wait, in ms (below 0: without end).
    int IdleWaitMs(CProcessorBase& module) const;

    int m_wakeFd = -1;  // eventfd: a message was posted or the module stops
};

// Sends an operation for a bus request (largeLength >= 0: through SendLargeMessage with that
// body) and keeps the request as a context, with a pending record under the operation's
// sequence, until the answer comes; a `message` the request carries is kept with it and is the
// kept request's to release. kBusOk, or the send's result (kBusNotEncodable, kBusNotSent).
int SendForRequest(CProcessorBase& module, CServerCommMdlBase& base, CYQMessage* msg,
                   const LogicMsg& request, const char* largeBody = nullptr, int largeLength = -1);
// Takes back the bus request that the answer with this sequence belongs to; false when no
// pending record or kept request is there (the answer is then dropped). A `message` the
// request was kept with is the caller's to release.
bool TakeRequestOfAnswer(CProcessorBase& module, uint32_t sequence, LogicMsg* request);
// Sends what a row built for a bus request (built: the row's result): the server's host and port
// go into the URL when out.withAddress (else none), the module's next request number into the
// envelope, and the request is kept (without its payload, with out.keep) until the answer
// comes; the operation's reference is released, and out.keep's when nothing was sent. kBusOk,
// the row's result, kBusFailed when it built nothing, or the send's.
int SendRowOperation(CProcessorBase& module, CServerCommMdlBase& base, int built,
                     const ServerOutgoing& out, const LogicMsg& request);
