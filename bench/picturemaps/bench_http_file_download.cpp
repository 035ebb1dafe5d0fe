// Download throughput of a 20 MB picture through the picture maps' HTTP file client from the
// simulated picture server, beside a plain loopback TCP copy of the same bytes in the same run
// (the floor: one connection, one reader with a 64 KB buffer, no parsing).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "embed/picturemaps/HTTPFileProcessor.h"
#include "tools/platform-sim/pictures/SimPictureServer.h"

namespace {

constexpr size_t kFileBytes = 20 * 1024 * 1024;

const std::string& FileBytes() {
    static const std::string bytes = [] {
        std::string b(kFileBytes, '\0');
        for (size_t i = 0; i < b.size(); ++i) {
            b[i] = static_cast<char>(i * 131 + (i >> 12));
        }
        return b;
    }();
    return bytes;
}

// Counts the body bytes and wakes the benchmark when the response has ended.
class CountingFileListener : public IHTTPFileListener {
public:
    int onData(int, int, const char*, int length, int) override {
        m_bytes += static_cast<size_t>(length);
        return 0;
    }
    int onFinished(int, int) override { return End(true); }
    int onFailed(int, int, int) override { return End(false); }
    // Waits for the end of the response; true when it ended well with every byte.
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_ended; });
        return m_ok && m_bytes == kFileBytes;
    }

private:
    int End(bool ok) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_ended) {
            m_ended = true;
            m_ok = ok;
        }
        m_changed.notify_all();
        return 0;
    }

    size_t m_bytes = 0;  // worker thread only until the end
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
    bool m_ok = false;
};

void BM_HttpFileProcessor(benchmark::State& state) {
    CSimPictureServer server;
    if (!server.Start()) {
        state.SkipWithError("the picture server did not start");
        return;
    }
    server.AddPicture("/maps/big.png", FileBytes());
    const std::string url = server.Url("/maps/big.png");
    for (auto _ : state) {
        CountingFileListener listener;
        HTTPFileProcessor processor(1, &listener, 1);
        if (processor.Download(url.c_str()) < 0 || !listener.Wait()) {
            state.SkipWithError("the download failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_HttpFileProcessor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes over a loopback connection, read into a 64 KB buffer as the TCP client does.
void BM_LoopbackCopy(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        state.SkipWithError("no loopback listener");
        return;
    }
    std::string buffer(65536, '\0');
    for (auto _ : state) {
        std::thread sender([&] {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            const std::string& bytes = FileBytes();
            for (size_t at = 0; fd >= 0 && at < bytes.size();) {
                const ssize_t sent = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (sent <= 0) {
                    break;
                }
                at += static_cast<size_t>(sent);
            }
            ::close(fd);
        });
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        size_t received = 0;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            for (ssize_t got; (got = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;) {
                received += static_cast<size_t>(got);
            }
        }
        ::close(fd);
        sender.join();
        if (received != kFileBytes) {
            state.SkipWithError("the copy lost bytes");
            break;
        }
    }
    ::close(listener);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_LoopbackCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
