// The shared codings of message classes: raw, "useless", session, form, XML and large bodies.

#include "sdk/protocol/messages/CYQCodings.h"

#include <string.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// One row serves every class made with CYQ_SESSION_RESPONSE, because the member pointer names the
// base class that holds the number.
constexpr CYQFieldDesc kSessionField[] = {
    {"session", CYQFieldType::U32, 0, 4, 1,
     &CYQFieldAt<CYQSessionResponse, &CYQSessionResponse::session>, nullptr}};
constexpr CYQFieldList kSessionList = {kSessionField, 1};

// A DecodeUselessRequest value has room for 63 characters.
constexpr size_t kUselessRoom = 63;

// The document is printed in full before the message is touched, so a field that cannot be written
// leaves the HTTP part as it was.
int EncodeXml(CYQMessage& msg, const CYQFieldList& list) {
    std::string doc;
    if (CYQWriteXml(msg, list, doc) != 0) {
        return -1;
    }
    return CYQSerializeBody(msg, doc, kContentTypeTextXml);
}

int DecodeXml(CYQMessage& msg, const CYQFieldList& list, const char* data, int len,
              int incompleteResult) {
    bool complete = false;
    const int n = CYQParseMessage(msg, data, len, incompleteResult, &complete);
    // A large body also leaves here, with a positive count and its fields still unread; they are
    // filled later through DecodeLargeBody.
    if (n < 0 || !complete) {
        return n;
    }
    int bodyLength = 0;
    const char* body = msg.Http().GetBody(&bodyLength);
    // The caller needs the consumed byte count to move on in the stream, so a good read gives n
    // and not the 0 of CYQReadXml.
    return CYQReadXml(msg, list, {body, static_cast<size_t>(bodyLength)}) == 0 ? n : -1;
}

// Overwrites a text's bytes with zeros when it leaves the scope.
class WipedOnExit {
public:
    // Keeps a reference, so the text must outlive this object. Only the string's final buffer is
    // wiped: a text that grew by reallocation would leave older copies behind.
    explicit WipedOnExit(std::string& text) : m_text(text) {}
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;
    ~WipedOnExit() { explicit_bzero(&m_text[0], m_text.size()); }

private:
    std::string& m_text;
};

}  // namespace

int CYQSetTarget(CYQMessageRequest& msg, bool questionMark, const std::string& query) {
    char name[32];
    msg.GetOperationName(name, sizeof name);
    char target[sizeof msg.url + 1];
    const int n =
        snprintf(target, sizeof target, "http://%s:%d/%s%s%s", msg.host, static_cast<int>(msg.port),
                 name, questionMark ? "?" : "", query.c_str());
    // The comparison also refuses a text of exactly sizeof url characters, which would leave no
    // room for the NUL. A blank or line break would end the target early in the request line.
    if (n < 0 || static_cast<size_t>(n) >= sizeof msg.url || strpbrk(target, " \r\n") != nullptr) {
        return -1;
    }
    memcpy(msg.url, target, static_cast<size_t>(n) + 1);
    return 0;
}

int CYQSerializeBody(CYQMessage& msg, const std::string& body, int contentType) {
    HTTPCommon& http = msg.Http();
    // The limit itself is refused: 8191 bytes is the largest body that travels inside the message,
    // matching the receiving side, which treats 8192 and up as large.
    if (http.SetBody(body.data(), static_cast<int>(body.size())) != 0 ||
        body.size() >= static_cast<size_t>(kCYQLargeBody)) {
        return -1;
    }
    if (body.empty()) {
        http.ClearBody();
    }
    // Type and length must be set before Serialize, which prints the head from them.
    http.contentTypeCode = contentType;
    http.contentLength = static_cast<int>(body.size());
    return http.Serialize() != nullptr ? 0 : -1;
}

int CYQParseMessage(CYQMessage& msg, const char* data, int len, int incompleteResult,
                    bool* complete) {
    HTTPCommon& http = msg.Http();
    const int n = http.Parse(data, len);
    *complete = false;
    if (n < 0) {
        return -1;
    }
    // This test must come before the next one: a large body is never held whole in the message, so
    // it would be reported as incomplete each time.
    if (http.contentLength >= kCYQLargeBody) {
        return n;  // the stream parser collects the body and calls DecodeLargeBody
    }
    if (http.GetBodyLength() < http.contentLength) {
        return incompleteResult;
    }
    *complete = true;
    return n;
}

int EncodeRawBody(CYQMessage& msg) {
    return msg.Http().Serialize() != nullptr ? 0 : -1;
}

int DecodeRawBody(CYQMessage& msg, const char* data, int len, int incompleteResult) {
    bool complete = false;
    return CYQParseMessage(msg, data, len, incompleteResult, &complete);
}

int DecodeUnknownPacket(CYQMessage& msg, const char* data, int len) {
    return DecodeRawBody(msg, data, len, -2);
}

int EncodeUselessBody(CYQMessageResponse& msg) {
    return EncodeXml(msg, kCYQUselessList);
}

int DecodeUselessBody(CYQMessageResponse& msg, const char* data, int len) {
    return DecodeXml(msg, kCYQUselessList, data, len, -1);
}

int EncodeUselessRequest(CYQMessageRequest& msg) {
    std::string body;
    if (CYQSetTarget(msg, false, "") != 0 ||
        CYQWriteForm(msg, kCYQUselessList, body, CYQFormPlace::Body, false) != 0) {
        return -1;
    }
    return CYQSerializeBody(msg, body, kContentTypeOctetStream);
}

int DecodeUselessRequest(CYQMessageRequest& msg, const char* data, int len) {
    bool complete = false;
    const int n = CYQParseMessage(msg, data, len, -1, &complete);
    if (n < 0 || !complete) {
        return n;
    }
    int bodyLength = 0;
    const char* body = msg.GetBody(&bodyLength);
    const std::string text(body, static_cast<size_t>(bodyLength));
    // When the key is absent, eq is npos as well and the field keeps its former value; the request
    // still counts as decoded.
    const size_t at = text.find("useless");
    const size_t eq = at == std::string::npos ? at : text.find('=', at);
    if (eq != std::string::npos) {
        const std::string value = text.substr(eq + 1, kUselessRoom);
        const CYQView v = CYQTrim({value.data(), value.size()});
        // Cuts the trimmed value to the field's size less one, leaving room for the NUL written
        // below.
        const size_t m = v.size < sizeof msg.useless - 1 ? v.size : sizeof msg.useless - 1;
        memcpy(msg.useless, v.data, m);
        msg.useless[m] = '\0';
    }
    return n;
}

int EncodeUnknownRequest(CYQMessageRequest& msg) {
    if (CYQSetTarget(msg, false, "") != 0) {
        return -1;
    }
    msg.contentTypeCode = kContentTypeNone;
    return CYQSerializeBody(msg, "", kContentTypeNone);
}

// Returns the reader's own result, not a byte count, since the stream parser has already taken the
// body off the stream.
int CYQUselessResponse::DecodeLargeBody(const char* body, int len) {
    return CYQReadXml(*this, kCYQUselessList, {body, static_cast<size_t>(len)});
}

int CYQSessionResponse::Encode() {
    return EncodeXml(*this, kSessionList);
}

int CYQSessionResponse::Decode(const char* data, int len) {
    return DecodeXml(*this, kSessionList, data, len, -1);
}

int CYQSessionResponse::DecodeLargeBody(const char* body, int len) {
    return CYQReadXml(*this, kSessionList, {body, static_cast<size_t>(len)});
}

int CYQFormRequest::Encode() {
    // The form text may hold a password: room for the largest body a packet takes is reserved,
    // so that it is written once, and it is wiped before it is given back.
    std::string query;
    std::string body;
    query.reserve(HTTPCommon::kMaxBodyLength);
    body.reserve(HTTPCommon::kMaxBodyLength);
    // Declared after both strings, so the guards run before the strings are freed, on the failure
    // returns as well.
    const WipedOnExit wipeQuery(query);
    const WipedOnExit wipeBody(body);
    const bool inQuery = m_desc.target == CYQTarget::Query;
    if (inQuery && CYQWriteForm(*this, m_desc.query, query, CYQFormPlace::Query,
                                (m_desc.flags & CYQFormQueryAmp) != 0) != 0) {
        return -1;
    }
    // Any target but Plain gets the "?"; for QMark the query is still empty here, so the target
    // simply ends in it. The target must be in place before the body is serialised, as the head
    // carries it.
    if (CYQWriteForm(*this, m_desc.body, body, CYQFormPlace::Body,
                     (m_desc.flags & CYQFormBodyAmp) != 0) != 0 ||
        CYQSetTarget(*this, m_desc.target != CYQTarget::Plain, query) != 0) {
        return -1;
    }
    return CYQSerializeBody(*this, body, kContentTypeOctetStream);
}

int CYQFormRequest::Decode(const char* data, int len) {
    bool complete = false;
    const int n = CYQParseMessage(*this, data, len, -1, &complete);
    if (n < 0) {
        return n;
    }
    // The query is part of the head, so it is read even when a large body is still to come.
    if (m_desc.target == CYQTarget::Query) {
        const char* q = strchr(url, '?');
        if (q == nullptr && (m_desc.flags & CYQFormQueryOptional) == 0) {
            return -1;
        }
        if (q != nullptr &&
            CYQReadForm(*this, m_desc.query, {q + 1, strlen(q + 1)}, m_desc.tokenRoom) != 0) {
            return -1;
        }
    }
    if (complete) {
        int bodyLength = 0;
        const char* body = GetBody(&bodyLength);
        if (CYQReadForm(*this, m_desc.body, {body, static_cast<size_t>(bodyLength)},
                        m_desc.tokenRoom) != 0) {
            return -1;
        }
    }
    return n;
}

int CYQFormRequest::DecodeLargeBody(const char* body, int len) {
    return CYQReadForm(*this, m_desc.body, {body, static_cast<size_t>(len)}, m_desc.tokenRoom);
}

int CYQXmlResponse::Encode() {
    return EncodeXml(*this, m_desc.fields);
}

int CYQXmlResponse::Decode(const char* data, int len) {
    return DecodeXml(*this, m_desc.fields, data, len, m_desc.incompleteResult);
}

int CYQXmlResponse::DecodeLargeBody(const char* body, int len) {
    return CYQReadXml(*this, m_desc.fields, {body, static_cast<size_t>(len)});
}

int CYQLargeRequest::Decode(const char* data, int len) {
    return DecodeRawBody(*this, data, len, m_desc.incompleteResult);
}

int CYQLargeRequest::SetData(int length, const char* data) {
    // The old copy goes first, so data must not point into what GetData returned. A failed
    // allocation leaves no payload and length 0. A body built earlier stays unchanged until
    // BuildBody runs again.
    m_data.reset();
    dataLength = 0;
    if (data == nullptr || length <= 0) {
        return 0;
    }
    m_data.reset(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (!m_data) {
        return -1;
    }
    memcpy(m_data.get(), data, static_cast<size_t>(length));
    m_data[length] = '\0';
    dataLength = static_cast<uint32_t>(length);
    return 0;
}

// Call SetData first, since a pair may carry dataLength. For CYQCUSaveDataRequest with clientid 7,
// filename "a" and payload "xyz", the text is "clientid=7&filename=a&count=3&data=xyz", 38
// characters in a buffer of 3 + 1024 = 1027 bytes.
int CYQLargeRequest::BuildBody() {
    if (dataLength != 0 && !m_data) {
        return -1;
    }
    std::string text;
    if (CYQWriteForm(*this, m_desc.fields, text, CYQFormPlace::Body, false) != 0) {
        return -1;
    }
    if (!text.empty()) {
        text += '&';
    }
    text += m_desc.payloadKey;
    text += '=';
    if (m_data) {
        // A text payload ends at its first NUL: 5 bytes with a NUL in third place add 2
        // characters, while the capacity still counts 5.
        const size_t n = m_desc.payloadBytes ? dataLength : strnlen(m_data.get(), dataLength);
        text.append(m_data.get(), n);
    }
    // The 1024 bytes are the room for the pairs and the payload key; longer pairs fail below
    // unless the payload was cut short. From here on, a failure leaves no body at all.
    const size_t capacity = static_cast<size_t>(dataLength) + 1024;
    m_body.reset();
    m_bodyCapacity = 0;
    if (text.size() > capacity || capacity > static_cast<size_t>(HTTPCommon::kMaxContentLength)) {
        return -1;
    }
    // The zero fill matters: GetLargeBodyLength gives the capacity, so the bytes behind the text
    // belong to the body.
    m_body.reset(new (std::nothrow) char[capacity]());
    if (!m_body) {
        return -1;
    }
    memcpy(m_body.get(), text.data(), text.size());
    m_bodyCapacity = static_cast<uint32_t>(capacity);
    return 0;
}

int CYQUselessRequest::GetFieldLists(CYQFieldList* lists) const {
    lists[0] = kCYQUselessList;
    return 1;
}

int CYQUselessResponse::GetFieldLists(CYQFieldList* lists) const {
    lists[0] = kCYQUselessList;
    return 1;
}

int CYQSessionResponse::GetFieldLists(CYQFieldList* lists) const {
    lists[0] = kSessionList;
    return 1;
}

// The caller's array needs room for two lists. Empty ones are skipped, so a request with query
// pairs alone returns 1 with the query in lists[0].
int CYQFormRequest::GetFieldLists(CYQFieldList* lists) const {
    int n = 0;
    if (m_desc.query.count > 0) {
        lists[n++] = m_desc.query;
    }
    if (m_desc.body.count > 0) {
        lists[n++] = m_desc.body;
    }
    return n;
}

int CYQXmlResponse::GetFieldLists(CYQFieldList* lists) const {
    lists[0] = m_desc.fields;
    return 1;
}

// The payload is not among these fields; BuildBody appends it on its own.
int CYQLargeRequest::GetFieldLists(CYQFieldList* lists) const {
    lists[0] = m_desc.fields;
    return 1;
}
