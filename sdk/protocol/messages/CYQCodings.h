#pragma once
// The codings that message classes share: the raw body, the "useless"-only and "session"-only XML
// answers, the "useless"-only and raw requests, the placeholders, and the generic form request, XML
// answer and large-body request, each driven by its class's descriptor row.

#include <cstdint>
#include <memory>
#include <string>

#include "sdk/protocol/messages/CYQFieldCodec.h"
#include "sdk/protocol/messages/CYQMessage.h"
#include "sdk/protocol/messages/CYQOperationList.h"

// Bodies of this size or more do not travel inside the message (see the stream parser).
constexpr int kCYQLargeBody = HTTPCommon::kMaxBodyLength;

// Raw body: the message does not interpret its body. Encode serialises whatever body,
// Content-Type and Content-Length the caller set (0, or -1 when it does not fit the packet).
// Decode: -1 for a bad head, incompleteResult while a body under 8192 bytes is incomplete, else
// the bytes consumed.
int EncodeRawBody(CYQMessage& msg);
int DecodeRawBody(CYQMessage& msg, const char* data, int len, int incompleteResult = -2);
// "useless"-only XML answer: the element "body" with the one attribute "useless".
int EncodeUselessBody(CYQMessageResponse& msg);
int DecodeUselessBody(CYQMessageResponse& msg, const char* data, int len);
// "useless"-only request: body "useless=<useless>".
int EncodeUselessRequest(CYQMessageRequest& msg);
int DecodeUselessRequest(CYQMessageRequest& msg, const char* data, int len);
// Placeholder request: the plain target, no body.
int EncodeUnknownRequest(CYQMessageRequest& msg);
// Placeholders: the raw-body decoding, so that the stream moves past the message.
int DecodeUnknownPacket(CYQMessage& msg, const char* data, int len);

// The field list of the "useless"-only pair.
inline constexpr CYQFieldDesc kCYQUselessField[] = {CYQ_USELESS()};
inline constexpr CYQFieldList kCYQUselessList = {kCYQUselessField, 1};

// Sets the request target "http://<host>:<port>/<operation>", with "?" and the query when asked.
// -1 when the target would not fit or holds a blank or line break.
int CYQSetTarget(CYQMessageRequest& msg, bool questionMark, const std::string& query);
// Places a form or document body and serialises: Content-Length = its size, the given content
// type. -1 when the body or the packet does not fit.
int CYQSerializeBody(CYQMessage& msg, const std::string& body, int contentType);
// Parses the head and checks the body. Returns the bytes consumed with *complete = true when the
// body (under 8192 bytes) is all there, the bytes consumed with *complete = false for a body of
// 8192 bytes or more (read later from the collected body), or -1 / incompleteResult.
int CYQParseMessage(CYQMessage& msg, const char* data, int len, int incompleteResult,
                    bool* complete);

// Placeholders for messages of operations missing from the table (operation 0).
class CYQUnknownPacketRequest : public CYQMessageRequest {
public:
    CYQUnknownPacketRequest() : CYQMessageRequest(CYQOP_invalidOperation, kMethodPost) {}
    int Encode() override { return EncodeUnknownRequest(*this); }
    int Decode(const char* data, int len) override { return DecodeUnknownPacket(*this, data, len); }
};

class CYQUnknownPacketResponse : public CYQMessageResponse {
public:
    CYQUnknownPacketResponse() : CYQMessageResponse(CYQOP_invalidOperation) {}
    int Encode() override { return EncodeRawBody(*this); }
    int Decode(const char* data, int len) override { return DecodeUnknownPacket(*this, data, len); }
};

// Requests without fields: the "useless"-only request body.
class CYQUselessRequest : public CYQMessageRequest {
public:
    int Encode() override { return EncodeUselessRequest(*this); }
    int Decode(const char* data, int len) override {
        return DecodeUselessRequest(*this, data, len);
    }
    int GetFieldLists(CYQFieldList* lists) const override;

protected:
    explicit CYQUselessRequest(int32_t op) : CYQMessageRequest(op, kMethodPost) {}
};

// Requests whose body the classes do not interpret; the target stays empty. Decode gives
// incompleteResult while a body under 8192 bytes is incomplete.
template <int IncompleteResult>
class CYQRawRequest : public CYQMessageRequest {
public:
    int Encode() override { return EncodeRawBody(*this); }
    int Decode(const char* data, int len) override {
        return DecodeRawBody(*this, data, len, IncompleteResult);
    }

protected:
    explicit CYQRawRequest(int32_t op) : CYQMessageRequest(op, kMethodPost) {}
};

// Responses that carry nothing but their status.
class CYQUselessResponse : public CYQMessageResponse {
public:
    int Encode() override { return EncodeUselessBody(*this); }
    int Decode(const char* data, int len) override { return DecodeUselessBody(*this, data, len); }
    int DecodeLargeBody(const char* body, int len) override;
    int GetFieldLists(CYQFieldList* lists) const override;

protected:
    explicit CYQUselessResponse(int32_t op) : CYQMessageResponse(op) {}
};

// Responses whose only value is a session number ("session" attribute, "%lu").
class CYQSessionResponse : public CYQMessageResponse {
public:
    int Encode() override;
    int Decode(const char* data, int len) override;
    int DecodeLargeBody(const char* body, int len) override;
    int GetFieldLists(CYQFieldList* lists) const override;

    uint32_t session = 0;

protected:
    explicit CYQSessionResponse(int32_t op) : CYQMessageResponse(op) {}
};

// Responses whose body the receiving module reads itself (files, record arrays).
class CYQRawResponse : public CYQMessageResponse {
public:
    int Encode() override { return EncodeRawBody(*this); }
    int Decode(const char* data, int len) override { return DecodeRawBody(*this, data, len); }

protected:
    explicit CYQRawResponse(int32_t op) : CYQMessageResponse(op) {}
};

// Where a request carries its pairs.
enum class CYQTarget : uint8_t {
    Plain,  // "http://h:p/op", pairs in the body
    QMark,  // "http://h:p/op?", pairs still in the body
    Query,  // "http://h:p/op?<pairs>", the body list (if any) in the body
};

// Irregular ends of a form request.
enum CYQFormFlag : uint8_t {
    CYQFormQueryAmp = 1,       // the query's last pair keeps its '&'
    CYQFormBodyAmp = 2,        // the body's last pair keeps its '&'
    CYQFormQueryOptional = 4,  // a received target without '?' reads no query (else: -1)
};

// Descriptor row of a form request.
struct CYQRequestDesc {
    int method;
    CYQTarget target;
    uint8_t flags;       // CYQFormFlag
    uint16_t tokenRoom;  // characters a received pair is cut to (unless read whole)
    CYQFieldList query;
    CYQFieldList body;
};

// A request whose pairs the descriptor lists. Encode builds the target and body afresh on every
// call; it fails (-1) when a value would break the form (see CYQWriteForm). Decode fails (-1)
// as CYQReadForm says, besides a bad head or an incomplete body.
class CYQFormRequest : public CYQMessageRequest {
public:
    int Encode() override;
    int Decode(const char* data, int len) override;
    int DecodeLargeBody(const char* body, int len) override;
    int GetFieldLists(CYQFieldList* lists) const override;

protected:
    CYQFormRequest(int32_t op, const CYQRequestDesc& desc)
        : CYQMessageRequest(op, desc.method), m_desc(desc) {}

private:
    const CYQRequestDesc& m_desc;
};

// Descriptor row of an XML answer.
struct CYQXmlDesc {
    CYQFieldList fields;
    int incompleteResult;  // -1, or -2 where a short body under 8192 bytes is waited for
};

class CYQXmlResponse : public CYQMessageResponse {
public:
    // 0, or -1 when the document cannot be printed into the body (8192 bytes).
    int Encode() override;
    int Decode(const char* data, int len) override;
    int DecodeLargeBody(const char* body, int len) override;
    int GetFieldLists(CYQFieldList* lists) const override;

protected:
    CYQXmlResponse(int32_t op, const CYQXmlDesc& desc) : CYQMessageResponse(op), m_desc(desc) {}

private:
    const CYQXmlDesc& m_desc;
};

// Descriptor row of a large-body request: the pairs, then the payload as the last pair.
struct CYQLargeDesc {
    CYQFieldList fields;
    const char* payloadKey;
    bool payloadBytes;     // the payload is copied byte for byte (else as text to its first NUL)
    int incompleteResult;  // Decode result for a body under 8192 bytes not yet complete
};

// A request whose body (pairs and a payload of any size) is built apart from the message and
// sent after its head: SetData, BuildBody, then the send path places or sends GetLargeBody().
// Encode and Decode are the raw-body coding; the request target stays empty.
class CYQLargeRequest : public CYQMessageRequest {
public:
    int Encode() override { return EncodeRawBody(*this); }
    int Decode(const char* data, int len) override;
    int GetFieldLists(CYQFieldList* lists) const override;

    // Keeps a private copy of the payload (any bytes); no data or length 0 keeps none.
    // 0, or -1 when the copy cannot be allocated.
    int SetData(int length, const char* data);
    // Builds the body buffer: the pairs and the payload, then zero bytes up to payload length +
    // 1024. -1 when a length is set without a payload, a text value would break the form, or the
    // buffer cannot be allocated.
    int BuildBody();
    const char* GetLargeBody() const { return m_body.get(); }
    int GetLargeBodyLength() const { return static_cast<int>(m_bodyCapacity); }
    const char* GetData() const { return m_data.get(); }

    uint32_t dataLength = 0;  // payload length

protected:
    CYQLargeRequest(int32_t op, const CYQLargeDesc& desc)
        : CYQMessageRequest(op, kMethodPost), m_desc(desc) {}

private:
    const CYQLargeDesc& m_desc;
    std::unique_ptr<char[]> m_data;
    std::unique_ptr<char[]> m_body;
    uint32_t m_bodyCapacity = 0;
};

// Descriptor rows: a scope per class names it "Self" for the field macros.
#define CYQ_FIELDS_OF(Class, ...)                                                     \
    namespace Class##Row {                                                            \
        using Self = Class;                                                           \
        constexpr CYQFieldDesc kFields[] = {__VA_ARGS__};                             \
        constexpr CYQFieldList kList = {kFields, sizeof kFields / sizeof kFields[0]}; \
    }

// A form request with every pair in the body (target Plain or QMark).
#define CYQ_REQUEST_ROW(Class, op, method, target, room, ...)                           \
    CYQ_FIELDS_OF(Class, __VA_ARGS__)                                                   \
    constexpr CYQRequestDesc k##Class = {method, CYQTarget::target, 0,                  \
                                         room,   {nullptr, 0},      Class##Row::kList}; \
    Class::Class() : CYQFormRequest(CYQOP_##op, k##Class) {}

// A POST request with every pair in the body, the last one followed by '&'.
#define CYQ_AMP_REQUEST_ROW(Class, op, room, ...)                                           \
    CYQ_FIELDS_OF(Class, __VA_ARGS__)                                                       \
    constexpr CYQRequestDesc k##Class = {kMethodPost, CYQTarget::Plain, CYQFormBodyAmp,     \
                                         room,        {nullptr, 0},     Class##Row::kList}; \
    Class::Class() : CYQFormRequest(CYQOP_##op, k##Class) {}

// A request with its pairs in the query; the body carries the pair "useless" or nothing. flags:
// CYQFormQueryAmp, CYQFormQueryOptional.
#define CYQ_QUERY_ROW_OF(Class, op, method, flags, withUseless, room, ...)                    \
    CYQ_FIELDS_OF(Class, __VA_ARGS__)                                                         \
    constexpr CYQRequestDesc k##Class = {                                                     \
        method, CYQTarget::Query,  flags,                                                     \
        room,   Class##Row::kList, withUseless ? kCYQUselessList : CYQFieldList{nullptr, 0}}; \
    Class::Class() : CYQFormRequest(CYQOP_##op, k##Class) {}
// A GET request with its pairs in the query.
#define CYQ_QUERY_ROW(Class, op, endsWithAmp, withUseless, room, ...)                         \
    CYQ_QUERY_ROW_OF(Class, op, kMethodGet, (endsWithAmp) ? CYQFormQueryAmp : 0, withUseless, \
                     room, __VA_ARGS__)

#define CYQ_XML_ROW_OF(Class, Base, op, incompleteResult, ...)             \
    CYQ_FIELDS_OF(Class, __VA_ARGS__)                                      \
    constexpr CYQXmlDesc k##Class = {Class##Row::kList, incompleteResult}; \
    Class::Class() : Base(CYQOP_##op, k##Class) {}
#define CYQ_XML_ROW(Class, op, incompleteResult, ...) \
    CYQ_XML_ROW_OF(Class, CYQXmlResponse, op, incompleteResult, __VA_ARGS__)

#define CYQ_LARGE_ROW(Class, op, payloadKey, payloadBytes, incompleteResult, ...)   \
    CYQ_FIELDS_OF(Class, __VA_ARGS__)                                               \
    constexpr CYQLargeDesc k##Class = {Class##Row::kList, payloadKey, payloadBytes, \
                                       incompleteResult};                           \
    Class::Class() : CYQLargeRequest(CYQOP_##op, k##Class) {}

// Classes without fields of their own, one line each.
#define CYQ_USELESS_RESPONSE(Class, op)             \
    class Class : public CYQUselessResponse {       \
    public:                                         \
        Class() : CYQUselessResponse(CYQOP_##op) {} \
    };
#define CYQ_SESSION_RESPONSE(Class, op)             \
    class Class : public CYQSessionResponse {       \
    public:                                         \
        Class() : CYQSessionResponse(CYQOP_##op) {} \
    };
#define CYQ_RAW_RESPONSE(Class, op)             \
    class Class : public CYQRawResponse {       \
    public:                                     \
        Class() : CYQRawResponse(CYQOP_##op) {} \
    };
// Form requests whose one own field is the 32-bit number member (their rows give key and form).
#define CYQ_NUMBER_REQUEST(Class, member) \
    class Class : public CYQFormRequest { \
    public:                               \
        Class();                          \
        uint32_t member = 0;              \
    };
#define CYQ_USELESS_REQUEST(Class, op)             \
    class Class : public CYQUselessRequest {       \
    public:                                        \
        Class() : CYQUselessRequest(CYQOP_##op) {} \
    };
// Raw-body requests: incompleteResult -2 (the raw-body coding) or -1.
#define CYQ_RAW_REQUEST(Class, op, incompleteResult)             \
    class Class : public CYQRawRequest<incompleteResult> {       \
    public:                                                      \
        Class() : CYQRawRequest<incompleteResult>(CYQOP_##op) {} \
    };
