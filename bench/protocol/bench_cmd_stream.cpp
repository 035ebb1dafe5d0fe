// Throughput of the command stream parser on the traffic of a logged-in client: CMS answers
// (heartbeats, grants, video addresses, record lists, a document block of 20 KB) and DMS pushes
// (alarms, device status, PTZ notices and, most of all, vehicle GPS uploads), received in the
// 96 KB pieces of the transport. Reports bytes and messages per second, beside the framing
// floor of the same run (the same pieces copied and cut at each head, nothing decoded).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/CountingCmdListener.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/messages/CmdStreamParser.h"

namespace {

std::string Packet(CYQMessage& m, uint32_t sequence) {
    m.sequence = sequence;
    m.unit = 4;
    m.Encode();
    return std::string(m.Http().GetPacket(), static_cast<size_t>(m.Http().GetPacketLength()));
}

std::string RawAnswer(const char* op, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: application/octet-stream\r\nData_Param:version=1.0.0.0&operation=" +
           op + "&session=1&sequence=1&unit=VMS&id=1\r\n\r\n" + body;
}

// One minute of a busy client's traffic, roughly: mostly pushes, some answers.
std::string Round(uint32_t n) {
    std::string s;
    CYQCUCarInfoRequest gps;
    CopyString(sizeof gps.id, "BUS0042", gps.id);
    const char sentence[] =
        "$GPRMC,083559.00,A,4717.11437,N,00833.91522,E,0.004,77.52,091202,,,A*57";
    gps.len = sizeof sentence - 1;
    memcpy(gps.message, sentence, gps.len);
    for (uint32_t i = 0; i < 20; ++i) {
        s += Packet(gps, n * 100 + i);
    }
    CYQCUAlarmRequest alarm;
    CopyString(sizeof alarm.id, "DEV0001", alarm.id);
    CopyString(sizeof alarm.message, "motion detected on channel 2", alarm.message);
    alarm.type = 3;
    s += Packet(alarm, n);
    CYQCUDeviceStatusRequest status;
    CopyString(sizeof status.id, "DEV0002", status.id);
    for (uint32_t i = 0; i < 4; ++i) {
        s += Packet(status, n + i);
    }
    CYQCUPtzNotifyRequest ptz;
    CopyString(sizeof ptz.clientname, "operator7", ptz.clientname);
    s += Packet(ptz, n);
    CYQCUHeartBeatResponse heartbeat;
    heartbeat.expires = 300;
    s += Packet(heartbeat, n);
    CYQCUDeviceGrantResponse grant;
    CopyString(sizeof grant.ip, "10.20.30.40", grant.ip);
    grant.port = 7000;
    grant.session = 991;
    s += Packet(grant, n);
    CYQCUVideoResponse video;
    CopyString(sizeof video.url, "rtsp://10.20.30.41:554/live/DEV0001$1?token=8812", video.url);
    s += Packet(video, n);
    CYQCUStopVideoResponse stop;
    s += Packet(stop, n);
    s += RawAnswer("cuQueryRecord", std::string(2 * 352, 'r'));
    if (n % 10 == 0) {
        s += RawAnswer("cuLoadData", "size=20000&xml=" + std::string(20000, 'x'));
    }
    return s;
}

const std::string& Stream() {
    static const std::string stream = [] {
        std::string s;
        for (uint32_t n = 0; n < 200; ++n) {
            s += Round(n);
        }
        return s;
    }();
    return stream;
}

constexpr size_t kPiece = 98304;

void BM_CmdStreamMix(benchmark::State& state) {
    const std::string& stream = Stream();
    int64_t messages = 0;
    for (auto _ : state) {
        CountingCmdListener counter;
        CCmdStreamParser parser(&counter);
        for (size_t i = 0; i < stream.size(); i += kPiece) {
            const size_t n = std::min(kPiece, stream.size() - i);
            parser.OnData(stream.data() + i, static_cast<int>(n));
        }
        messages += counter.messages;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(stream.size()));
    state.counters["messages"] =
        benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CmdStreamMix)->Unit(benchmark::kMillisecond);

// The baseline of the same run: the same pieces copied into a receive buffer and cut at each
// head's blank line, with no decoding: what framing alone costs.
void BM_CmdStreamFramingFloor(benchmark::State& state) {
    const std::string& stream = Stream();
    std::vector<char> buffer(2 * kPiece);
    int64_t heads = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < stream.size(); i += kPiece) {
            const size_t n = std::min(kPiece, stream.size() - i);
            std::memcpy(buffer.data(), stream.data() + i, n);
            for (const char* p = buffer.data(); p != nullptr;) {
                const void* end =
                    memmem(p, static_cast<size_t>(buffer.data() + n - p), "\r\n\r\n", 4);
                p = end ? static_cast<const char*>(end) + 4 : nullptr;
                heads += end ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(heads);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(stream.size()));
    state.counters["messages"] =
        benchmark::Counter(static_cast<double>(heads), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CmdStreamFramingFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
