#pragma once
// The simulated picture server: the HTTP server that a picture map's background pictures come
// from, for the embeddable library's picture download in tests and benchmarks, and that serves
// the simulated platform's generated map tiles.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One request as received.
struct SimPictureRequest {
    int connection = 0;  // 1, 2, ... in accept order
    std::string method;  // the request line's first word
    std::string url;     // as sent (absolute: "http://127.0.0.1:<port>/maps/a.png")
    std::string path;    // the URL without scheme, host and port, its escapes decoded
    std::string cseq;    // empty without one
    std::string host;    // the Host header; empty without one
    std::string raw;     // the request's bytes
};

// Answers "GET <absolute URL> HTTP/1.1" on a loopback port with the picture that a test placed
// under the URL's path: "HTTP/1.1 200 OK", "Content-Length" and the request's "CSeq", then the
// bytes. An unknown path gets "HTTP/1.1 404 Not Found" with a short text body; another method
// gets 405. Several requests on one connection are answered in order. A test can make it answer
// 404 to everything, stay silent, close a connection in the middle of a body, or send bodies
// in pieces.
//
// Threads: one accept thread and one thread per connection. Every public function may be called
// from any thread. After Stop returns, every connection is closed and no thread runs.
class CSimPictureServer {
public:
    enum class Answer {
        Serve,         // 200 with the picture (404 for an unknown path)
        NotFound,      // 404 with a short text body, whatever the path
        Silent,        // the request is recorded and never answered
        CloseMidBody,  // the head and the first half of the body, then the connection closes
        // A picture's 200 answers whose length the client cannot take from the head: no
        // Content-Length and the body up to the close; the body chunked; "Content-Length: 0".
        ToTheClose,
        InChunks,
        EmptyBody,
    };

    CSimPictureServer() = default;
    ~CSimPictureServer();
    CSimPictureServer(const CSimPictureServer&) = delete;
    CSimPictureServer& operator=(const CSimPictureServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port). False when it cannot listen.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;

    // ---- script ----
    // Serves bytes under path ("/maps/a.png"); a picture of the same path is replaced.
    void AddPicture(const std::string& path, std::string bytes);
    // Serves a body of totalBytes under path: the bytes of start, then zero bytes made as they
    // are sent, so that a test can answer with a body far larger than it wants to hold.
    void AddLongPicture(const std::string& path, std::string start, size_t totalBytes);
    // Body bytes sent so far, over every connection (WaitUntil wakes at each piece).
    size_t BodyBytesSent() const;
    // Makes the picture of a path that has none placed (empty bytes: 404). It is called on the
    // connections' threads, several at once, and must not call back into this server.
    using PictureMaker = std::function<std::string(const std::string& path)>;
    void SetPictureMaker(PictureMaker maker);
    // How later requests are answered (Serve at the start).
    void SetAnswer(Answer answer);
    // Every later body goes out in pieces of pieceBytes, each its own write, pauseMs apart
    // (0 bytes: the whole body in one write).
    void SendInPieces(size_t pieceBytes, int pauseMs = 1);
    // Closes every open connection now.
    void DropConnections();

    // ---- records ----
    std::vector<SimPictureRequest> Requests() const;
    int Accepted() const;     // ever accepted
    int Connections() const;  // open now
    // The most connections that were at one time accepted and neither answered (up to the
    // answer's last write) nor closed: what a client that takes one answer a connection holds
    // at once (counting open ones could see a connection whose answer has come, not yet seen
    // closed here, beside the client's next one).
    int MostConnectionsInUse() const;
    // Waits until condition holds, checking after every recorded event; false after timeoutMs.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) const;

private:
    struct Connection {
        int id = 0;
        int fd = -1;
        std::thread thread;
        std::atomic<bool> finished{false};
        bool inUse = true;  // accepted and neither answered in full nor closed (m_mutex)
    };
    struct Reply {
        std::string head;
        std::shared_ptr<const std::string> body;
        size_t bodyBytes = 0;  // of body to send
        bool close = false;    // close the connection after it
    };

    void AcceptLoop();
    void Serve(Connection& c);
    // Answers one request; false when the connection is to close.
    bool AnswerRequest(Connection& c, const char* raw, int length);
    Reply MakeReply(const SimPictureRequest& request);
    bool SendAll(int fd, const char* data, size_t length);
    // Sends length bytes of body; the connection's use ends before its last write.
    bool SendBody(Connection& c, const std::string& body, size_t length);
    void Record(SimPictureRequest request);
    void ReapFinished();
    // The connection has been answered in full or has closed.
    void EndUse(Connection& c);
    void Changed();

    int m_listenFd = -1;
    int m_wakeFd = -1;
    uint16_t m_port = 0;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_mutex;  // everything below
    mutable std::condition_variable m_changed;
    std::map<std::string, std::shared_ptr<const std::string>> m_pictures;
    std::map<std::string, size_t> m_longBodies;  // total body bytes of a picture's path
    size_t m_bodyBytesSent = 0;
    std::shared_ptr<const PictureMaker> m_maker;
    std::vector<std::unique_ptr<Connection>> m_connections;
    Answer m_answer = Answer::Serve;
    size_t m_pieceBytes = 0;
    int m_pauseMs = 0;
    int m_accepted = 0;
    int m_open = 0;
    int m_inUse = 0;
    int m_mostInUse = 0;
    std::vector<SimPictureRequest> m_requests;
};
