// Interleaved-frame throughput from the simulated media server through CRTSPClient to a
// listener, beside the raw loopback TCP rate of the same bytes measured in the same run.
//   BM_RawLoopbackTcp:       one thread sends the recording's bytes, the other receives them.
//   BM_RtspInterleaved/<n>:  the server sends the recording as n-byte frames; the client cuts
//                            them and hands each to its listener.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "sdk/protocol/rtsp/RTSPClient.h"
#include "sdk/protocol/rtsp/RTSPDialect.h"
#include "tools/platform-sim/media/SimMediaServer.h"

namespace {

// A 10-second 640x480 recording at 8 Mbit/s (about 10 MB), made once per run.
struct Recording {
    Recording() {
        char pattern[] = "/tmp/bench-rtsp-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? made : "/tmp";
        path = folder + "/recording.mpg";
        SimMediaClipOptions clip;
        clip.seconds = 10;
        clip.width = 640;
        clip.height = 480;
        clip.kbps = 8000;
        // If the clip cannot be made, bytes stays empty, and both benchmarks take that as the sign
        // to skip.
        if (SimMakeMediaClip(path, clip)) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    ~Recording() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder, path, bytes;
};

const Recording& TheRecording() {
    // Made on the first call and shared by the benchmarks, so both move the same bytes and their
    // rates can be compared.
    static const Recording recording;
    return recording;
}

// Opens a listening socket on a port chosen by the system, since the port in address is left at 0.
// getsockname reads the chosen port back, and it is returned in host byte order. The caller closes
// the socket.
int ListenLoopback(uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(fd, 1);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

void BM_RawLoopbackTcp(benchmark::State& state) {
    const std::string& bytes = TheRecording().bytes;
    if (bytes.empty()) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    // Reused across iterations and never read back: the received bytes are counted and then
    // overwritten.
    char buffer[65536];
    for (auto _ : state) {
        uint16_t port = 0;
        const int listener = ListenLoopback(&port);
        // The sender accepts and writes on its own thread while this one receives. With a single
        // thread, send would block once the socket buffers were full.
        std::thread sender([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            for (size_t at = 0; at < bytes.size();) {
                // Offers everything that remains, and the loop advances by what the kernel
                // accepted. MSG_NOSIGNAL turns a closed peer into an error return instead of a
                // SIGPIPE that would end the process.
                const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                at += static_cast<size_t>(n);
            }
            ::close(fd);
        });
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        size_t received = 0;
        // Ends when the sender closes its socket and recv returns 0, or on an error.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;) {
            received += static_cast<size_t>(n);
        }
        // Joined before the listener is closed, because the sender accepts on it.
        sender.join();
        ::close(fd);
        ::close(listener);
        // Catches a sender that stopped early, which would otherwise count as a full transfer in
        // the rate.
        if (received != bytes.size()) {
            state.SkipWithError("short transfer");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Counts what the client hands over and notes the end mark and the answers.
class CountingListener : public IRTSPListener {
public:
    int onResponse(int, int, CRTSPPdu* pdu) override {
        ++answers;
        // The session is copied into the listener because the PLAY request has to quote the one
        // given in the answer to SETUP.
        CopyString(sizeof(session), pdu->GetMessage()->session, session);
        return 0;
    }
    int onRTPData(int, int, const char*, int length, int) override {
        received += static_cast<size_t>(length);
        // A call with length 0 is the end mark. Once set, ended stays true whatever follows, and
        // the mark adds nothing to received.
        ended = ended || length == 0;
        return 0;
    }
    int answers = 0;
    char session[64] = "";
    size_t received = 0;
    bool ended = false;
};

int SendRequest(CRTSPClient& client, int method, int cseq, const std::string& url,
                const char* session) {
    CRTSPRequestPdu* pdu = new CRTSPRequestPdu();
    // Takes a reference for this function, held until the Release after SendPdu. The object is
    // given up by Release and must not be deleted directly.
    pdu->AddRef();
    HTTPRequest& r = *pdu->GetRequest();
    r.methodCode = method;
    RTSPTokenUrl tokenUrl;
    tokenUrl.base = url.c_str();
    tokenUrl.Format(r.url, sizeof(r.url));
    std::snprintf(r.cseq, sizeof(r.cseq), "%d", cseq);
    CopyString(sizeof(r.session), session, r.session);
    RTSPTransport::ForClientPort(0).Format(r.transport, sizeof(r.transport));
    const int result = client.SendPdu(0, pdu);
    pdu->Release();
    return result;
}

void BM_RtspInterleaved(benchmark::State& state) {
    const Recording& recording = TheRecording();
    if (recording.bytes.empty()) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    CSimMediaServer::Options options;
    options.frameBytes = static_cast<size_t>(state.range(0));
    // One server serves the whole run and is started before the loop, so its start is not timed.
    // Connecting, SETUP and PLAY are repeated in each iteration and do count.
    CSimMediaServer server(options);
    SimMediaStream stream;
    stream.kind = SimMediaStream::kRecording;
    stream.path = "/record/bench";
    stream.clipPath = recording.path;
    if (!server.Start() || !server.AddStream(stream)) {
        state.SkipWithError("server did not start");
        return;
    }
    const std::string url = server.Url(stream.path);
    size_t frames = 0;
    for (auto _ : state) {
        // New per iteration, so answers, received and ended start from zero. It is declared before
        // the client, which holds a pointer to it, and is therefore destroyed after it.
        CountingListener listener;
        CRTSPClient client(&listener);
        client.SetTimeout(1, 0);
        client.Connect("127.0.0.1", server.Port());
        // The first timeout applies while connecting. This other one takes its place for the
        // polling below.
        client.SetTimeout(0, 1000);
        SendRequest(client, kMethodSetup, 1, url, "");
        // Waits for the first answer, because PLAY needs its session. A negative Poll also ends
        // the wait, and the size check below then reports the failure.
        while (listener.answers < 1 && client.Poll() >= 0) {
        }
        SendRequest(client, kMethodPlay, 2, url, listener.session);
        // Polling delivers the frames to the listener on this thread, until the end mark arrives
        // or the connection fails.
        while (!listener.ended && client.Poll() >= 0) {
        }
        if (listener.received != recording.bytes.size()) {
            state.SkipWithError("short transfer");
            break;
        }
        // Worked out from the size, not counted. 10,000,000 bytes in frames of 1400 give 7142 full
        // frames, plus 1 for the remaining 1200 bytes. An exact division also gets the extra 1.
        frames += listener.received / options.frameBytes + 1;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recording.bytes.size()));
    // kIsRate divides the total by the elapsed time, so the counter shows frames per second.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Wall time, because the sending is done on another thread and the receiver spends part of the run
// waiting.
BENCHMARK(BM_RawLoopbackTcp)->Unit(benchmark::kMillisecond)->UseRealTime();
// The sizes run from small frames, where the cost per frame weighs most, up to 65535, the largest
// length the 16-bit field of an interleaved RTSP frame can hold.
BENCHMARK(BM_RtspInterleaved)
    ->Arg(1400)
    ->Arg(16384)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
