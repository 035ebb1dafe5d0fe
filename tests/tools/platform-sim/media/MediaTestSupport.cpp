// The media tests' clips, and the raw RTSP client that reads messages and frames off the wire.

#include "tests/tools/platform-sim/media/MediaTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/TempFolder.h"
#include "tools/platform-sim/media/SimMediaClip.h"
#include "tools/platform-sim/media/SimMediaServer.h"

namespace mediatest {
namespace {

// Makes the test clips once per process and cuts an RTSP byte stream into whole items. Fill
// gathers socket bytes in m_in, Next takes one complete message or frame off its front, and
// NextMessage repeats Next until a message comes. Connect has to come before the other socket
// calls. This limit applies to each single wait, so an item that trickles in may take longer.
constexpr int kGuardMs = 10000;

}  // namespace

// An empty path means that the clip could not be made, so callers check for it. folder is declared
// first because the lambda uses it.
const std::string& ClipPath() {
    static const sendral::test::TempFolder folder("media-test");
    static const std::string path = [] {
        const std::string p = folder.File("clip.mpg");
        return SimMakeMediaClip(p) ? p : std::string();
    }();
    return path;
}

const std::string& TwoColourClipPath() {
    static const sendral::test::TempFolder folder("media-test");
    static const std::string path = [] {
        SimMediaClipOptions clip;
        // Matches the two halves of the filter graph below, 2 + 2 seconds.
        clip.seconds = 4;
        const std::string source =
            "color=c=red:size=320x240:rate=25:duration=2[a];"
            "color=c=blue:size=320x240:rate=25:duration=2[b];[a][b]concat=n=2:v=1:a=0[out0]";
        const std::string p = folder.File("two-colour.mpg");
        return SimMakeMediaClip(p, clip, source) ? p : std::string();
    }();
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RtspCount(const CSimMediaServer& server, const std::string& method) {
    int n = 0;
    for (const SimRtspRequest& r : server.Requests()) {
        n += r.method == method ? 1 : 0;
    }
    return n;
}

RawRtspClient::~RawRtspClient() {
    Close();
}

bool RawRtspClient::Connect(uint16_t port) {
    // Lets one client object connect again without leaking the earlier descriptor.
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

void RawRtspClient::Send(const std::string& bytes) {
    // If the peer has closed, MSG_NOSIGNAL turns the SIGPIPE that would end the test program into
    // an error return.
    ssize_t ignored = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    (void)ignored;
}

bool RawRtspClient::Fill() {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, kGuardMs) != 1) {
        return false;
    }
    char buffer[65536];
    const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), 0);
    if (got <= 0) {
        return false;
    }
    m_in.append(buffer, static_cast<size_t>(got));
    return true;
}

bool RawRtspClient::Next(WireItem* item) {
    for (;;) {
        if (!m_in.empty() && m_in[0] == '$' && m_in.size() >= 4) {
            // The length is big-endian: bytes 1 and 0 give 256. Without the uint8_t casts, a byte
            // from 0x80 up could be sign-extended and spoil the sum.
            const size_t length = static_cast<size_t>(static_cast<uint8_t>(m_in[2]) << 8 |
                                                      static_cast<uint8_t>(m_in[3]));
            if (m_in.size() >= 4 + length) {
                item->frame = true;
                item->channel = static_cast<uint8_t>(m_in[1]);
                item->bytes = m_in.substr(4, length);
                m_in.erase(0, 4 + length);
                return true;
            }
        } else if (!m_in.empty() && m_in[0] != '$') {
            const size_t head = m_in.find("\r\n\r\n");
            if (head != std::string::npos) {
                size_t body = 0;
                const size_t field = m_in.find("Content-Length: ");
                // A match behind the blank line belongs to a body or a later message and must not
                // count here. 16 is the length of the field name with its colon and space.
                if (field != std::string::npos && field < head) {
                    body = std::strtoul(m_in.c_str() + field + 16, nullptr, 10);
                }
                if (m_in.size() >= head + 4 + body) {
                    item->frame = false;
                    item->bytes = m_in.substr(0, head + 4 + body);
                    m_in.erase(0, head + 4 + body);
                    return true;
                }
            }
        }
        // The item is still incomplete; what has come stays in m_in, and the loop parses it again
        // from the start.
        if (!Fill()) {
            return false;
        }
    }
}

std::string RawRtspClient::NextMessage(std::string* frames) {
    WireItem item;
    while (Next(&item)) {
        if (!item.frame) {
            return item.bytes;
        }
        if (frames != nullptr) {
            frames->append(item.bytes);
        }
    }
    return std::string();
}

bool RawRtspClient::WaitClosed() {
    while (Fill()) {
    }
    // Fill also returns false after a timeout, so only a recv that yields 0 bytes now proves that
    // the peer closed.
    pollfd p{m_fd, POLLIN, 0};
    char byte;
    return ::poll(&p, 1, 0) == 1 && ::recv(m_fd, &byte, 1, MSG_DONTWAIT) == 0;
}

void RawRtspClient::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace mediatest
