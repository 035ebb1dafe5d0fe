// The player tests' clips, capturing sink, player family rows and window fixture.

#include "tests/platform/players/PlayerTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "tests/support/PlaceOnce.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

namespace playertest {
namespace {

// A private folder for this test program's clips and outputs, removed when the program ends.
const std::string& TempDir() {
    // A function-local static, so the folder is made on the first call and removed when statics
    // are destroyed at exit; the returned reference holds until then.
    static const sendral::test::TempFolder folder("player-test");
    return folder.Path();
}

// On failure this records a non-fatal test failure and still returns a path, so a caller that goes
// on may name a file that does not exist.
std::string MakeClip(Clip clip) {
    // Size, rate and length must agree with kWidth, kHeight and kFrames: 2 s at 25 pictures a
    // second are 50. A key picture at least every 5 pictures lets a recording that starts mid-clip
    // soon find a place to begin.
    const std::string base =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i smptebars=size=160x120:rate=25 "
        "-f lavfi -i sine=frequency=440:sample_rate=16000 -t 2 -g 5 -pix_fmt yuv420p ";
    // Without B-frames the pictures are decoded in the order they are shown. x265 keeps its own
    // log level beside ffmpeg's.
    const char* x265 = "-c:v libx265 -x265-params log-level=error:bframes=0 ";
    std::string args, name;
    switch (clip) {
        case Clip::Ps264:
            args = "-c:v libx264 -profile:v baseline -bf 0 -c:a mp2 -b:a 64k -f mpeg";
            name = "ps264.mpg";
            break;
        case Clip::Ps265:
            args = std::string(x265) + "-c:a mp2 -b:a 64k -f mpeg";
            name = "ps265.mpg";
            break;
        case Clip::Es264:
            args = "-c:v libx264 -bf 0 -an -f h264";
            name = "es.264";
            break;
        case Clip::Es265:
            args = std::string(x265) + "-an -f hevc";
            name = "es.265";
            break;
    }
    // Clips are shared by the test programs of one build: made once, under a unique name, and
    // put in place once, so that programs running side by side never see half a clip or two.
    std::filesystem::create_directories(PLAYER_TEST_CLIP_DIR);
    std::string path = std::string(PLAYER_TEST_CLIP_DIR) + "/" + name;
    // An existing clip is taken as it is, so a change to the arguments above shows only once the
    // old file is gone.
    if (std::filesystem::exists(path)) {
        return path;
    }
    // This ending tells ffmpeg nothing about the container, which is why each argument string
    // names its format with -f.
    std::string partial = path + ".part" + std::to_string(getpid());
    std::string command = base + args + " " + partial;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "could not make clip: " << command;
        return partial;
    }
    if (!sendral::test::PlaceOnce(partial, path)) {
        ADD_FAILURE() << "could not place clip: " << path;
    }
    return path;
}

}  // namespace

// Grey, yellow, cyan, green, magenta, red and blue at 75 % (0.75 * 255 is about 191). In a 160
// wide picture each bar is about 22.9 pixels wide, so x 102 falls in bar 4.
const Rgb kBars[7] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                      {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};

// Compares each channel on its own, limits included, since lossy coding and colour conversion
// shift the values. With a tolerance of 24, a 191 matches 167 to 215.
bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string TempPath(const std::string& name) {
    return TempDir() + "/" + name;
}

const std::string& ClipPath(Clip clip) {
    // The lock is held while the clip is made, so a second thread waits instead of encoding too.
    // Map entries stay where they are when others are added, so the returned reference outlives
    // the lock. A failed path is kept as well and not tried again.
    static std::mutex mutex;
    static std::map<Clip, std::string> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = made.find(clip);
    if (it == made.end()) {
        it = made.emplace(clip, MakeClip(clip)).first;
    }
    return it->second;
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The exit status is dropped, and a pipe that cannot be opened gives an empty string, so callers
// judge by the text alone.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
        out += buf;
    }
    pclose(pipe);
    return out;
}

Rgb CapturingSink::Picture::At(int x, int y) const {
    // Rows are packed without padding: in a 160 wide picture (22, 40) starts at byte (40 * 160 +
    // 22) * 4 = 25688. There is no range check, so the point must lie inside a picture that is not
    // empty.
    const uint8_t* p = bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
    return Rgb{p[2], p[1], p[0]};
}

void CapturingSink::OnFrame(const sendral::render::VideoFrame& frame) {
    Picture p;
    p.width = frame.width;
    p.height = frame.height;
    p.timestampMs = frame.timestampMs;
    // Copying row by row drops the padding that a stride wider than width * 4 carries, which At
    // relies on. It is done before the lock is taken, so readers wait only for the push.
    for (int row = 0; row < frame.height; ++row) {
        const uint8_t* src = frame.data + static_cast<size_t>(row) * frame.stride;
        p.bgra.insert(p.bgra.end(), src, src + frame.width * 4);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pictures.push_back(std::move(p));
    }
    m_arrived.notify_all();
}

// The count is a total since the sink was made, as nothing clears the list. To wait for new
// pictures, add their number to an earlier Count().
bool CapturingSink::WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A guard against a hang, not a timing expectation.
    return sendral::test::WaitOn(m_arrived, lock, [&] { return m_pictures.size() >= count; });
}

size_t CapturingSink::Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pictures.size();
}

CapturingSink::Picture CapturingSink::Last() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, which pictures arriving later cannot disturb; with none yet, its width is 0.
    return m_pictures.empty() ? Picture{} : m_pictures.back();
}

CapturingSink::Picture CapturingSink::At(size_t index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return index < m_pictures.size() ? m_pictures[index] : Picture{};
}

// The entries are matched to Family's fields by position. Several fields share a signature, such
// as stop and closeStream, so a swapped pair would still compile.
const Family kFamilies[3] = {
    {"H264_PLAY", H264_PLAY_OpenStream, H264_PLAY_SetStreamOpenMode, H264_PLAY_Play,
     H264_PLAY_InputData, H264_PLAY_Stop, H264_PLAY_CloseStream, H264_PLAY_Pause, H264_PLAY_Fast,
     H264_PLAY_GetPlayedTime, H264_PLAY_GetSourceBufferRemain, H264_PLAY_ResetSourceBuffer,
     H264_PLAY_SetColor, false},
    {"PLAY", PLAY_OpenStream, PLAY_SetStreamOpenMode, PLAY_Play, PLAY_InputData, PLAY_Stop,
     PLAY_CloseStream, PLAY_Pause, PLAY_Fast, PLAY_GetPlayedTime, PLAY_GetSourceBufferRemain,
     PLAY_ResetSourceBuffer, PLAY_SetColor, false},
    {"PlayM4", PlayM4_OpenStream, PlayM4_SetStreamOpenMode, PlayM4_Play, PlayM4_InputData,
     PlayM4_Stop, PlayM4_CloseStream, PlayM4_Pause, PlayM4_Fast, PlayM4_GetPlayedTime,
     PlayM4_GetSourceBufferRemain, PlayM4_ResetSourceBuffer, PlayM4_SetColor, true},
};

bool OpenFamilyStream(const Family& f, int port, int mode, int bufferSize) {
    // The order depends on the family: without a header the mode is set before the stream is
    // opened, with one it is set after. A failed first call skips the second.
    if (!f.needsHeader) {
        return f.setMode(port, mode) != 0 && f.openStream(port, nullptr, 0, bufferSize) != 0;
    }
    // An opaque 40-byte block, as a stream's first bytes would be: the stream is probed.
    unsigned char header[PLAYER_HEADER_SIZE] = {};
    return f.openStream(port, header, PLAYER_HEADER_SIZE, bufferSize) != 0 &&
           f.setMode(port, mode) != 0;
}

void FeedAll(const Family& f, int port, const std::vector<uint8_t>& bytes, size_t chunk) {
    for (size_t at = 0; at < bytes.size();) {
        // The last block is shorter: 10000 bytes in chunks of 4096 go as 4096, 4096 and 1808. A
        // chunk of 0 would never advance.
        size_t n = std::min(chunk, bytes.size() - at);
        if (f.inputData(port, bytes.data() + at, static_cast<int>(n)) != 0) {
            at += n;
        } else {
            // A refused block is offered again from the same offset with no time limit, so
            // something must be draining the port.
            std::this_thread::yield();
        }
    }
}

void WindowFixture::SetUp() {
    // The handles are only distinct keys for the registry: 0x5000, then 0x5010 and so on, so tests
    // in one program do not share a window.
    static std::atomic<intptr_t> next{0x5000};
    m_window = reinterpret_cast<void*>(next.fetch_add(0x10));
    // A fatal failure in SetUp makes GoogleTest skip the test body.
    ASSERT_TRUE(sendral::render::FrameRegistry::Instance().Register(m_window, &m_sink));
}

void WindowFixture::TearDown() {
    // The registry was given the address of m_sink, so the entry has to go before the fixture is
    // destroyed.
    sendral::render::FrameRegistry::Instance().Unregister(m_window);
}

}  // namespace playertest
