// HTTPStreamAssembler: responses put together from reads of any size, their bodies handed on
// piece by piece and never past their Content-Length, and responses that cannot be read.
#include "embed/picturemaps/HTTPStreamAssembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/embed/picturemaps/HTTPStreamTestSupport.h"
#include "tests/support/FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using sendral::test::DataEvent;
using sendral::test::EndEvent;
using sendral::test::Ok;
using sendral::test::Pattern;
using sendral::test::Response;
using sendral::test::StreamEvent;
using sendral::test::StreamEventLog;

constexpr int kListenerId = 3;
constexpr int kBroken = HTTPStreamAssembler::kStreamBroken;

// One case: the reads, in order, and every listener call they must cause.
struct AssemblyCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<StreamEvent> events;
    int lastResult = 0;  // of the last OnData
};

StreamEvent Data(int cseq, const std::string& bytes, size_t contentLength) {
    return DataEvent(kListenerId, cseq, bytes, static_cast<int>(contentLength));
}
StreamEvent End(int cseq, int status) {
    return EndEvent(kListenerId, cseq, status);
}
StreamEvent Broken() {
    return sendral::test::BrokenEvent(kListenerId);
}

std::vector<AssemblyCase> Cases() {
    std::vector<AssemblyCase> cases;
    {
        // 20,000 body bytes in three reads: the part that came with the head, then each read.
        const std::string body = Pattern(20000);
        const std::string all = Ok(1, body);
        const size_t head = all.size() - body.size();
        cases.push_back(
            {"TwentyThousandBytesInThreeReads",
             {all.substr(0, head + 5000), all.substr(head + 5000, 8000), all.substr(head + 13000)},
             {Data(1, body.substr(0, 5000), 20000), Data(1, body.substr(5000, 8000), 20000),
              Data(1, body.substr(13000), 20000), End(1, 200)}});
    }
    cases.push_back({"TwoResponsesInOneRead",
                     {Ok(1, "first") + Ok(2, "second")},
                     {Data(1, "first", 5), End(1, 200), Data(2, "second", 6), End(2, 200)}});
    {
        // The parse holds 8192 body bytes; the other 808 come from the buffer, and the second
        // response is parsed from the byte after them.
        const std::string body = Pattern(9000);
        cases.push_back({"NineThousandThenASecondResponse",
                         {Ok(4, body) + Ok(5, "next")},
                         {Data(4, body.substr(0, 8192), 9000), Data(4, body.substr(8192), 9000),
                          End(4, 200), Data(5, "next", 4), End(5, 200)}});
    }
    cases.push_back(
        {"NotFoundWithABody",
         {Response("HTTP/1.1 404 Not Found", "Content-Length: 9\r\nCSeq: 6\r\n", "Not Found")},
         {Data(6, "Not Found", 9), End(6, 404)}});
    cases.push_back({"NoCSeqIsRequestZero",
                     {Response("HTTP/1.1 200 OK", "Content-Length: 3\r\n", "abc")},
                     {Data(0, "abc", 3), End(0, 200)}});
    cases.push_back({"HeadSplitAcrossReads",
                     {"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 2\r\nCSeq: 7\r\n\r", "\nhi"},
                     {Data(7, "hi", 2), End(7, 200)}});
    {
        // One read longer than the buffer is fed in parts that fit: every byte, in order.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 69950\r\nCSeq: 8\r\n\r\n";
        const std::string body = Pattern(70000 - head.size(), 8);
        const std::string read = Ok(8, body);
        EXPECT_EQ(read.size(), 70000u);
        // The first part fills the buffer: the head with the 8192 bytes it holds, then the
        // rest of the buffer; then what did not fit.
        const size_t buffered = HTTPStreamAssembler::kBufferSize - 1 - head.size() - 8192;
        cases.push_back({"SeventyThousandBytesInOneRead",
                         {read},
                         {Data(8, body.substr(0, 8192), body.size()),
                          Data(8, body.substr(8192, buffered), body.size()),
                          Data(8, body.substr(8192 + buffered), body.size()), End(8, 200)}});
    }
    {
        // A buffer that fills without a whole head is dropped; the next bytes start again.
        cases.push_back({"FullBufferWithoutAHeadIsDropped",
                         {std::string(HTTPStreamAssembler::kBufferSize - 1, 'x'), Ok(9, "ok")},
                         {Data(9, "ok", 2), End(9, 200)}});
    }
    cases.push_back({"NegativeContentLengthFails",
                     {Response("HTTP/1.1 200 OK", "Content-Length: -5\r\nCSeq: 2\r\n", "abcde")},
                     {Broken(), End(0, 400)},
                     kBroken});
    cases.push_back(
        {"HugeContentLengthFails",
         {Response("HTTP/1.1 200 OK", "Content-Length: 99999999999\r\nCSeq: 2\r\n", "abcde")},
         {Broken(), End(0, 400)},
         kBroken});
    {
        // Headers past the parser's 2047 bytes would be lost: the response is not read at all.
        const std::string filler = "X-Filler: " + std::string(2040, 'f') + "\r\n";
        cases.push_back(
            {"HeadOverTheParsersLimitDeliversNothing",
             {Response("HTTP/1.1 200 OK", "Content-Length: 3\r\nCSeq: 2\r\n" + filler, "abc")},
             {Broken(), End(2, 400)},
             kBroken});
    }
    return cases;
}

void PrintTo(const AssemblyCase& c, std::ostream* out) {
    *out << c.name;
}

class HTTPStreamAssemblerTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(HTTPStreamAssemblerTest, HandsOnEveryBodyPieceAndEnd) {
    const AssemblyCase& c = GetParam();
    StreamEventLog log;
    sendral::test::RecordingStreamListener listener(log);
    auto assembler = std::make_unique<HTTPStreamAssembler>(kListenerId, &listener);
    int result = 0;
    for (const std::string& read : c.reads) {
        result = assembler->OnData(read.data(), static_cast<int>(read.size()));
    }
    EXPECT_EQ(result, c.lastResult);
    EXPECT_EQ(log.Events(), c.events);
}

INSTANTIATE_TEST_SUITE_P(Reads, HTTPStreamAssemblerTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HTTPStreamAssembler, ResetForgetsTheResponseInProgress) {
    StreamEventLog log;
    sendral::test::RecordingStreamListener listener(log);
    auto assembler = std::make_unique<HTTPStreamAssembler>(kListenerId, &listener);
    const std::string first = Ok(1, "0123456789");
    assembler->OnData(first.data(), static_cast<int>(first.size()) - 4);
    assembler->Reset();
    // A new connection's response is read from its own first byte.
    const std::string second = Ok(2, "new");
    EXPECT_EQ(assembler->OnData(second.data(), static_cast<int>(second.size())), 0);
    EXPECT_EQ(log.Events(),
              (std::vector<StreamEvent>{Data(1, "012345", 10), Data(2, "new", 3), End(2, 200)}));
    EXPECT_EQ(assembler->Buffered(), 0);
}

// Every fuzz seed through the fuzz driver, whose checks stop the program on a fault.
TEST(HTTPStreamAssembler, FuzzSeedsPassTheDriverChecks) {
    EXPECT_GE(sendral::test::RunFuzzSeeds(HTTP_STREAM_SEEDS, LLVMFuzzerTestOneInput), 8);
}

}  // namespace
