// Live windows end to end below the processor: N live sessions, each with its own RTSP module
// connected to the simulated media server (a 720p live stream paced in real time, served from a
// child process so that none of its work is counted here) and one decoder drawing into a
// counting window. Reports, per N:
//   cpu_us_per_frame   CPU time of this process (the SDK's side only) per picture delivered
//   cpu_us_per_frame_receive  the part of it on the RTSP modules' threads: receiving the
//                      stream and handing it to the decoders (with this benchmark's own note of
//                      each block's arrival), work that the floor, reading a file, does not do
//   frames_per_s       pictures delivered per second over all windows (25 per window keeps up)
//   delay_ms_*         mean, p50, p99 and max of the time from a picture's first bytes arriving
//                      on the socket (the module's listener call) to its delivery at the
//                      window's sink, per window, over every picture delivered while measuring
//   delay_ms_*_steady  p99 and max of the same over the pictures whose first bytes arrived
//                      while measuring: without the stream's start
//   delay_ms_*_complete  p50, p99 and max over the same pictures of the time from the arrival
//                      of the next picture's first slice, the first moment a picture is known
//                      to be whole, to its delivery: the SDK's own share of the delay. A
//                      picture's bytes do not arrive at once: the server sends the packs due at
//                      one time together, and the muxer starts each picture in the last pack of
//                      the picture before, so most pictures reach the socket over one frame
//                      interval and large ones over two
//   first_picture_ms   the longest time over the windows from the PLAY answer to the first
//                      picture at the window's sink
// The stream's start: the server sends the clip's first half second at once (its packs are
// stamped that far ahead of the pictures), then one picture per frame interval. A picture is
// known to be complete only when the next one starts (nothing on the wire marks its end), so
// the last picture of that opening burst waits for the next picture, about half a second later;
// it is delivered about when the measurement starts and is counted in delay_ms_max.
// beside the floors of the same run: `ffmpeg -i clip -f null -` decoding the same clip, and the
// same command also converting every picture to BGRA (`-pix_fmt bgra`), the form a window's sink
// is given (bench/support/FfmpegFloor.h); each both reading the file as fast as it can, and
// reading it from a pipe filled at the pace the server sends it. The paced floor with BGRA is the
// fair one for a live window: a picture decoded as it arrives, after the decoder has waited for
// its bytes, costs more CPU than one of a batch (the caches have gone cold in between). Since
// either figure drifts from one minute to the next on a shared machine, BM_LiveBesidePacedFloor
// runs one window and the paced floor at the same time and reports their ratio.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CpuTime.h"
#include "bench/support/FfmpegFloor.h"
#include "platform/render/FrameRegistry.h"
#include "sdk/core/servers/RTSPClientCommMdl.h"
#include "sdk/media/decode/DecodePortPool.h"
#include "sdk/media/live/RealMonitorSession.h"
#include "tools/platform-sim/media/SimMediaClip.h"
#include "tools/platform-sim/media/SimMediaServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClipSeconds = 8;
constexpr int kMeasureMs = 4000;  // shorter than the clip: no picture time repeats
// The paced floor is measured from this far into the clip: past ffmpeg's start and the
// stream's opening burst.
constexpr int64_t kPacedSkipMs = 1500;

struct Clip {
    Clip() {
        char pattern[] = "/tmp/bench-live-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? made : "/tmp";
        path = folder + "/live720.mpg";
        SimMediaClipOptions clip;
        clip.seconds = kClipSeconds;
        clip.width = 1280;
        clip.height = 720;
        clip.kbps = 2000;
        ok = SimMakeMediaClip(path, clip);
    }
    ~Clip() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder, path;
    bool ok = false;
};

const Clip& TheClip() {
    static const Clip clip;
    return clip;
}

constexpr const char* kStreamPath = "/live/720";

// The simulated media server in a child process, forked before this process starts any thread.
// The child serves until the parent closes its end of the stop pipe (or ends).
class ServerProcess {
public:
    explicit ServerProcess(const std::string& clipPath) {
        int portPipe[2];
        if (pipe(portPipe) != 0 || pipe(m_stopPipe) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(portPipe[0]);
            close(m_stopPipe[1]);
            Serve(clipPath, portPipe[1], m_stopPipe[0]);
        }
        close(portPipe[1]);
        close(m_stopPipe[0]);
        if (m_pid < 0 || read(portPipe[0], &m_port, sizeof m_port) != sizeof m_port) {
            m_port = -1;
        }
        close(portPipe[0]);
    }
    ~ServerProcess() {
        close(m_stopPipe[1]);
        if (m_pid > 0) {
            waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_port; }
    std::string Url() const { return "rtsp://127.0.0.1:" + std::to_string(m_port) + kStreamPath; }

private:
    [[noreturn]] static void Serve(const std::string& clipPath, int portFd, int stopFd) {
        CSimMediaServer server;
        SimMediaStream stream;
        stream.path = kStreamPath;
        stream.clipPath = clipPath;
        int port = -1;
        if (server.AddStream(stream) && server.Start()) {
            port = server.Port();
        }
        (void)!write(portFd, &port, sizeof port);
        char byte;
        while (read(stopFd, &byte, 1) > 0) {
        }
        server.Stop();
        _exit(0);
    }

    pid_t m_pid = -1;
    int m_port = -1;
    int m_stopPipe[2] = {-1, -1};
};

ServerProcess* g_server = nullptr;

// The PTS (90 kHz) of five marker-coded bytes.
int64_t ReadPts(const uint8_t* p) {
    return (static_cast<int64_t>(p[0] & 0x0E) << 29) | (p[1] << 22) | ((p[2] >> 1) << 15) |
           (p[3] << 7) | (p[4] >> 1);
}

// The PTS in ms of a video PES header (MPEG-1 or MPEG-2 program stream) whose fields start at
// h, or -1 when it carries none.
int64_t PesPtsMs(const uint8_t* h) {
    int64_t pts = -1;
    if ((h[0] & 0xC0) == 0x80) {  // MPEG-2
        if (h[1] & 0x80) {
            pts = ReadPts(h + 3);
        }
    } else {  // MPEG-1: stuffing, an optional buffer size, then the time stamps
        int k = 0;
        while (k < 16 && h[k] == 0xFF) {
            ++k;
        }
        if ((h[k] & 0xC0) == 0x40) {
            k += 2;
        }
        if ((h[k] & 0xE0) == 0x20) {
            pts = ReadPts(h + k);
        }
    }
    return pts < 0 ? -1 : (pts * 1000 + 45000) / 90000;
}

// Bytes from a PES start code's last byte (0x01) through the last one PesPtsMs may read.
constexpr ptrdiff_t kLongestPesRead = 4 + 16 + 2 + 5;

// One pass over a block for the start codes this benchmark times: the picture times (ms) of the
// video PES headers with a PTS that start in it, and how many H.264 pictures have their first
// slice (a slice NAL whose first macroblock is 0) start in it, from where on the picture before
// each is known to be whole.
void ScanBlock(const char* data, int length, std::vector<int64_t>* pts, int* firstSlices) {
    const auto* b = reinterpret_cast<const uint8_t*>(data);
    const uint8_t* end = b + length;
    for (const uint8_t* p = b + 2; p + 2 < end;) {
        const auto* one = static_cast<const uint8_t*>(std::memchr(p, 1, end - 2 - p));
        if (one == nullptr) {
            break;
        }
        p = one + 1;
        if (one[-1] != 0 || one[-2] != 0) {
            continue;
        }
        const uint8_t code = one[1];
        const int type = code & 0x1F;
        // The longest header read: MPEG-1 with 16 stuffing bytes, a buffer size and a PTS.
        if ((code & 0xF0) == 0xE0 && end - one >= kLongestPesRead) {
            const int64_t ms = PesPtsMs(one + 4);
            if (ms >= 0) {
                pts->push_back(ms);
            }
        } else if ((code & 0x80) == 0 && (type == 1 || type == 5) && (one[2] & 0x80) != 0) {
            ++*firstSlices;
        }
    }
}

// Times when each picture's first bytes arrived, and the delays measured at delivery.
struct Timing {
    std::mutex lock;
    std::map<int64_t, Clock::time_point> arrived;
    std::vector<double> delaysMs;
    std::vector<double> steadyMs;  // pictures that arrived after `measuredFrom`
    // Of the same pictures: from the arrival of the next picture's first slice, the moment the
    // picture is known to be whole, to its delivery. Pictures and first slices are matched by
    // their order in the stream.
    std::vector<double> completeMs;
    std::map<int64_t, size_t> order;             // picture time -> its place in the stream
    std::vector<Clock::time_point> firstSlices;  // arrival of each picture's first slice
    Clock::time_point measuredFrom = Clock::time_point::max();
    void Arrived(const char* data, int length) {
        std::vector<int64_t> pts;
        int slices = 0;
        ScanBlock(data, length, &pts, &slices);
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> guard(lock);
        for (int64_t t : pts) {
            arrived.emplace(t, now);
            order.emplace(t, order.size());
        }
        firstSlices.insert(firstSlices.end(), slices, now);
    }
    void Delivered(int64_t ptsMs) {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> guard(lock);
        for (int64_t t : {ptsMs, ptsMs - 1, ptsMs + 1}) {
            auto it = arrived.find(t);
            if (it != arrived.end()) {
                delaysMs.push_back(
                    std::chrono::duration<double, std::milli>(now - it->second).count());
                if (it->second >= measuredFrom) {
                    steadyMs.push_back(delaysMs.back());
                    const size_t next = order.at(t) + 1;
                    if (next < firstSlices.size()) {
                        completeMs.push_back(
                            std::chrono::duration<double, std::milli>(now - firstSlices[next])
                                .count());
                    }
                }
                arrived.erase(it);
                return;
            }
        }
    }
};

// Sits between the RTSP module and the session: notes arrivals, passes everything on.
struct ArrivalTap : IRTSPCommListener {
    IRTSPCommListener* session = nullptr;
    Timing* timing = nullptr;
    int OnRTSPData(int kind, const char* data, int length, const void* packet) override {
        timing->Arrived(data, length);
        return session->OnRTSPData(kind, data, length, packet);
    }
};

struct CountingSink : sendral::render::IFrameSink {
    Timing* timing = nullptr;
    std::atomic<bool> measuring{false};
    std::atomic<long> frames{0};
    std::atomic<bool> shown{false};
    std::atomic<Clock::rep> firstAt{0};  // the first picture's delivery
    void OnFrame(const sendral::render::VideoFrame& frame) override {
        if (!shown.exchange(true)) {
            firstAt = Clock::now().time_since_epoch().count();
        }
        if (measuring) {
            ++frames;
            timing->Delivered(frame.timestampMs);
        }
    }
};

// Plays the processor's part for the sessions: SETUP, then PLAY, then counts them running.
class Starter : public CProcessorBase {
public:
    Starter() : CProcessorBase(nullptr, kRouter) { SetParent(this); }
    ~Starter() override { Stop(); }
    int Route(const LogicMsg& msg) override {
        if (msg.body.code == kCodeRtspSetup && msg.body.result == 0) {
            LogicMsg play;
            play.body.code = kCodeRtspPlay;
            play.body.kind = kLogicRequest;
            play.body.w[0] = kPlayPlain;
            play.body.SetTextA(url.c_str());
            play.body.SetTextB(msg.body.textA);
            Send(play, modules.at(msg.body.W64(4)));
        } else if (msg.body.code == kCodeRtspPlay) {
            std::lock_guard<std::mutex> guard(lock);
            playAnswered[msg.body.W64(4)] = Clock::now();
            running += msg.body.result == 0 ? 1 : 0;
            failed += msg.body.result == 0 ? 0 : 1;
            changed.notify_all();
        } else if (msg.body.code == kCodeRtspSetup) {
            std::lock_guard<std::mutex> guard(lock);
            ++failed;
            changed.notify_all();
        }
        DropMsg(msg);
        return 0;
    }
    void Setup(CRTSPClientCommMdl* module) {
        LogicMsg setup;
        setup.body.code = kCodeRtspSetup;
        setup.body.kind = kLogicRequest;
        setup.body.SetTextA(url.c_str());
        Send(setup, module);
    }
    bool WaitStarted(int count) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::seconds(30),
                         [&] { return running + failed >= count; });
        return running == count;
    }
    std::string url;
    std::map<int64_t, CRTSPClientCommMdl*> modules;
    std::map<int64_t, Clock::time_point> playAnswered;  // by module key
    std::mutex lock;
    std::condition_variable changed;
    int running = 0, failed = 0;
};

// The clip as the media server sends it: every pack at its clock, the packs due together in
// one piece. Empty when the clip cannot be read.
std::vector<PacedPiece> ServerSchedule() {
    std::vector<PacedPiece> schedule;
    const std::shared_ptr<const CSimMediaClip> clip = CSimMediaClip::Load(TheClip().path);
    if (!clip) {
        return schedule;
    }
    const std::vector<SimPack>& packs = clip->Packs();
    for (size_t i = 0; i < packs.size(); ++i) {
        const size_t end = i + 1 < packs.size() ? packs[i + 1].offset : clip->Bytes().size();
        const int64_t due = packs[i].timeMs - packs.front().timeMs;
        if (!schedule.empty() && schedule.back().dueMs == due) {
            schedule.back().length += end - packs[i].offset;  // due together: sent together
        } else {
            schedule.push_back({packs[i].offset, end - packs[i].offset, due});
        }
    }
    return schedule;
}

// What one run of live windows adds up.
struct LiveTotals {
    double cpu = 0, wall = 0, receiveCpu = 0;  // s
    long frames = 0;
    std::vector<double> delays, steady, complete;
    double firstPictureMs = 0;
};

// Starts `windows` live sessions, measures them for kMeasureMs past their first pictures and
// adds what it saw to t; false when a session did not start. The CPU of the threads in notOurs
// (which work for something else meanwhile) is not counted.
bool RunLive(int windows, LiveTotals* t, const std::vector<int>& notOurs = {}) {
    Starter starter;
    starter.url = g_server->Url();
    starter.Start();
    // Every window sees the same picture times: each keeps its own arrivals.
    std::vector<std::unique_ptr<Timing>> timings;
    std::vector<std::unique_ptr<CountingSink>> sinks;
    std::vector<std::unique_ptr<ArrivalTap>> taps;
    std::vector<std::unique_ptr<CRealMonitorSession>> sessions;
    LiveChannelRecord record;
    record.channelId = "bench";
    for (int i = 0; i < windows; ++i) {
        HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(0xB000 + i));
        timings.push_back(std::make_unique<Timing>());
        sinks.push_back(std::make_unique<CountingSink>());
        sinks.back()->timing = timings.back().get();
        sendral::render::FrameRegistry::Instance().Register(window, sinks.back().get());
        const int64_t key = i + 1;
        auto session = std::make_unique<CRealMonitorSession>(kPlayerH264Play, i + 1, "bench", key,
                                                             &starter, nullptr);
        session->AddWindow(window, AllocDecodePort(), &record, 1);
        taps.push_back(std::make_unique<ArrivalTap>());
        taps.back()->session = session.get();
        taps.back()->timing = timings.back().get();
        CRTSPClientCommMdl* module = session->RtspModule();
        module->SetAddress("127.0.0.1", g_server->Port(), "", 0);
        module->SetListener(taps.back().get());
        starter.modules[key] = module;
        module->Start();
        sessions.push_back(std::move(session));
    }
    for (auto& session : sessions) {
        starter.Setup(session->RtspModule());
    }
    if (!starter.WaitStarted(windows)) {
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the first pictures
    std::vector<int> receivers;
    for (auto& session : sessions) {
        receivers.push_back(session->RtspModule()->GetThreadId());
    }
    const double receive0 = ThreadCpuSeconds(0, receivers);
    const double cpu0 = RusageCpuSeconds(RUSAGE_SELF) - ThreadCpuSeconds(0, notOurs);
    const Clock::time_point t0 = Clock::now();
    for (auto& timing : timings) {
        std::lock_guard<std::mutex> guard(timing->lock);
        timing->measuredFrom = t0;
    }
    for (auto& sink : sinks) {
        sink->measuring = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kMeasureMs));
    for (auto& sink : sinks) {
        sink->measuring = false;
        t->frames += sink->frames;
    }
    t->wall += std::chrono::duration<double>(Clock::now() - t0).count();
    t->cpu += RusageCpuSeconds(RUSAGE_SELF) - ThreadCpuSeconds(0, notOurs) - cpu0;
    t->receiveCpu += ThreadCpuSeconds(0, receivers) - receive0;
    for (auto& timing : timings) {
        std::lock_guard<std::mutex> guard(timing->lock);
        t->delays.insert(t->delays.end(), timing->delaysMs.begin(), timing->delaysMs.end());
        t->steady.insert(t->steady.end(), timing->steadyMs.begin(), timing->steadyMs.end());
        t->complete.insert(t->complete.end(), timing->completeMs.begin(), timing->completeMs.end());
    }
    for (int i = 0; i < windows; ++i) {
        const Clock::time_point first{Clock::duration(sinks[i]->firstAt.load())};
        std::lock_guard<std::mutex> guard(starter.lock);
        const auto play = starter.playAnswered.find(i + 1);
        if (sinks[i]->shown && play != starter.playAnswered.end()) {
            t->firstPictureMs =
                std::max(t->firstPictureMs,
                         std::chrono::duration<double, std::milli>(first - play->second).count());
        }
    }
    for (auto& session : sessions) {
        std::list<int> ports = session->GetPorts();
        ReleaseDecodePorts(ports);
    }
    sessions.clear();  // each stops its module, then its decoder
    for (int i = 0; i < windows; ++i) {
        sendral::render::FrameRegistry::Instance().Unregister(
            reinterpret_cast<HWND>(static_cast<intptr_t>(0xB000 + i)));
    }
    starter.Stop();
    return true;
}

void BM_LiveWindows(benchmark::State& state) {
    const int windows = static_cast<int>(state.range(0));
    if (!TheClip().ok) {
        state.SkipWithError("no clip");
        return;
    }
    if (g_server == nullptr || g_server->Port() < 0) {
        state.SkipWithError("no media server");
        return;
    }
    LiveTotals t;
    for (auto _ : state) {
        if (!RunLive(windows, &t)) {
            state.SkipWithError("a session did not start");
            return;
        }
    }
    state.counters["cpu_us_per_frame"] = t.frames ? t.cpu / t.frames * 1e6 : 0;
    state.counters["cpu_us_per_frame_receive"] = t.frames ? t.receiveCpu / t.frames * 1e6 : 0;
    state.counters["frames_per_s"] = t.frames / t.wall;
    state.counters["frames_per_s_per_window"] = t.frames / t.wall / windows;
    if (!t.delays.empty()) {
        std::sort(t.delays.begin(), t.delays.end());
        double sum = 0;
        for (double d : t.delays) {
            sum += d;
        }
        state.counters["delay_ms_mean"] = sum / t.delays.size();
        state.counters["delay_ms_p50"] = t.delays[t.delays.size() * 50 / 100];
        state.counters["delay_ms_p99"] = t.delays[t.delays.size() * 99 / 100];
        state.counters["delay_ms_max"] = t.delays.back();
    }
    if (!t.steady.empty()) {
        std::sort(t.steady.begin(), t.steady.end());
        state.counters["delay_ms_p99_steady"] = t.steady[t.steady.size() * 99 / 100];
        state.counters["delay_ms_max_steady"] = t.steady.back();
    }
    if (!t.complete.empty()) {
        std::sort(t.complete.begin(), t.complete.end());
        state.counters["delay_ms_p50_complete"] = t.complete[t.complete.size() * 50 / 100];
        state.counters["delay_ms_p99_complete"] = t.complete[t.complete.size() * 99 / 100];
        state.counters["delay_ms_max_complete"] = t.complete.back();
    }
    state.counters["first_picture_ms"] = t.firstPictureMs;
}
BENCHMARK(BM_LiveWindows)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One live window and the paced ffmpeg floor run at the same time, so that both meet the same
// machine: on a shared machine either reads up to 1.5 times higher from one minute to the next,
// so a ratio of two figures measured apart is mostly noise. Reports both and their ratio, each the
// median over the iterations. The thread that feeds ffmpeg its pipe is not counted as ours.
void BM_LiveBesidePacedFloor(benchmark::State& state) {
    if (!TheClip().ok || g_server == nullptr || g_server->Port() < 0) {
        state.SkipWithError("no clip or no media server");
        return;
    }
    const std::vector<PacedPiece> schedule = ServerSchedule();
    if (schedule.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    std::vector<double> ours, floors, ratios;
    for (auto _ : state) {
        FfmpegFloor floor;
        std::promise<int> feederTid;
        std::thread paced([&] {
            feederTid.set_value(static_cast<int>(syscall(SYS_gettid)));
            floor = MeasurePacedFfmpegFloor(TheClip().path, "bgra", schedule, kPacedSkipMs);
        });
        const int feeder = feederTid.get_future().get();
        // The floor is measured from kPacedSkipMs on; the window's four seconds then fall inside.
        std::this_thread::sleep_for(std::chrono::milliseconds(kPacedSkipMs - 500));
        LiveTotals t;
        const bool ran = RunLive(1, &t, {feeder});
        paced.join();
        if (!ran || !floor.ok || t.frames == 0) {
            state.SkipWithError("a run failed");
            return;
        }
        ours.push_back(t.cpu / t.frames * 1e6);
        floors.push_back(floor.CpuMicrosPerPicture());
        ratios.push_back(ours.back() / floors.back());
    }
    for (std::vector<double>* v : {&ours, &floors, &ratios}) {
        std::sort(v->begin(), v->end());
    }
    state.counters["cpu_us_per_frame"] = ours[ours.size() / 2];
    state.counters["floor_cpu_us_per_frame"] = floors[floors.size() / 2];
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
}
BENCHMARK(BM_LiveBesidePacedFloor)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floors: the ffmpeg command decoding the same clip with nothing shown, without its start;
// with argument 1 it also converts every picture to BGRA as the player does for a window.
void BM_FfmpegFloor(benchmark::State& state) {
    const bool bgra = state.range(0) != 0;
    state.SetLabel(bgra ? "decode+bgra" : "decode");
    double cpu = 0;
    long pictures = 0;
    for (auto _ : state) {
        const FfmpegFloor floor = MeasureFfmpegFloor(TheClip().path, bgra ? "bgra" : "");
        if (!floor.ok) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        cpu += floor.cpuSeconds;
        pictures += floor.pictures;
    }
    state.counters["cpu_us_per_frame"] = pictures ? cpu / pictures * 1e6 : 0;
}
BENCHMARK(BM_FfmpegFloor)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The live floors: the same command reading the clip from a pipe filled at the pace the media
// server sends it (each pack at its clock, the opening half second at once), so that ffmpeg
// waits for every picture's bytes as a live window does. Measured over the clip's steady part.
void BM_FfmpegPacedFloor(benchmark::State& state) {
    const bool bgra = state.range(0) != 0;
    state.SetLabel(bgra ? "paced decode+bgra" : "paced decode");
    const std::vector<PacedPiece> schedule = ServerSchedule();
    if (schedule.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    // One run reads 1 to 1.5 times another on a shared machine: the median of three is given.
    std::vector<double> runs;
    for (auto _ : state) {
        const FfmpegFloor floor =
            MeasurePacedFfmpegFloor(TheClip().path, bgra ? "bgra" : "", schedule, kPacedSkipMs);
        if (!floor.ok) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        runs.push_back(floor.CpuMicrosPerPicture());
    }
    std::sort(runs.begin(), runs.end());
    state.counters["cpu_us_per_frame"] = runs[runs.size() / 2];
    state.counters["cpu_us_per_frame_min"] = runs.front();
    state.counters["cpu_us_per_frame_max"] = runs.back();
}
BENCHMARK(BM_FfmpegPacedFloor)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The clip is made and the server forked before any thread of this process exists.
    if (!TheClip().ok) {
        std::fprintf(stderr, "bench_live_windows: no clip\n");
        return 1;
    }
    ServerProcess server(TheClip().path);
    g_server = &server;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_server = nullptr;
    return 0;
}
