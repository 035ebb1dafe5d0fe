// Received bytes of any shape through the RTSP client's cutting into frames and messages, in
// pieces whose sizes the first input byte chooses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/protocol/RTSPClient.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t piece = 1 + data[0] * 16;
    CheckingListener listener;
    CRTSPClient client(&listener);
    client.SetDiagnosticSink([](const char*) {});
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        // An exact-size copy of each receive, so that a read past it is caught.
        std::vector<char> bytes(data + at, data + at + n);
        client.onData(0, 3, bytes.data(), static_cast<int>(n));
    }
    return 0;
}
