// The recorder protocol's wire form, anchored by hand-typed bytes so that a mistake shared by
// the library and the simulated recorder cannot pass unseen.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/netdev/NetDevProtocol.h"
#include "platform/netdev/NetDevSocket.h"

namespace netdev = sendral::netdev;

namespace {

// Bytes are pushed one at a time because frames are full of zeros, at which a string built from a
// C literal would end.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Numbers are big-endian. The 12-byte header holds the body length in four bytes, the type in two,
// two zero bytes and the tag in four. The length leaves the header out: 0x12 is 18, that is 4 for
// the version and 2 + 5 for each text, whose two-byte length comes first.
const std::string kLoginFrame = Bytes({
    0x00, 0x00, 0x00, 0x12, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,  // header, tag 1
    0x00, 0x00, 0x00, 0x01,                                                  // version 1
    0x00, 0x05, 'a',  'd',  'm',  'i',  'n',                                 // user
    0x00, 0x05, '1',  '2',  '3',  '4',  '5',                                 // password
});

// The tag carries the stream number here. The last field has no length of its own and runs to the
// end of the body: 8 less the 4 bytes before it leaves 4.
const std::string kStreamDataFrame = Bytes({
    0x00, 0x00, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07,  // stream 7
    0x00, 0x00, 0x00, 0x00,                                                  // stream bytes
    0x00, 0x00, 0x01, 0xBA,                                                  // rest
});

// The body is nine four-byte numbers, 36 or 0x24 bytes: stream, code, value and the six parts of
// the time. 0x07E8 is 2024 and 0x3B is 59.
const std::string kControlSeekTimeFrame = Bytes({
    0x00, 0x00, 0x00, 0x24, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09,  // tag 9
    0x00, 0x00, 0x00, 0x03,                                                  // stream 3
    0x00, 0x00, 0x00, 0x05,                                                  // seek to time
    0x00, 0x00, 0x00, 0x00,                                                  // value
    0x00, 0x00, 0x07, 0xE8, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01,  // 2024-05-01
    0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x3B,  // 10:30:59
});

// A search answer with one file: result 0, count 1, channel 1, 40 KB, "ch1.mpg",
// 2024-05-01 10:00:00 to 10:00:02.
const std::string kFindAnswerBody = Bytes({
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,                          // result, count
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x28,                          // channel, size
    0x00, 0x07, 'c',  'h',  '1',  '.',  'm',  'p',  'g',                     // name
    0x00, 0x00, 0x07, 0xE8, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01,  // begin
    0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x07, 0xE8, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01,  // end
    0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,  //
});

TEST(NetDevProtocol, EncodesHandTypedFrames) {
    netdev::LoginRequest login;
    login.user.value = "admin";
    login.password.value = "12345";
    EXPECT_EQ(netdev::EncodeFrame(netdev::kLogin, 1, login), kLoginFrame);

    const std::string packStart = Bytes({0x00, 0x00, 0x01, 0xBA});
    netdev::StreamDataMsg data{0, netdev::Rest{packStart}};
    EXPECT_EQ(netdev::EncodeFrame(netdev::kStreamData, 7, data), kStreamDataFrame);

    netdev::ControlRequest seek;
    seek.stream = 3;
    seek.code = netdev::kSeekTime;
    // The value field is left unset, so the expected frame also pins its default of 0.
    seek.time = netdev::WireTime{2024, 5, 1, 10, 30, 59};
    EXPECT_EQ(netdev::EncodeFrame(netdev::kControl, 9, seek), kControlSeekTimeFrame);
}

TEST(NetDevProtocol, DecodesHandTypedFrames) {
    // DecodeHeader gets only a pointer, so the caller must have a whole header's bytes there.
    // DecodeBody takes the body alone, which is why the header is cut off before each call on a
    // full frame.
    const netdev::FrameHeader h =
        netdev::DecodeHeader(reinterpret_cast<const unsigned char*>(kControlSeekTimeFrame.data()));
    EXPECT_EQ(h.bodyLength, 0x24u);
    EXPECT_EQ(h.type, netdev::kControl);
    EXPECT_EQ(h.tag, 9u);
    netdev::ControlRequest seek;
    ASSERT_TRUE(netdev::DecodeBody(
        std::string_view(kControlSeekTimeFrame).substr(netdev::kHeaderSize), seek));
    EXPECT_EQ(seek.stream, 3);
    EXPECT_EQ(seek.code, netdev::kSeekTime);
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // separators of macro arguments.
    EXPECT_EQ(seek.time, (netdev::WireTime{2024, 5, 1, 10, 30, 59}));

    netdev::FindAnswer answer;
    // This constant is a body without a header, so nothing is cut off.
    ASSERT_TRUE(netdev::DecodeBody(kFindAnswerBody, answer));
    ASSERT_EQ(answer.files.size(), 1u);
    EXPECT_EQ(answer.files[0].channel, 1);
    EXPECT_EQ(answer.files[0].sizeKB, 40);
    EXPECT_EQ(answer.files[0].name.value, "ch1.mpg");
    EXPECT_EQ(answer.files[0].begin, (netdev::WireTime{2024, 5, 1, 10, 0, 0}));
    EXPECT_EQ(answer.files[0].end, (netdev::WireTime{2024, 5, 1, 10, 0, 2}));

    netdev::StreamDataMsg data;
    ASSERT_TRUE(
        netdev::DecodeBody(std::string_view(kStreamDataFrame).substr(netdev::kHeaderSize), data));
    EXPECT_EQ(data.data.bytes, Bytes({0x00, 0x00, 0x01, 0xBA}));
}

TEST(NetDevProtocol, RefusesMalformedBodies) {
    struct Case {
        const char* what;
        std::string body;
    };
    const std::string userOf64(64, 'u');
    // Each body goes wrong in one place only. The first has a user of 64 characters, one over the
    // maximum of 63, and a valid empty password after it. The second promises 9 characters and
    // holds 2. The third has 3 bytes of the four-byte version. The last is a complete request with
    // empty texts and one byte too many.
    const Case cases[] = {
        {"text over its maximum", Bytes({0, 0, 0, 1, 0, 64}) + userOf64 + Bytes({0, 0})},
        {"text longer than the body", Bytes({0, 0, 0, 1, 0, 9, 'a', 'b'})},
        {"number cut short", Bytes({0, 0, 0})},
        {"bytes left over", Bytes({0, 0, 0, 1, 0, 0, 0, 0, 0x55})},
    };
    for (const Case& c : cases) {
        netdev::LoginRequest login;
        EXPECT_FALSE(netdev::DecodeBody(c.body, login)) << c.what;
    }
    // A list whose count promises more items than the body can hold.
    netdev::FindAnswer answer;
    // The count is 0x7FFFFFFF, over two thousand million files, with four bytes left to hold them.
    EXPECT_FALSE(
        netdev::DecodeBody(Bytes({0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), answer));
    // Writers cut a text to its maximum instead of producing an invalid body.
    netdev::LoginRequest longUser;
    longUser.user.value = std::string(100, 'x');
    netdev::LoginRequest back;
    // The encoded frame is a temporary that lives until the end of this full expression, so the
    // view into it is good for the call but must not be kept.
    ASSERT_TRUE(
        netdev::DecodeBody(std::string_view(netdev::EncodeFrame(netdev::kLogin, 1, longUser))
                               .substr(netdev::kHeaderSize),
                           back));
    EXPECT_EQ(back.user.value, std::string(63, 'x'));
}

TEST(NetDevProtocol, FrameReaderSplitsAStreamAndRefusesGiantBodies) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // Two frames written byte by byte arrive whole.
    const std::string both = kLoginFrame + kStreamDataFrame;
    // A stream socket keeps no message boundaries, so the reader can find the frames' ends only
    // from the body lengths. All 50 bytes (30 and 20) are waiting before the reader is made, so it
    // must not lose the start of the second frame while taking the first.
    for (char ch : both) ASSERT_TRUE(netdev::SendAll(fds[1], &ch, 1));
    netdev::CFrameReader reader(fds[0]);
    netdev::FrameHeader h;
    std::string_view body;
    ASSERT_EQ(reader.Next(h, body, 1000), netdev::CFrameReader::kFrame);
    EXPECT_EQ(h.type, netdev::kLogin);
    EXPECT_EQ(body, std::string_view(kLoginFrame).substr(netdev::kHeaderSize));
    ASSERT_EQ(reader.Next(h, body, 1000), netdev::CFrameReader::kFrame);
    EXPECT_EQ(h.tag, 7u);
    // Nothing more: the wait ends at its time-out.
    EXPECT_EQ(reader.Next(h, body, 1), netdev::CFrameReader::kTimeout);
    // A header announcing more than the maximum body is refused before anything is read.
    const std::string giant = Bytes({0x00, 0x40, 0x00, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 1});
    // Only the header is sent, announcing 0x400001 bytes. A reader that waited for the body would
    // end in kTimeout instead of kInvalid.
    ASSERT_TRUE(netdev::SendAll(fds[1], giant.data(), giant.size()));
    EXPECT_EQ(reader.Next(h, body, 1000), netdev::CFrameReader::kInvalid);
    close(fds[1]);
    // A fresh reader on the same socket must meet the end of the stream at once, which also shows
    // that the refused header is no longer waiting there.
    netdev::CFrameReader other(fds[0]);
    EXPECT_EQ(other.Next(h, body, 1000), netdev::CFrameReader::kClosed);
    close(fds[0]);
}

}  // namespace
