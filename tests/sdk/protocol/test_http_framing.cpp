// HTTP/RTSP framing against hand-typed wire bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/protocol/http/CreateHTTPPacket.h"
#include "sdk/protocol/http/HTTPRequest.h"
#include "sdk/protocol/http/HTTPResponse.h"

namespace {

// Has no line ending of its own, because it serves two purposes: the packets add CR LF to it, and
// the received header line is compared with it as it stands.
const char kDataParam[] =
    "Data_Param:version=1.0.0.0&operation=cuLogout&session=12&sequence=7&unit=OP_CLIENT&id=3";

// A platform message: carries its own header line through the two hooks.
template <typename Base>
class EnvelopeMessage : public Base {
public:
    // Receives the header lines that the base class does not take itself. The text is copied into
    // a string, so nothing depends on how long the pointer stays valid.
    int OnExtHeader(const char* line) override {
        extLines.emplace_back(line);
        return 0;
    }
    // Called while the head is being written. The line has to bring its own CR LF; the golden
    // packets show it last among the headers, right before the blank line.
    int AddExtHeaders() override {
        AppendString(this->PacketBuffer(), (std::string(kDataParam) + "\r\n").c_str());
        return 0;
    }
    std::vector<std::string> extLines;
};

// Bytes without a terminating NUL, so that a read past the end shows under AddressSanitizer.
std::vector<char> Bytes(const std::string& text) {
    return std::vector<char>(text.begin(), text.end());
}

// Copies by length so that NUL bytes in a body survive. It must not be used on a message whose
// body travels outside the packet, because GetPacketLength then counts bytes that the packet does
// not hold.
std::string Packet(const HTTPCommon& message) {
    return std::string(message.GetPacket(), static_cast<size_t>(message.GetPacketLength()));
}

// The tests own what CreateHTTPPacket returns. The delete goes through the base pointer, so
// HTTPCommon needs a virtual destructor for the derived parts to be released.
struct Owned {
    void operator()(HTTPCommon* m) const { delete m; }
};
using MessagePtr = std::unique_ptr<HTTPCommon, Owned>;

// Several callers pass a temporary vector that is gone once the call is over, and read the message
// afterwards. That works only while a message keeps its own copy of what it parsed.
MessagePtr Create(const std::vector<char>& bytes, int* consumed,
                  HTTPPacketMode mode = HTTPPacketMode::CompleteOnly) {
    return MessagePtr(
        CreateHTTPPacket(bytes.data(), static_cast<int>(bytes.size()), consumed, mode));
}

// The Content-Length of 9 is the length of "useless=1" and must follow any change to that body.
const std::string kPlatformRequest =
    "POST http://10.0.0.5:6001/cuLogout HTTP/1.1\r\n"
    "Content-Length: 9\r\n"
    "Content-Type: application/octet-stream\r\n" +
    std::string(kDataParam) + "\r\n\r\nuseless=1";

// The 26 bytes are 18 for the Result element, 4 for the second element and 2 for each CR LF. The
// line ends inside the body make sure that it is taken by length and not by lines.
const std::string kPlatformAnswer =
    "HTTP/1.1 200 OK\r\n"
    "Content-Length: 26\r\n"
    "Content-Type: text/xml\r\n" +
    std::string(kDataParam) + "\r\n\r\n<Result>0</Result>\r\n<a/>\r\n";

// An RTSP message without a body still states Content-Length: 0, placed before CSeq. The expected
// bytes fix this order of headers.
const std::string kRtspSetup =
    "SETUP rtsp://10.0.0.7:554/live/1?token=5f2a RTSP/1.0\r\n"
    "Content-Length: 0\r\n"
    "CSeq: 2\r\n"
    "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n"
    "\r\n";

TEST(HttpFraming, PlatformRequestGoldenBytesBothWays) {
    EnvelopeMessage<HTTPRequest> out;
    out.methodCode = kMethodPost;
    CopyString(sizeof(out.url), "http://10.0.0.5:6001/cuLogout", out.url);
    out.contentTypeCode = kContentTypeOctetStream;
    // Also sets the announced length: contentLength is not assigned here, and the packet still
    // says 9.
    ASSERT_EQ(out.SetBody("useless=1", 9), 0);
    ASSERT_NE(out.Serialize(), nullptr);
    EXPECT_EQ(Packet(out), kPlatformRequest);

    EnvelopeMessage<HTTPRequest> in;
    const auto bytes = Bytes(kPlatformRequest);
    // Parse returns the number of bytes it used, head and body together.
    EXPECT_EQ(in.Parse(bytes.data(), static_cast<int>(bytes.size())),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(in.methodCode, kMethodPost);
    EXPECT_EQ(in.GetProtocol(), kProtocolHttp);
    EXPECT_STREQ(in.url, "http://10.0.0.5:6001/cuLogout");
    EXPECT_EQ(in.contentLength, 9);
    EXPECT_EQ(in.contentTypeCode, kContentTypeOctetStream);
    EXPECT_EQ(std::string(in.GetBodyBuffer(), static_cast<size_t>(in.GetBodyLength())),
              "useless=1");
    // Exactly one line reaches the hook, without its CR LF. The length and type headers are
    // handled by the base class and must not show up here.
    EXPECT_EQ(in.extLines, std::vector<std::string>{kDataParam});
}

TEST(HttpFraming, PlatformAnswerGoldenBytesBothWays) {
    int consumed = 0;
    const auto bytes = Bytes(kPlatformAnswer);
    MessagePtr in = Create(bytes, &consumed);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(consumed, static_cast<int>(bytes.size()));
    // Must come before the cast below, since static_cast does not check the type.
    ASSERT_EQ(in->GetMessageKind(), kMessageResponse);
    auto* answer = static_cast<HTTPResponse*>(in.get());
    EXPECT_EQ(answer->statusCode, 200);
    EXPECT_STREQ(answer->reason, "OK");
    EXPECT_EQ(answer->contentTypeCode, kContentTypeTextXml);
    EXPECT_EQ(answer->GetBodyLength(), 26);

    // Neither status nor reason is set, so the expected "200 OK" comes from the defaults of a new
    // response.
    EnvelopeMessage<HTTPResponse> out;
    out.contentTypeCode = kContentTypeTextXml;
    const std::string body = "<Result>0</Result>\r\n<a/>\r\n";
    out.SetBody(body.data(), static_cast<int>(body.size()));
    ASSERT_NE(out.Serialize(), nullptr);
    EXPECT_EQ(Packet(out), kPlatformAnswer);
}

TEST(HttpFraming, RtspSetupGoldenBytesBothWays) {
    HTTPRequest out;
    out.methodCode = kMethodSetup;
    CopyString(sizeof(out.url), "rtsp://10.0.0.7:554/live/1?token=5f2a", out.url);
    CopyString(sizeof(out.cseq), "2", out.cseq);
    CopyString(sizeof(out.transport), "RTP/AVP/TCP;unicast;interleaved=0-1", out.transport);
    ASSERT_NE(out.Serialize(), nullptr);
    EXPECT_EQ(Packet(out), kRtspSetup);

    int consumed = 0;
    MessagePtr in = Create(Bytes(kRtspSetup + "$\x00\x00\x04"), &consumed);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(consumed, static_cast<int>(kRtspSetup.size()));  // stops before the frame
    EXPECT_EQ(in->methodCode, kMethodSetup);
    EXPECT_EQ(in->GetProtocol(), kProtocolRtsp);
    EXPECT_STREQ(in->cseq, "2");
    EXPECT_STREQ(in->transport, "RTP/AVP/TCP;unicast;interleaved=0-1");
    EXPECT_STREQ(in->url, "rtsp://10.0.0.7:554/live/1?token=5f2a");
}

TEST(HttpFraming, StatusLines) {
    struct Row {
        std::string line;
        int protocol;
        int status;
        std::string reason;
    };
    // The first digits after the version are the status and the rest of the line is the reason,
    // blanks included. A number too large for an int gives -1, yet the message is still created
    // and its reason read.
    const Row rows[] = {
        {"RTSP/1.0 454 Session Not Found", kProtocolRtsp, 454, "Session Not Found"},
        {"RTSP/1.0 200 OK", kProtocolRtsp, 200, "OK"},
        {"HTTP/1.1 404 Not Found", kProtocolHttp, 404, "Not Found"},
        {"SIP/2.0 180 Ringing", kProtocolSip, 180, "Ringing"},
        {"RTSP/1.0 200", kProtocolRtsp, 200, "RTSP/1.0 200"},  // no reason: the line itself
        {"RTSP/1.0 99999999999 Huge", kProtocolRtsp, -1, "Huge"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        int consumed = 0;
        const std::string text = row.line + "\r\nCSeq: 3\r\nSession: 12345678\r\n\r\n";
        MessagePtr in = Create(Bytes(text), &consumed);
        ASSERT_NE(in, nullptr);
        auto* answer = static_cast<HTTPResponse*>(in.get());
        EXPECT_EQ(answer->GetProtocol(), row.protocol);
        EXPECT_EQ(answer->statusCode, row.status);
        EXPECT_EQ(answer->reason, row.reason);
        EXPECT_STREQ(answer->session, "12345678");
    }

    HTTPResponse out;
    // Without this the start line would read HTTP/1.1, which is what a response starts with by
    // default.
    out.SetRTSP();
    out.statusCode = 454;
    CopyString(sizeof(out.reason), "Session Not Found", out.reason);
    CopyString(sizeof(out.cseq), "3", out.cseq);
    ASSERT_NE(out.Serialize(), nullptr);
    EXPECT_EQ(Packet(out),
              "RTSP/1.0 454 Session Not Found\r\nContent-Length: 0\r\nCSeq: 3\r\n\r\n");
}

TEST(HttpFraming, RequestLines) {
    struct Row {
        std::string line;
        int parsed;  // Parse result sign: 1 accepted, -1 rejected
        int method;
        int protocol;
        bool fromFactory;
    };
    // The protocol does not simply follow the version text: OPTIONS with SIP/2.0 counts as RTSP,
    // while INVITE with the same version is SIP. The factory is narrower than Parse, which takes
    // the DELETE and MESSAGE lines that the factory turns down.
    const Row rows[] = {
        {"GET_PARAMETER rtsp://h/x RTSP/1.0", 1, kMethodGetParameter, kProtocolRtsp, true},
        {"GET / HTTP/1.1", 1, kMethodGet, kProtocolHttp, true},
        {"OPTIONS sip:a@b SIP/2.0", 1, kMethodOptions, kProtocolRtsp, true},
        {"INVITE sip:a@b SIP/2.0", 1, kMethodInvite, kProtocolSip, true},
        {"PLAY rtsp://h/x RTSP/1.0", 1, kMethodPlay, kProtocolRtsp, true},
        {"DELETE /x HTTP/1.1", 1, kMethodUnprintable, kProtocolHttp, false},
        {"MESSAGE sip:a@b SIP/2.0", 1, kMethodMessage, kProtocolSip, false},
        {"FETCH /x HTTP/1.1", -1, kMethodUnknown, kProtocolHttp, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const auto bytes = Bytes(row.line + "\r\n\r\n");
        HTTPRequest in;
        const int result = in.Parse(bytes.data(), static_cast<int>(bytes.size()));
        // A positive result is a byte count that varies with the line, so it is folded to 1 before
        // the comparison.
        EXPECT_EQ(result > 0 ? 1 : result, row.parsed);
        EXPECT_EQ(in.methodCode, row.method);
        EXPECT_EQ(in.GetProtocol(), row.protocol);
        int consumed = 0;
        EXPECT_EQ(Create(bytes, &consumed) != nullptr, row.fromFactory);
    }

    // Codes that print no start line: only the headers and the blank line.
    for (const int code : {kMethodNone, kMethodUnprintable}) {
        HTTPRequest out;
        out.methodCode = code;
        ASSERT_NE(out.Serialize(), nullptr);
        EXPECT_EQ(Packet(out), "Content-Length: 0\r\n\r\n");
    }
}

TEST(HttpFraming, HeaderNamesAndContentTypes) {
    EnvelopeMessage<HTTPRequest> in;
    const auto bytes = Bytes(
        "PLAY rtsp://h/x RTSP/1.0\r\n"
        "cseq: 7\r\n"
        "content-length: 5\r\n"
        "Content-Type:   application/json  \r\n"
        "no colon here\r\n"
        "Range: npt=0.000-\r\n"
        "Bandwidth: 512\r\n"
        "\r\n");
    ASSERT_GT(in.Parse(bytes.data(), static_cast<int>(bytes.size())), 0);
    // Header names differ in how strictly they match: "cseq" is accepted in lower case, but
    // "content-length" is not, so the announced length stays 0 and the line goes to the hook.
    EXPECT_STREQ(in.cseq, "7");
    EXPECT_EQ(in.contentLength, 0);
    // The code stays at none although the text below is kept and trimmed, so a receiver that needs
    // this type has to look at the text.
    EXPECT_EQ(in.contentTypeCode, kContentTypeNone);
    EXPECT_STREQ(in.contentType, "application/json");
    EXPECT_STREQ(in.range, "npt=0.000-");
    EXPECT_EQ(in.bandwidth, 512);
    // The hook gets unknown lines whole and in their order, even one without a colon, which does
    // not fail the message.
    EXPECT_EQ(in.extLines, (std::vector<std::string>{"content-length: 5", "no colon here"}));

    HTTPResponse out;
    out.contentTypeCode = kContentTypeJson;
    out.SetBody("{}", 2);
    ASSERT_NE(out.Serialize(), nullptr);
    EXPECT_EQ(Packet(out),
              "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: application/json\r\n\r\n{}");
}

TEST(HttpFraming, PartialBodiesAndIncompleteHeads) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 20\r\nCSeq: 9\r\n\r\n";
    const int headLength = static_cast<int>(head.size());
    const auto partial = Bytes(head + "0123456789ab");  // 12 of 20 body bytes

    HTTPResponse direct;
    // Parse itself takes a body that is not all there and reports head plus 12. Telling a whole
    // message from a partial one is left to the caller.
    EXPECT_EQ(direct.Parse(partial.data(), static_cast<int>(partial.size())), headLength + 12);
    EXPECT_EQ(direct.GetBodyLength(), 12);

    int consumed = 0;
    EXPECT_EQ(Create(partial, &consumed), nullptr);
    // No message comes back, yet consumed is positive. Dropping that many bytes from a stream here
    // would lose the start of the message, so the returned pointer has to be looked at first.
    EXPECT_EQ(consumed, headLength + 12);

    MessagePtr streaming = Create(partial, &consumed, HTTPPacketMode::AllowPartialBody);
    ASSERT_NE(streaming, nullptr);
    EXPECT_EQ(streaming->GetBodyLength(), 12);
    // contentLength keeps the announced 20 while 12 bytes are held, so the caller can tell that 8
    // are still to come.
    EXPECT_EQ(streaming->contentLength, 20);
    EXPECT_STREQ(streaming->cseq, "9");

    MessagePtr whole = Create(Bytes(head + "0123456789abcdefghij" + "HTTP/1.1"), &consumed);
    ASSERT_NE(whole, nullptr);
    // The start of the next message stays in the input, for the caller to pass in again.
    EXPECT_EQ(consumed, headLength + 20);

    // Head not complete yet: nothing in either mode, consumed says so.
    for (const auto mode : {HTTPPacketMode::CompleteOnly, HTTPPacketMode::AllowPartialBody}) {
        consumed = 0;
        EXPECT_EQ(Create(Bytes("HTTP/1.1 200 OK\r\nContent-Len"), &consumed, mode), nullptr);
        EXPECT_EQ(consumed, -100);
    }
    // Not a message at all: consumed untouched.
    consumed = 77;
    // Starts with '$' and not with a start line.
    EXPECT_EQ(Create(Bytes("$\x01\x00\x10rtpdata"), &consumed), nullptr);
    EXPECT_EQ(consumed, 77);

    // A body above the message's capacity: 8192 bytes kept, never complete here.
    const std::string bigHead = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n";
    MessagePtr big = Create(Bytes(bigHead + std::string(10000, 'b')), &consumed,
                            HTTPPacketMode::AllowPartialBody);
    ASSERT_NE(big, nullptr);
    // 10000 bytes are announced and present, but the message holds 8192. That is also why the
    // complete-only call at the end returns nothing for the same bytes.
    EXPECT_EQ(big->GetBodyLength(), HTTPCommon::kMaxBodyLength);
    EXPECT_EQ(consumed, static_cast<int>(bigHead.size()) + HTTPCommon::kMaxBodyLength);
    EXPECT_EQ(Create(Bytes(bigHead + std::string(10000, 'b')), &consumed), nullptr);
}

TEST(HttpFraming, LongLinesNamesAndValuesAreCutAndLinesEndAtTheirCr) {
    EnvelopeMessage<HTTPRequest> in;
    const std::string longName(200, 'n');
    const auto bytes = Bytes(
        "PLAY rtsp://h/x RTSP/1.0\r\n"
        "X-Long: " +
        std::string(300, 'a') + "\r\n" +               // line cut
        "Via:  " + std::string(200, 'v') + "  \r\n" +  // value cut
        longName + ": x\r\n" +                         // name cut
        "Server: ab\rcd\r\n"                           // lone CR
        "Session: s1\nVia2: b\r\n"                     // LF only
        "CSeq: 3\r\n"
        "\r\n");
    ASSERT_GT(in.Parse(bytes.data(), static_cast<int>(bytes.size())), 0);
    // A line is read up to 255 characters and trimmed; a value is cut to 127 characters after
    // its colon, then trimmed.
    ASSERT_EQ(in.extLines.size(), 2u);
    EXPECT_EQ(in.extLines[0], "X-Long: " + std::string(255 - 8, 'a'));
    EXPECT_STREQ(in.via, std::string(125, 'v').c_str());  // 2 spaces + 125 within 127
    // The line is 203 characters long, under the limit of 255, so the hook sees it uncut. Only the
    // name as looked up is shortened.
    EXPECT_EQ(in.extLines[1], longName + ": x");
    // A line ends at its first CR; what follows a lone CR up to the next CR LF is not a line.
    EXPECT_STREQ(in.server, "ab");
    // A LF alone does not end a line: it stays inside the value.
    EXPECT_STREQ(in.session, "s1\nVia2: b");
    EXPECT_STREQ(in.cseq, "3");
}

TEST(HttpFraming, ContentLengthBeyondTheWrittenBodyCarriesZeros) {
    HTTPResponse out;
    out.SetBody("abcdef", 6);
    // Overwrites the first two bytes and leaves the rest of the earlier body in the buffer, so
    // "abcdef" turns into "xycdef".
    out.SetBody("xy", 2);
    // Set after SetBody, which would otherwise put its own length there. The packet then carries
    // ten bytes: the six in the buffer and four zeros.
    out.contentLength = 10;
    ASSERT_NE(out.Serialize(), nullptr);
    const std::string packet = Packet(out);
    // Guards the subtraction below, which would wrap around for a shorter packet.
    ASSERT_GE(packet.size(), 10u);
    EXPECT_EQ(packet.substr(packet.size() - 10), std::string("xycdef") + std::string(4, '\0'));

    // An emptied body serialises as an empty one.
    out.ClearBody();
    out.contentLength = 0;
    ASSERT_NE(out.Serialize(), nullptr);
    EXPECT_EQ(Packet(out), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
}

TEST(HttpFraming, LongHeadIsParsedAsFarAsTheWorkBufferHolds) {
    std::string head = "HTTP/1.1 200 OK\r\nCSeq: 4\r\n";
    // Each padding line is 109 bytes. Twenty of them bring the 26 bytes at the start to 2206, so
    // the Session header begins well beyond byte 2047.
    while (head.size() < 2100) {
        head += "X-Pad: " + std::string(100, 'p') + "\r\n";
    }
    head += "Session: 99\r\n";
    while (head.size() < 3000) {
        head += "X-Pad: " + std::string(100, 'p') + "\r\n";
    }
    head += "\r\n";
    int consumed = 0;
    MessagePtr in = Create(Bytes(head), &consumed);
    ASSERT_NE(in, nullptr);
    // The end of the head is found in the whole input, even though only its first part is parsed
    // for headers, so the message after it would still start at the right place.
    EXPECT_EQ(consumed, static_cast<int>(head.size()));
    EXPECT_STREQ(in->cseq, "4");
    EXPECT_STREQ(in->session, "") << "a header beyond the first 2047 bytes was parsed";
}

TEST(HttpFraming, MalformedContentLengthIsRejectedNotTakenAsNoBody) {
    // In turn: too large for an int, one above the largest int, one above the ceiling of
    // 1073741824, trailing letters, a negative number and no number at all.
    const std::string values[] = {"99999999999", "2147483648", "1073741825", "12abc", "-5", ""};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        const auto bytes = Bytes("HTTP/1.1 200 OK\r\nContent-Length: " + value + "\r\n\r\nxyz");
        HTTPResponse in;
        EXPECT_EQ(in.Parse(bytes.data(), static_cast<int>(bytes.size())), -1);
        for (const auto mode : {HTTPPacketMode::CompleteOnly, HTTPPacketMode::AllowPartialBody}) {
            int consumed = 0;
            EXPECT_EQ(Create(bytes, &consumed, mode), nullptr);
            // -1 stands for a malformed head and -100 for one that is not complete yet, so a
            // caller can give up on the first and read on for the second.
            EXPECT_EQ(consumed, -1);
        }
    }
    // The ceiling itself is a valid (if unfinished) message.
    int consumed = 0;
    MessagePtr atCeiling = Create(Bytes("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n"),
                                  &consumed, HTTPPacketMode::AllowPartialBody);
    ASSERT_NE(atCeiling, nullptr);
    EXPECT_EQ(atCeiling->contentLength, HTTPCommon::kMaxContentLength);
}

TEST(HttpFraming, SerializeRefusesWhatDoesNotFitThePacket) {
    HTTPRequest request;
    request.methodCode = kMethodPost;
    // The fields are filled with long texts to make the head large. The packet then overflows
    // although the body alone would fit it.
    CopyString(sizeof(request.url), std::string(255, 'u').c_str(), request.url);
    CopyString(sizeof(request.authorization), std::string(255, 'a').c_str(), request.authorization);
    CopyString(sizeof(request.transport), std::string(127, 't').c_str(), request.transport);
    CopyString(sizeof(request.accept), std::string(127, 'c').c_str(), request.accept);
    CopyString(sizeof(request.via), std::string(127, 'v').c_str(), request.via);
    CopyString(sizeof(request.session), std::string(63, 's').c_str(), request.session);
    // 8191 bytes is the largest body that is still carried inside the packet.
    const std::string body(HTTPCommon::kMaxBodyLength - 1, 'b');
    request.SetBody(body.data(), static_cast<int>(body.size()));
    request.contentLength = static_cast<int>(body.size());
    EXPECT_EQ(request.Serialize(), nullptr);  // head of ~1050 bytes + 8191 > 9216
    EXPECT_EQ(request.GetPacketLength(), 0);

    // Head + body filling the packet exactly is accepted with its bytes intact.
    request.contentLength = 1;
    ASSERT_NE(request.Serialize(), nullptr);
    // The length of the head while Content-Length has one digit; the single body byte is taken
    // off.
    const int headWithOneDigit = request.GetPacketLength() - 1;
    // Going from one digit to four makes the head 3 bytes longer, so the body has to shrink by as
    // much. A head of 1050 bytes would give 9216 - 1053 = 8163.
    request.contentLength = HTTPCommon::kPacketSize - (headWithOneDigit + 3);  // four digits
    // The sum above holds only if the length really has four digits.
    ASSERT_GE(request.contentLength, 1000);
    ASSERT_NE(request.Serialize(), nullptr);
    EXPECT_EQ(request.GetPacketLength(), HTTPCommon::kPacketSize);
    EXPECT_EQ(request.GetPacket()[HTTPCommon::kPacketSize - 1], 'b');
    // One byte more than the packet holds; the number still has four digits, so the head does not
    // change.
    ++request.contentLength;
    EXPECT_EQ(request.Serialize(), nullptr);

    // A body of 8192 bytes or more travels outside the packet: only the head is in it.
    HTTPRequest large;
    large.methodCode = kMethodPost;
    CopyString(sizeof(large.url), "http://h:1/cuSaveData", large.url);
    // No body is set: the announced length alone decides that the body is sent apart from the
    // packet.
    large.contentLength = 100000;
    ASSERT_NE(large.Serialize(), nullptr);
    const std::string expectedHead =
        "POST http://h:1/cuSaveData HTTP/1.1\r\nContent-Length: 100000\r\n\r\n";
    // The length covers head and body, although the packet holds the head only. Reading that many
    // bytes from GetPacket would run past its end.
    EXPECT_EQ(large.GetPacketLength(), static_cast<int>(expectedHead.size()) + 100000);
    // Read up to the terminator and not through Packet, which would copy the 100000 bytes that are
    // not there.
    EXPECT_EQ(std::string(large.GetPacket()), expectedHead);

    HTTPRequest negative;
    negative.contentLength = -3;
    EXPECT_EQ(negative.Serialize(), nullptr);
}

}  // namespace
