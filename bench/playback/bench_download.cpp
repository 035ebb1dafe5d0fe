// Download throughput end to end: the real SDK logged in to the simulated CMS downloads a
// recording by file from the simulated media server to disk (RTSP, playback session, file),
// beside the floor of the same run: the same bytes copied over a plain loopback TCP connection
// to a file, then synced to the disk as the download's finished file is (the floor without the
// sync is printed too, to show what the sync costs). All report bytes per second.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sdk/include/Sendral.h"
#include "tools/platform-sim/cms/SimCms.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"
#include "tools/platform-sim/dms/SimDms.h"
#include "tools/platform-sim/media/SimMediaServer.h"

namespace {

// Measures how fast a recording reaches the disk through the SDK, and how fast the same bytes get
// there over a bare socket. Both benchmarks share one lazily built Platform, which makes the clip,
// starts the media server, DMS and CMS, and logs the SDK in. The SDK benchmark starts a download
// and blocks in Done until the callback reports 100 or an error. The floor sends the clip from
// memory through a loopback connection to a file. Setup order matters, because the CMS
// configuration carries the DMS port, the media URL and the clip's size.
constexpr int64_t kBegin = 1700000000;
constexpr int kClipSeconds = 20;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits for a download's last progress call (100 or an error).
struct Done {
    std::mutex lock;
    std::condition_variable changed;
    // Marks that no final result has come yet. Wait returns it unchanged after 60 seconds without
    // one, and the benchmark treats that like any value other than 100.
    int value = -1000;
    static void Callback(int, int value, void* user) {
        auto* self = static_cast<Done*>(user);
        // Progress from 0 to 99 is dropped, so the waiter wakes for the final result and not for
        // each step.
        if (value == 100 || value < 0) {
            // The value changes under the lock, so Wait cannot check it, miss the notification and
            // then sleep until the timeout.
            std::lock_guard<std::mutex> guard(self->lock);
            self->value = value;
            self->changed.notify_all();
        }
    }
    int Wait() {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::seconds(60), [this] { return value != -1000; });
        return value;
    }
};

// The simulated platform with one recording, and the SDK logged in to it.
struct Platform {
    Platform() {
        char pattern[] = "/tmp/bench-download-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? made : "/tmp";
        SimMediaClipOptions options;
        options.seconds = kClipSeconds;
        options.kbps = 8000;
        const std::string clip = folder + "/record.mpg";
        // Without a clip, ok stays false and bytes stays empty. The benchmarks test these two and
        // skip with an error.
        if (!SimMakeMediaClip(clip, options)) {
            return;
        }
        bytes = ReadAll(clip);
        SimMediaStream stream;
        stream.kind = SimMediaStream::kRecording;
        stream.path = "/rec/1";
        stream.clipPath = clip;
        // Begin time and length must agree with the CMS entry below and with the file described in
        // the download request.
        stream.recordBegin = kBegin;
        media.AddStream(stream);
        media.Start();
        dms.Start();
        SimCmsConfig config;
        config.users.push_back(SimCmsUser{"op", "secret", 1001, {1}});
        SimOrgShape shape;
        shape.departments = 1;
        shape.recordersPerDepartment = 1;
        shape.decoders = 0;
        shape.idPrefix = "a";
        config.organisations[1] = BuildSampleOrganization(shape);
        // Read after dms.Start(), so that the configuration carries the port of the running
        // server.
        config.dms.port = static_cast<uint16_t>(dms.Port());
        // The size is rounded up to whole KB: 1025 bytes give (1025 + 1023) / 1024 = 2. The
        // download request computes its size the same way.
        config.recordings.push_back({"a1-1$0", 3, static_cast<uint32_t>(kBegin),
                                     static_cast<uint32_t>(kBegin + kClipSeconds), "record.mpg",
                                     static_cast<uint32_t>((bytes.size() + 1023) / 1024),
                                     media.Url("/rec/1")});
        cms = std::make_unique<CSimCms>(config);
        cms->Start();
        // Login is tried only when initialisation returned 0, and ok becomes true only when both
        // did.
        ok = P_Client_Init(nullptr, nullptr) == 0 &&
             P_Client_LoginServer("127.0.0.1", cms->Port(), "op", "secret", 0) == 0;
    }
    ~Platform() {
        // The SDK is shut down first, while the servers it is logged in to still run.
        P_Client_ClearUp();
        // The CMS does not exist if the constructor returned early for lack of a clip.
        if (cms) {
            cms->Stop();
        }
        dms.Stop();
        media.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::string bytes;
    CSimMediaServer media;
    CSimDms dms;
    std::unique_ptr<CSimCms> cms;
    bool ok = false;
};

Platform& ThePlatform() {
    // Built on the first call and destroyed at program exit, so the setup cost is paid once,
    // outside the timed loops.
    static Platform platform;
    return platform;
}

P_Client_TIME Local(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local;
    localtime_r(&t, &local);
    // struct tm counts years from 1900 and months from 0, so tm_year 123 becomes 2023 and tm_mon
    // 10 becomes 11.
    return P_Client_TIME{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

void BM_DownloadThroughSdk(benchmark::State& state) {
    Platform& p = ThePlatform();
    if (!p.ok) {
        state.SkipWithError("the simulated platform did not start");
        return;
    }
    P_Client_RecordFileInfo file{};
    // Source, name, times and size repeat the recording entry that Platform gave to the CMS.
    file.source = 3;
    file.start = Local(kBegin);
    file.end = Local(kBegin + kClipSeconds);
    std::snprintf(file.fileName, sizeof file.fileName, "record.mpg");
    file.sizeKb = static_cast<int>((p.bytes.size() + 1023) / 1024);
    const std::string path = p.folder + "/download.mpg";
    for (auto _ : state) {
        // A fresh object for each download, so the 100 of the previous one cannot end this wait
        // early.
        Done done;
        P_Client_DownloadFileParam request{};
        std::strcpy(request.channelId, "a1-1-1");
        request.callback = &Done::Callback;
        request.user = &done;
        P_Client_DownLoadByFile(&request, path.c_str(), &file);
        if (done.Wait() != 100) {
            state.SkipWithError("the download failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(p.bytes.size()));
    // Checked once after the loop, on the file the last download left. It compares sizes, not
    // contents.
    if (std::filesystem::file_size(path) != p.bytes.size()) {
        state.SkipWithError("the downloaded file has another size");
    }
}

// The floor: the same bytes sent over loopback TCP in 16 KB writes and written to a file, synced
// to the disk before it is closed when the argument is 1 (as the SDK syncs a finished download).
void BM_LoopbackCopy(benchmark::State& state) {
    const bool synced = state.range(0) == 1;
    Platform& p = ThePlatform();
    if (p.bytes.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    const std::string path = p.folder + "/copy.mpg";
    for (auto _ : state) {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at 0, so the system picks a free one. getsockname then writes it into
        // address, which connect uses below.
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        // Sending needs its own thread: the clip is far larger than the socket buffers, so send
        // would block with nobody receiving.
        std::thread sender([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            for (size_t at = 0; at < p.bytes.size();) {
                const ssize_t n =
                    ::send(fd, p.bytes.data() + at, std::min<size_t>(16384, p.bytes.size() - at),
                           MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                // send may take less than offered, so the position moves by what was really sent.
                // 40000 bytes taken in full go out as 16384, 16384 and 7232.
                at += static_cast<size_t>(n);
            }
            ::close(fd);
        });
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        FILE* out = std::fopen(path.c_str(), "wb");
        char buffer[16384];
        // recv returns 0 once the sender has closed its end, which marks the end of the clip.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            std::fwrite(buffer, 1, static_cast<size_t>(n), out);
        }
        // fflush must come first: fsync writes out what the kernel holds and knows nothing of
        // bytes still in the stdio buffer.
        if (synced && (std::fflush(out) != 0 || ::fsync(::fileno(out)) != 0)) {
            state.SkipWithError("the copy could not be synced");
        }
        std::fclose(out);
        ::close(fd);
        // The sender uses the listener and the variables captured by reference, so it must finish
        // before they go.
        sender.join();
        ::close(listener);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(p.bytes.size()));
}

}  // namespace

// Wall time is used because the calling thread mostly sleeps in Wait, and its CPU time would make
// the download look far too fast.
BENCHMARK(BM_DownloadThroughSdk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoopbackCopy)
    ->ArgName("synced")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
