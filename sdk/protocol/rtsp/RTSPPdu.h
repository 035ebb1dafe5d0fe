#pragma once
// Reference-counted RTSP protocol data units: a parsed or built RTSP message with its raw
// bytes, or raw bytes alone (an interleaved frame to send).

#include <memory>

#include "sdk/protocol/http/HTTPRequest.h"
#include "sdk/protocol/http/HTTPResponse.h"

// Owned by its reference count (PQ_IAddRefAble): a new PDU starts at 0; whoever keeps it adds a
// reference and releases it when done. Destroying a PDU releases its message and frees its raw
// bytes.
class CRTSPPdu : public PQ_IAddRefAble {
public:
    // A raw PDU: no message.
    CRTSPPdu() = default;
    ~CRTSPPdu() override;

    // The wrapped message, or null for a raw PDU.
    HTTPCommon* GetMessage() const { return m_message; }
    const char* GetRawData() const { return m_raw.get(); }
    int GetRawLength() const { return m_rawLength; }
    // Replaces the raw bytes with prefixLength bytes of prefix (when given) followed by length
    // bytes of data. -1 for negative lengths, a null data with a positive length, or a total
    // beyond int; else 0.
    int SetRawData(int prefixLength, const char* data, int length, const char* prefix = nullptr);

protected:
    // Wraps message (adding one reference) and marks it RTSP.
    explicit CRTSPPdu(HTTPCommon* message);

private:
    HTTPCommon* m_message = nullptr;
    std::unique_ptr<char[]> m_raw;
    int m_rawLength = 0;
};

// A request: wraps the given request, or a new empty one.
class CRTSPRequestPdu : public CRTSPPdu {
public:
    explicit CRTSPRequestPdu(HTTPRequest* request = nullptr);
    HTTPRequest* GetRequest() const { return static_cast<HTTPRequest*>(GetMessage()); }
};

// A response: wraps the given response, or a new empty one.
class CRTSPResponsePdu : public CRTSPPdu {
public:
    explicit CRTSPResponsePdu(HTTPResponse* response = nullptr);
};
