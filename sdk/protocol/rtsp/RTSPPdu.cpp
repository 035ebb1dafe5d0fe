// The RTSP units: holding a message, and setting raw bytes behind an optional prefix.

#include "sdk/protocol/rtsp/RTSPPdu.h"

#include <climits>
#include <cstring>

// Ties a message's lifetime to its PDU and stores raw bytes as one contiguous block. The reference
// taken here is given back in the destructor. The request and response types pass a new message
// when given none, so theirs is never null.
CRTSPPdu::CRTSPPdu(HTTPCommon* message) : m_message(message) {
    if (m_message != nullptr) {
        m_message->AddRef();
        m_message->SetRTSP();
    }
}

CRTSPPdu::~CRTSPPdu() {
    if (m_message != nullptr) {
        m_message->Release();
    }
}

int CRTSPPdu::SetRawData(int prefixLength, const char* data, int length, const char* prefix) {
    // The sum is formed in long long, because two large ints would overflow before they could be
    // compared.
    if (prefixLength < 0 || length < 0 || (data == nullptr && length > 0) ||
        static_cast<long long>(prefixLength) + length > INT_MAX) {
        return -1;
    }
    const int total = prefixLength + length;
    std::unique_ptr<char[]> raw(new char[total > 0 ? total : 1]);
    if (prefix != nullptr && prefixLength > 0) {
        std::memcpy(raw.get(), prefix, static_cast<size_t>(prefixLength));
    } else if (prefixLength > 0) {
        // A prefix length without a prefix reserves zeroed bytes in front of the data.
        std::memset(raw.get(), 0, static_cast<size_t>(prefixLength));
    }
    if (length > 0) {
        std::memcpy(raw.get() + prefixLength, data, static_cast<size_t>(length));
    }
    // Replaced only after copying, so data may point into the old block.
    m_raw = std::move(raw);
    m_rawLength = total;
    return 0;
}

CRTSPRequestPdu::CRTSPRequestPdu(HTTPRequest* request)
    : CRTSPPdu(request != nullptr ? request : new HTTPRequest()) {}

CRTSPResponsePdu::CRTSPResponsePdu(HTTPResponse* response)
    : CRTSPPdu(response != nullptr ? response : new HTTPResponse()) {}
