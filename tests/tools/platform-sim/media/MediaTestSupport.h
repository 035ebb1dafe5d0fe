#pragma once
// What tests of the media path share: a clip made once per test program, and a blocking RTSP
// peer on a raw socket that sees exactly the bytes on the wire.

#include <cstdint>
#include <string>

class CSimMediaServer;

namespace mediatest {

// A 2-second 320x240 program stream at 25 pictures per second (H.264, no audio), made with the
// ffmpeg command in a private temporary folder that is removed when the program ends.
const std::string& ClipPath();
// A 4-second clip of the same size that shows red for 2 seconds, then blue for 2 seconds.
const std::string& TwoColourClipPath();
std::string ReadFile(const std::string& path);
// The RTSP requests of that method ("PLAY", "TEARDOWN", ...) the server has received.
int RtspCount(const CSimMediaServer& server, const std::string& method);

// One thing received on an RTSP connection: a whole message, or an interleaved frame.
struct WireItem {
    bool frame = false;
    int channel = 0;
    std::string bytes;  // the message, or the frame's payload
};

class RawRtspClient {
public:
    RawRtspClient() = default;
    ~RawRtspClient();
    RawRtspClient(const RawRtspClient&) = delete;
    RawRtspClient& operator=(const RawRtspClient&) = delete;

    bool Connect(uint16_t port);
    void Send(const std::string& bytes);
    // The next item; false when the connection ended or nothing came within a generous guard
    // time (a failure of the test, never a pace it waits out).
    bool Next(WireItem* item);
    // Items up to and including the next message (frames before it are appended to frames).
    std::string NextMessage(std::string* frames = nullptr);
    // True when the peer has closed the connection (reads until the end).
    bool WaitClosed();
    void Close();
    int Fd() const { return m_fd; }

private:
    bool Fill();
    int m_fd = -1;
    std::string m_in;
};

}  // namespace mediatest
