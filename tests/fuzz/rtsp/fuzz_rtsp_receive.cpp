// Received bytes of any shape through the RTSP client's cutting into frames and messages, in
// pieces whose sizes the first input byte chooses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/protocol/rtsp/RTSPClient.h"

namespace {

constexpr size_t kMaxReceives = 64;

class CheckingListener : public IRTSPListener {
public:
    int onResponse(int, int, CRTSPPdu* pdu) override { return Check(pdu); }
    int onSetup(int, int, CRTSPPdu* pdu) override { return Check(pdu); }
    int onPlay(int, int, CRTSPPdu* pdu) override { return Check(pdu); }
    int onRTPData(int, int, const char* payload, int length, int channel) override {
        if (length < 0 || length > 65535 || channel < 0 || channel > 255 ||
            (length > 0 && payload == nullptr)) {
            __builtin_trap();
        }
        volatile char last = length > 0 ? payload[length - 1] : 0;
        (void)last;
        return 0;
    }

private:
    static int Check(CRTSPPdu* pdu) {
        if (pdu->GetMessage() == nullptr || pdu->GetRawLength() <= 0 ||
            pdu->GetRawLength() > CRTSPBuffer::kSize) {
            __builtin_trap();
        }
        return 0;
    }
};

// One client for the process: building one costs far more than trying a short input (its
// receive block alone is half a megabyte). Each input ends with the connection closing, which
// empties what the input left unread, so that no input sees another's bytes.
CRTSPClient& Client() {
    static CheckingListener listener;
    static CRTSPClient* client = [] {
        auto* made = new CRTSPClient(&listener);
        made->SetDiagnosticSink([](const char*) {});
        return made;
    }();
    return *client;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // At most kMaxReceives receives: bytes that are no message are looked through again at each
    // receive, so that an input cut finer costs its length squared and tries nothing new.
    const size_t piece =
        std::max<size_t>(1 + data[0] * 16, (size + kMaxReceives - 1) / kMaxReceives);
    CRTSPClient& client = Client();
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        // An exact-size copy of each receive, so that a read past it is caught.
        std::vector<char> bytes(data + at, data + at + n);
        client.onData(0, 3, bytes.data(), static_cast<int>(n));
    }
    client.onClose(0, 3);
    return 0;
}
