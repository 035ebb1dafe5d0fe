// Messages per second through the HTTP framing: a typical platform request (key=value body)
// and answer (XML body), each serialised and parsed back, with the envelope's extra header.
#include <benchmark/benchmark.h>

#include <string>

#include "sdk/protocol/http/CreateHTTPPacket.h"
#include "sdk/protocol/http/HTTPRequest.h"
#include "sdk/protocol/http/HTTPResponse.h"

namespace {

// Times the two directions of the HTTP framing separately, for a request and an answer, plus the
// factory that recognises an answer in a buffer. The serialising benchmarks fill one message and
// serialise it again and again. The parsing ones first make the wire bytes with Wire, outside the
// timed loop, then parse them into a new object per iteration. PlatformMessage adds the envelope
// line on the way out and counts such lines on the way in, which lets ParseFresh check that the
// header survived the trip.
const char kDataParamLine[] =
    "Data_Param:version=1.0.0.0&operation=cuGetRecordFileList&session=1207&sequence=88"
    "&unit=OP_CLIENT&id=3\r\n";

// A message carrying the envelope line, as every platform message does.
template <typename Base>
class PlatformMessage : public Base {
public:
    int OnExtHeader(const char* line) override {
        ++extLines;
        return 0;
    }
    int AddExtHeaders() override {
        // The line already ends in CRLF, so it goes in as it stands. The this-> is required
        // because PacketBuffer comes from a base class that depends on the template parameter.
        AppendString(this->PacketBuffer(), kDataParamLine);
        return 0;
    }
    // Nothing resets this count, so the check for exactly one line holds only for an object that
    // parses a single message.
    int extLines = 0;
};

std::string RequestBody() {
    return "cameraid=0012300000000101&begintime=1700000000&endtime=1700086400&rectype=255"
           "&recmode=0&ssId=SS-01&index=0&count=64&useless=1";
}

std::string AnswerBody() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<RecordList count=\"16\">\r\n";
    // The number of records must match the count attribute written in the opening tag above.
    for (int i = 0; i < 16; ++i) {
        xml += "<Record filename=\"/rec/2023/11/15/ch01_" + std::to_string(i) +
               ".ps\" begintime=\"1700000000\" endtime=\"1700003600\" fileLength=\"52428800\" "
               "rectype=\"1\"/>\r\n";
    }
    return xml + "</RecordList>\r\n";
}

void FillRequest(HTTPRequest& request, const std::string& body) {
    request.methodCode = kMethodPost;
    CopyString(sizeof(request.url), "http://10.20.30.40:6001/cuGetRecordFileList", request.url);
    request.contentTypeCode = kContentTypeOctetStream;
    request.SetBody(body.data(), static_cast<int>(body.size()));
    // The length is set beside the body here, so a change to one must be made to the other.
    request.contentLength = static_cast<int>(body.size());
}

void FillAnswer(HTTPResponse& answer, const std::string& body) {
    answer.contentTypeCode = kContentTypeTextXml;
    answer.SetBody(body.data(), static_cast<int>(body.size()));
    answer.contentLength = static_cast<int>(body.size());
}

template <typename Message>
std::string Wire(Message& message) {
    message.Serialize();
    // Copied by explicit length, so a zero byte in the packet would not cut it short.
    return std::string(message.GetPacket(), static_cast<size_t>(message.GetPacketLength()));
}

void BM_SerializeRequest(benchmark::State& state) {
    const std::string body = RequestBody();
    // Filled once before the loop, so the time covers Serialize and not the copying of the body.
    PlatformMessage<HTTPRequest> request;
    FillRequest(request, body);
    for (auto _ : state) {
        benchmark::DoNotOptimize(request.Serialize());
    }
    state.SetItemsProcessed(state.iterations());
    // Uses the length of the last packet for every iteration, which is right as long as Serialize
    // rebuilds the packet instead of adding to it.
    state.SetBytesProcessed(state.iterations() * request.GetPacketLength());
}
BENCHMARK(BM_SerializeRequest);

void BM_SerializeAnswer(benchmark::State& state) {
    const std::string body = AnswerBody();
    PlatformMessage<HTTPResponse> answer;
    FillAnswer(answer, body);
    for (auto _ : state) {
        benchmark::DoNotOptimize(answer.Serialize());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * answer.GetPacketLength());
}
BENCHMARK(BM_SerializeAnswer);

// Parsing into a fresh object per message, as a stream parser does.
template <typename Message>
void ParseFresh(benchmark::State& state, const std::string& wire) {
    for (auto _ : state) {
        // Allocation and release are inside the timed loop on purpose, being part of the cost per
        // message.
        auto* message = new Message();
        const int consumed = message->Parse(wire.data(), static_cast<int>(wire.size()));
        benchmark::DoNotOptimize(consumed);
        // Two conditions must hold: the parser used up the whole input, and it reported the
        // envelope line exactly once. SkipWithError does not leave the loop body, so the delete
        // below still runs.
        if (consumed != static_cast<int>(wire.size()) || message->extLines != 1) {
            state.SkipWithError("message not parsed whole");
        }
        delete message;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(wire.size()));
}

void BM_ParseRequest(benchmark::State& state) {
    PlatformMessage<HTTPRequest> source;
    FillRequest(source, RequestBody());
    // Wire runs while the arguments are evaluated, before timing starts, and its temporary string
    // lives until ParseFresh returns.
    ParseFresh<PlatformMessage<HTTPRequest>>(state, Wire(source));
}
BENCHMARK(BM_ParseRequest);

void BM_ParseAnswer(benchmark::State& state) {
    PlatformMessage<HTTPResponse> source;
    FillAnswer(source, AnswerBody());
    ParseFresh<PlatformMessage<HTTPResponse>>(state, Wire(source));
}
BENCHMARK(BM_ParseAnswer);

// Recognising an answer at the front of a received buffer (the factory path).
void BM_CreatePacketAnswer(benchmark::State& state) {
    PlatformMessage<HTTPResponse> source;
    FillAnswer(source, AnswerBody());
    const std::string wire = Wire(source);
    for (auto _ : state) {
        int consumed = 0;
        HTTPCommon* message =
            CreateHTTPPacket(wire.data(), static_cast<int>(wire.size()), &consumed);
        // Leaving here needs no delete, since there is no object. Otherwise the loop owns the
        // message and frees it.
        if (message == nullptr) {
            state.SkipWithError("answer not recognised");
            break;
        }
        delete message;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreatePacketAnswer);

}  // namespace

BENCHMARK_MAIN();
