// A simulated server's listener, connections, answer queue, scripting and poll loop.

#include "tools/platform-sim/server/SimServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>

#include "sdk/protocol/messages/CYQCodings.h"
#include "sdk/protocol/messages/CYQFieldCodec.h"
#include "sdk/protocol/messages/CYQMessage.h"
#include "tools/platform-sim/server/SimListener.h"

// Runs a scripted server on one loop thread that accepts connections, feeds received bytes to a
// parser per connection and writes queued answers. Parsed messages go through Deliver to the log
// and then to the handlers, whose answers pass the delay and close rules before they reach a
// connection's output queue. Delayed answers and output queues belong to the loop thread, so other
// threads reach them through Call, which posts a function and waits for it. Separate mutexes guard
// the posted functions, the rules and the connection table.
int64_t SimNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// Pieces handed to one sendmsg call.
constexpr size_t kPiecesPerSend = 64;

std::shared_ptr<const std::string> Own(std::string bytes) {
    return std::make_shared<const std::string>(std::move(bytes));
}

}  // namespace

CSimServer::CSimServer(const char* name) : m_name(name ? name : "sim") {}

CSimServer::~CSimServer() {
    Stop();
    if (m_heldPort >= 0) {
        close(m_heldPort);
    }
}

// A running server keeps its port and returns it, whatever port is asked for.
int CSimServer::Start(int port) {
    if (m_thread.joinable()) {
        return m_port.load();
    }
    int bound = -1;
    m_listen = simlisten::OpenListener(port, &bound);
    if (m_listen < 0) {
        return -1;
    }
    // Both ends are non-blocking: a full pipe can't stall a poster, and the loop can drain it
    // until it is empty.
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(m_listen);
        m_listen = -1;
        return -1;
    }
    m_port = bound;
    m_stop = false;
    m_thread = std::thread([this] { Loop(); });
    if (m_heldPort >= 0) {
        // Closed only after the new listener is bound, so the port is never free in between.
        close(m_heldPort);  // the listener has the port now
        m_heldPort = -1;
    }
    return bound;
}

void CSimServer::StopHoldingPort() {
    const int port = m_port.load();
    if (port > 0 && m_heldPort < 0) {
        // Bound beside the listener before that closes.
        m_heldPort = simlisten::BindLoopback(port, simlisten::PortUse::kHold);
    }
    Stop();
}

// Joins the loop thread, so it must not be called on that thread. A second call does nothing.
void CSimServer::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    m_stop = true;
    // Ends a poll in progress, so the loop sees m_stop without waiting for its time-out.
    char c = 1;
    (void)!write(m_wake[1], &c, 1);
    m_thread.join();
    // With the loop gone, this thread may touch the connections and delayed answers itself.
    CloseAll();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
    m_listen = m_wake[0] = m_wake[1] = -1;
    m_port = -1;
    std::lock_guard<std::mutex> lock(m_postLock);
    m_posted.clear();
}

void CSimServer::Post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(m_postLock);
        m_posted.push_back(std::move(fn));
    }
    // Written after the function is queued: the loop drains the pipe first and runs the queue on
    // its next pass, so the function isn't left waiting.
    if (m_wake[1] >= 0) {
        char c = 1;
        (void)!write(m_wake[1], &c, 1);
    }
}

void CSimServer::Call(const std::function<void()>& fn) {
    // On the loop thread a wait would block the very thread that has to run fn; without a loop
    // nobody else would run it.
    if (!m_thread.joinable() || std::this_thread::get_id() == m_thread.get_id()) {
        fn();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    Post([fn, done] {
        fn();
        done->set_value();
    });
    ran.wait();
}

void CSimServer::RunPosted() {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard<std::mutex> lock(m_postLock);
        // Taken out in one swap, so the functions run without the lock and may post again. What
        // they post runs on the next pass.
        posted.swap(m_posted);
    }
    for (auto& fn : posted) {
        fn();
    }
}

void CSimServer::DropConnections() {
    Call([this] {
        // Connections returns a copy of the ids, so closing entries doesn't disturb the loop.
        for (int id : Connections()) {
            CloseConnection(id);
        }
    });
}

int CSimServer::SendRaw(const std::string& bytes) {
    int reached = 0;
    Call([&] {
        const auto piece = Own(bytes);
        for (int id : Connections()) {
            // The same bytes are shared by all connections, and they pass by the delay and close
            // rules. The result counts the connections they were queued for, not deliveries.
            Queue(id, {piece});
            ++reached;
        }
    });
    return reached;
}

void CSimServer::RefuseConnections(int count) {
    m_refuse = count;
}

void CSimServer::DelayAnswers(int32_t operation, int delayMs, int count, int after) {
    std::lock_guard<std::mutex> lock(m_delayLock);
    // Replaces an earlier rule for the operation. With after 1 and count 2, the first answer goes
    // out, the second and third are delayed, and the rule is then gone. A count of 0 keeps the
    // rule until it is released.
    m_rules[operation] = DelayRule{delayMs, count, after};
}

void CSimServer::ReleaseAnswers(int32_t operation) {
    {
        // The rule goes first, so that no new answer is held once the old ones are out.
        std::lock_guard<std::mutex> lock(m_delayLock);
        if (operation == kEveryOperation) {
            m_rules.clear();
        } else {
            m_rules.erase(operation);
        }
    }
    Call([this, operation] { SendHeld(operation); });
}

int CSimServer::HeldAnswers() {
    int held = 0;
    Call([this, &held] {
        // Counts the answers held without a time; those that wait for a due time are left out.
        held = static_cast<int>(std::count_if(m_delayed.begin(), m_delayed.end(),
                                              [](const Delayed& d) { return d.dueMs < 0; }));
    });
    return held;
}

void CSimServer::ReleaseHeldAnswers() {
    Call([this] { SendHeld(kEveryOperation); });
}

void CSimServer::SendHeld(int32_t operation) {
    for (Delayed& d : m_delayed) {
        if (d.dueMs < 0 && (operation == kEveryOperation || d.operation == operation)) {
            // Time 0 is already past, so SendDue sends the answer now, in the order of the list.
            // Answers with a due time of their own keep it.
            d.dueMs = 0;
        }
    }
    SendDue(SimNowMs());
}

void CSimServer::CloseAfterAnswers(int32_t operation, int count) {
    std::lock_guard<std::mutex> lock(m_delayLock);
    m_closeAfter[operation] = count;
}

int CSimServer::ConnectionCount() const {
    std::lock_guard<std::mutex> lock(m_connLock);
    return static_cast<int>(m_conns.size());
}

bool CSimServer::WaitForAccepted(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_connLock);
    // Accept raises the number under this mutex, so a waiter can't miss it. Refused connections
    // count as well.
    return m_acceptedCond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return m_accepted.load() >= count; });
}

std::vector<int> CSimServer::Connections() const {
    std::vector<int> ids;
    std::lock_guard<std::mutex> lock(m_connLock);
    for (const auto& c : m_conns) {
        ids.push_back(c.first);
    }
    return ids;
}

// Turns a message into pieces to send. A small body is part of the packet; a large one is passed
// beside it, as text that is copied or as a piece that is shared.
bool CSimServer::EncodePacket(CYQMessage& msg, const char* largeText, Piece largeBody,
                              std::vector<Piece>* out) {
    if (msg.Encode() != 0) {
        return false;
    }
    const HTTPCommon& http = msg.Http();
    const int total = http.GetPacketLength();
    const int body = http.contentLength;
    if (body < HTTPCommon::kMaxBodyLength) {
        out->push_back(Own(std::string(http.GetPacket(), static_cast<size_t>(total))));
        return true;
    }
    // The length of a shared body must match the header exactly. Plain text has no length to
    // check, so it must hold at least contentLength bytes.
    if (total < body ||
        (largeBody ? largeBody->size() != static_cast<size_t>(body) : largeText == nullptr)) {
        return false;
    }
    // The packet length counts the large body too, so the head is the difference: a total 200
    // above the body length gives 200 bytes.
    out->push_back(Own(std::string(http.GetPacket(), static_cast<size_t>(total - body))));
    out->push_back(largeBody ? std::move(largeBody)
                             : Own(std::string(largeText, static_cast<size_t>(body))));
    return true;
}

bool CSimServer::SendAnswer(int connection, CYQMessage& answer, const char* largeBody) {
    return SendEncoded(connection, answer, largeBody, nullptr);
}

bool CSimServer::SendAnswer(int connection, CYQMessage& answer,
                            std::shared_ptr<const std::string> largeBody) {
    return SendEncoded(connection, answer, nullptr, std::move(largeBody));
}

bool CSimServer::SendEncoded(int connection, CYQMessage& answer, const char* largeText,
                             Piece largeBody) {
    std::vector<Piece> pieces;
    if (!EncodePacket(answer, largeText, std::move(largeBody), &pieces)) {
        std::fprintf(stderr, "%s: answer of operation %d not encodable\n", m_name.c_str(),
                     answer.operation);
        return false;
    }
    return QueueAnswer(connection, answer.operation, std::move(pieces));
}

// Changes the message's own HTTP part: the body is dropped and its length set to 0 before the head
// is written.
bool CSimServer::SendHeadOnly(int connection, CYQMessage& answer) {
    HTTPCommon& http = answer.Http();
    http.ClearBody();
    http.contentLength = 0;
    http.contentTypeCode = kContentTypeNone;
    if (http.Serialize() == nullptr) {
        return false;
    }
    std::vector<Piece> pieces;
    pieces.push_back(
        Own(std::string(http.GetPacket(), static_cast<size_t>(http.GetPacketLength()))));
    return QueueAnswer(connection, answer.operation, std::move(pieces));
}

bool CSimServer::SendXmlAnswer(int connection, CYQMessage& answer) {
    CYQFieldList lists[2];
    std::string doc;
    // The document is written first because its size decides the way it is sent. Only an answer
    // with exactly one field list is taken.
    if (answer.GetFieldLists(lists) != 1 || CYQWriteXml(answer, lists[0], doc) != 0) {
        return false;
    }
    if (doc.size() < static_cast<size_t>(kCYQLargeBody)) {
        return SendAnswer(connection, answer);
    }
    HTTPCommon& http = answer.Http();
    http.contentTypeCode = kContentTypeTextXml;
    http.contentLength = static_cast<int>(doc.size());
    if (http.Serialize() == nullptr || http.GetPacketLength() < http.contentLength) {
        return false;
    }
    std::vector<Piece> pieces;
    // The head is cut by the document's size, so it must be copied before the document is moved
    // into its own piece.
    pieces.push_back(Own(
        std::string(http.GetPacket(), static_cast<size_t>(http.GetPacketLength()) - doc.size())));
    pieces.push_back(Own(std::move(doc)));
    return QueueAnswer(connection, answer.operation, std::move(pieces));
}

bool CSimServer::QueueAnswer(int connection, int32_t operation, std::vector<Piece> pieces) {
    int delayMs = 0;
    bool close = false;
    {
        std::lock_guard<std::mutex> lock(m_delayLock);
        // A rule for the operation itself wins over the one for every operation.
        auto rule = m_rules.find(operation);
        if (rule == m_rules.end()) {
            rule = m_rules.find(kEveryOperation);
        }
        if (rule != m_rules.end() && rule->second.passing > 0) {
            --rule->second.passing;
        } else if (rule != m_rules.end()) {
            delayMs = rule->second.delayMs;
            // Only a count above 0 runs down; the last delayed answer removes the rule.
            if (rule->second.remaining > 0 && --rule->second.remaining == 0) {
                m_rules.erase(rule);
            }
        }
        auto closing = m_closeAfter.find(operation);
        // A delayed answer doesn't count towards the close, neither here nor when it is sent
        // later.
        if (delayMs == 0 && closing != m_closeAfter.end() && --closing->second == 0) {
            m_closeAfter.erase(closing);
            close = true;
        }
    }
    if (delayMs != 0) {
        // -1 marks an answer that waits for a release and has no time of its own.
        int64_t due = delayMs == kHoldForever ? -1 : SimNowMs() + delayMs;
        m_delayed.push_back(Delayed{due, operation, connection, std::move(pieces)});
        return true;
    }
    Queue(connection, std::move(pieces));
    if (close) {
        CloseConnection(connection);
    }
    return true;
}

bool CSimServer::SendPush(int connection, CYQMessage& push) {
    std::vector<Piece> pieces;
    // Without a large body to pass, a push whose body reaches the limit is not sent. Pushes also
    // skip the delay and close rules.
    if (!EncodePacket(push, nullptr, nullptr, &pieces)) {
        return false;
    }
    Queue(connection, std::move(pieces));
    return true;
}

void CSimServer::SendDue(int64_t now) {
    for (size_t i = 0; i < m_delayed.size();) {
        Delayed& d = m_delayed[i];
        if (d.dueMs >= 0 && d.dueMs <= now) {
            // Taken out before Queue, which may close the connection and run OnClosed; a handler
            // that delays another answer there could move the list under d.
            Delayed ready = std::move(d);
            m_delayed.erase(m_delayed.begin() + static_cast<long>(i));
            Queue(ready.connection, std::move(ready.pieces));
        } else {
            ++i;
        }
    }
}

int CSimServer::PollTimeoutMs(int64_t now) const {
    int64_t timeout = 100;
    for (const Delayed& d : m_delayed) {
        if (d.dueMs >= 0) {
            // An answer due in 30 ms gives 30, one due in 500 ms leaves 100, and an overdue one
            // gives 0. Held answers don't shorten the wait.
            timeout = std::min<int64_t>(timeout, std::max<int64_t>(0, d.dueMs - now));
        }
    }
    return static_cast<int>(timeout);
}

void CSimServer::Queue(int connection, std::vector<Piece> pieces) {
    {
        std::lock_guard<std::mutex> lock(m_connLock);
        auto it = m_conns.find(connection);
        // An answer for a connection that has closed meanwhile is dropped silently.
        if (it == m_conns.end()) {
            return;
        }
        for (Piece& piece : pieces) {
            // An empty piece left alone in the queue would make sendmsg return 0 and would never
            // be removed.
            if (piece && !piece->empty()) {
                it->second.out.push_back(std::move(piece));
            }
        }
    }
    WriteTo(connection);
}

// Sends what the connection holds, several pieces a call, until all went or the socket is full.
// A piece is sent from where it is held, and only its unsent rest is sent again.
void CSimServer::WriteTo(int connection) {
    int fd;
    std::deque<Piece>* out;
    size_t* sent;
    {
        std::lock_guard<std::mutex> lock(m_connLock);
        auto it = m_conns.find(connection);
        if (it == m_conns.end()) {
            return;
        }
        fd = it->second.fd;
        out = &it->second.out;  // entries are touched by this thread only
        sent = &it->second.outSent;
    }
    while (!out->empty()) {
        iovec parts[kPiecesPerSend];
        msghdr message{};
        // Only the first piece can be partly sent, so the skip falls back to 0 after it.
        size_t skip = *sent;
        for (const Piece& piece : *out) {
            if (message.msg_iovlen == kPiecesPerSend) {
                break;
            }
            parts[message.msg_iovlen].iov_base = const_cast<char*>(piece->data()) + skip;
            parts[message.msg_iovlen].iov_len = piece->size() - skip;
            ++message.msg_iovlen;
            skip = 0;
        }
        message.msg_iov = parts;
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the process.
        ssize_t n = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n > 0) {
            size_t left = static_cast<size_t>(n);
            // Example: pieces of 100 and 50 bytes with 30 sent, and n is 90. The first takes 70
            // and is removed, and the other 20 become the sent part of the second.
            while (left > 0) {
                const size_t rest = out->front()->size() - *sent;
                if (left < rest) {
                    *sent += left;
                    break;
                }
                left -= rest;
                out->pop_front();
                *sent = 0;
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A full socket keeps the rest queued, and the loop then polls for POLLOUT. After a
            // close, out and sent point to a removed entry, so nothing may use them.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                CloseConnection(connection);
            }
            return;
        }
    }
}

void CSimServer::Accept() {
    for (;;) {
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard<std::mutex> lock(m_connLock);
            ++m_accepted;
        }
        m_acceptedCond.notify_all();
        // A refused connection is accepted and closed at once, so the client sees it open and then
        // end.
        if (m_refuse.load() > 0) {
            --m_refuse;
            close(fd);
            continue;
        }
        std::lock_guard<std::mutex> lock(m_connLock);
        // A fresh number for each connection, so a late answer can't reach a newer one that got
        // the same descriptor.
        int id = ++m_nextConn;
        Connection& c = m_conns[id];
        c.fd = fd;
        c.parser = std::make_unique<CCmdStreamParser>(static_cast<ICmdListener*>(this), 0, id);
    }
}

void CSimServer::ReadFrom(int connection) {
    char buffer[65536];
    for (;;) {
        int fd;
        CCmdStreamParser* parser;
        {
            // Looked up again for each read, because the parser's callback may have closed the
            // connection and removed the entry.
            std::lock_guard<std::mutex> lock(m_connLock);
            auto it = m_conns.find(connection);
            if (it == m_conns.end()) {
                return;
            }
            fd = it->second.fd;
            parser = it->second.parser.get();
        }
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            parser->OnData(buffer, static_cast<int>(n));  // may close the connection
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Reached when the peer has ended the connection (recv gave 0) or on a real error.
        CloseConnection(connection);
        return;
    }
}

void CSimServer::CloseConnection(int connection) {
    Connection gone;
    {
        std::lock_guard<std::mutex> lock(m_connLock);
        auto it = m_conns.find(connection);
        // A second close of the same id ends here, so OnClosed runs once per connection.
        if (it == m_conns.end()) {
            return;
        }
        gone = std::move(it->second);
        m_conns.erase(it);
    }
    // A handler may close its own connection from inside the parser's callback: the parser is
    // deleted on the loop's next pass, after that callback has returned.
    close(gone.fd);
    if (gone.parser) {
        CCmdStreamParser* parser = gone.parser.release();
        Post([parser] { delete parser; });
    }
    // Called without the connection lock, so a handler may use methods that take it.
    OnClosed(connection);
}

void CSimServer::CloseAll() {
    for (int id : Connections()) {
        CloseConnection(id);
    }
    // The loop no longer runs, so the parsers that CloseConnection posted for deletion are deleted
    // here.
    RunPosted();
    m_delayed.clear();
}

int CSimServer::OnCmd(int, int socket, CYQMessage* msg) {
    int length = 0;
    const char* body = msg->Http().GetBody(&length);
    Deliver(socket, msg, body, length);
    return 0;
}

int CSimServer::OnLargeCmd(int, int socket, CYQMessage* msg, const char* body) {
    // A large body lies outside the packet, so its length comes from the header.
    Deliver(socket, msg, body, msg->Http().contentLength);
    return 0;
}

void CSimServer::Deliver(int connection, CYQMessage* msg, const char* body, int length) {
    // Logged before the handler runs, so once a client has the answer, its request is already in
    // the log.
    m_log.Add(connection, msg, body, length);
    if (msg->GetKind() == 1) {
        OnRequest(connection, static_cast<CYQMessageRequest&>(*msg), body, length);
    } else {
        OnAnswer(connection, static_cast<CYQMessageResponse&>(*msg));
    }
}

void CSimServer::Loop() {
    std::vector<pollfd> fds;
    std::vector<int> ids;
    while (!m_stop.load()) {
        RunPosted();
        const int64_t now = SimNowMs();
        SendDue(now);
        // The first two places are the pipe and the listener; ids gets two fillers so that both
        // lists share their indexes.
        fds.assign({pollfd{m_wake[0], POLLIN, 0}, pollfd{m_listen, POLLIN, 0}});
        ids.assign({0, 0});
        {
            std::lock_guard<std::mutex> lock(m_connLock);
            for (const auto& c : m_conns) {
                // POLLOUT is asked for only with output waiting, since a writable socket would
                // otherwise end every poll at once.
                short events = POLLIN | (c.second.out.empty() ? 0 : POLLOUT);
                fds.push_back(pollfd{c.second.fd, events, 0});
                ids.push_back(c.first);
            }
        }
        // On a time-out or an interrupted poll the next pass still runs posted functions and due
        // answers.
        if (poll(fds.data(), fds.size(), PollTimeoutMs(now)) <= 0) {
            continue;
        }
        if (fds[0].revents) {
            char drain[64];
            while (read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            Accept();
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents & POLLOUT) {
                // Works by id, not descriptor: a connection closed earlier in this pass is simply
                // not found.
                WriteTo(ids[i]);
            }
            // Hang-ups and errors go through a read too, so that data still waiting is parsed
            // before the close.
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                ReadFrom(ids[i]);
            }
        }
    }
}
