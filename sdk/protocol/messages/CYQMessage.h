#pragma once
// The platform message envelope: the root of every CYQ message, with the Data_Param header line
// that every request and response carries, the unit kinds and the operation-name conversions.

#include <cstddef>
#include <cstdint>

#include "sdk/protocol/base/SyncPrimitives.h"
#include "sdk/protocol/http/HTTPRequest.h"
#include "sdk/protocol/http/HTTPResponse.h"

struct CYQFieldList;

// Kind of the sending unit (the "unit" pair of the Data_Param line).
enum CYQUnitKind : int32_t {
    CYQUnitNone = 0,
    CYQUnitSS = 1,
    CYQUnitMTS = 2,
    CYQUnitBLS = 3,
    CYQUnitDMS = 4,
    CYQUnitWEB = 5,
    CYQUnitVMS = 6,
    CYQUnitOpClient = 7,
    CYQUnitDAS = 8,
    CYQUnitOpDecode = 9,
    CYQUnitSMS = 10,
    CYQUnitOpMobile = 11,
    CYQUnitDB = 12,
};

// Unit name of a kind ("UnKnown" for 0 and every value outside the table).
const char* CYQUnitName(int32_t unit);
// Kind of a unit name, compared with case; 0 for a name not in the table.
int32_t CYQUnitFromName(const char* name);

// Root of every platform message. The envelope and the HTTP part share one reference count
// (a virtual base); a new message has count 0, and the Release that brings the count to 0
// deletes the whole message. A message is built and decoded on one thread and handed to other
// threads only by reference (AddRef before the hand-over); its fields are not written after that.
class CYQMessage : public virtual PQ_IAddRefAble {
public:
    CYQMessage();
    ~CYQMessage() override;
    // Builds the whole packet in the HTTP part; 0, or negative when nothing was built.
    virtual int Encode() = 0;
    // 1 request, 2 response.
    virtual int GetKind() const = 0;
    // Reads a received message from data (NUL-terminated at data[len]); bytes consumed (> 0),
    // -1 (head incomplete or invalid, body incomplete or unreadable) or -2 (a body under 8192
    // bytes not yet complete, for the codings that tell the two apart). A body of 8192 bytes or
    // more is not read here: the stream parser collects it and calls DecodeLargeBody.
    virtual int Decode(const char* data, int len) = 0;
    // Reads the fields from a complete body of 8192 bytes or more that was collected outside the
    // message; 0, or -1 when the body cannot be read. Codings that do not interpret their body
    // accept every body.
    virtual int DecodeLargeBody(const char* body, int len);
    // 0 when the line was a Data_Param line and was read, -1 otherwise.
    virtual int ParseDataParam(const char* line);
    // Appends the Data_Param line (with its CR LF) to the NUL-terminated text of capacity bytes;
    // the text is never written past its last byte. 0, or -1 when the line did not fit.
    virtual int BuildDataParam(char* text, size_t capacity);

    // The descriptor lists of the message's own fields, for code that walks fields generically
    // (tests, diagnostics): writes up to two lists into lists and returns how many.
    virtual int GetFieldLists(CYQFieldList* lists) const;

    // The HTTP part of the message (start line, headers, body and packet).
    virtual HTTPCommon& Http() = 0;
    const HTTPCommon& Http() const { return const_cast<CYQMessage*>(this)->Http(); }

    void ParseUnit(const char* name);
    // Writes the unit name (at most 9 characters) into out of size bytes.
    void FormatUnit(char* out, size_t size) const;
    // Sets operation from its name, 0 when no operation has that name.
    void SetOperationByName(const char* name);
    // Writes the operation name (at most 22 characters) into out, "invalidOperation" when
    // operation is not an operation of the table.
    void GetOperationName(char* out, size_t size) const;

    // The envelope, in the order of the Data_Param line.
    char version[16];   // protocol version, echoed, never compared
    int32_t unit;       // CYQUnitKind of the sender
    int32_t operation;  // operation id of the table; 0 = none
    uint32_t session;   // session number of the sender's login
    uint32_t sequence;  // pairs a response with its request
    uint32_t id;        // id of the sending unit (the client: its user id)
    char useless[4];    // filler value of bodies without fields
};

// Base of every request class: the envelope joined with an HTTP request. The HTTP part reads the
// Data_Param line through OnExtHeader and writes it through AddExtHeaders.
class CYQMessageRequest : public CYQMessage, public HTTPRequest {
public:
    // The envelope's session, not the RTSP "Session" header of the HTTP part.
    using CYQMessage::session;

    CYQMessageRequest(int32_t op, int method);

    using CYQMessage::Http;
    int GetKind() const override { return 1; }
    HTTPCommon& Http() override { return *this; }
    int OnExtHeader(const char* line) override;
    int AddExtHeaders() override;

    char host[64];  // address of the server the request goes to
    uint32_t port;  // that server's port
};

// Base of every response class: the envelope joined with an HTTP response (status code and
// reason are the HTTP part's).
class CYQMessageResponse : public CYQMessage, public HTTPResponse {
public:
    using CYQMessage::session;

    explicit CYQMessageResponse(int32_t op);

    using CYQMessage::Http;
    int GetKind() const override { return 2; }
    HTTPCommon& Http() override { return *this; }
    int OnExtHeader(const char* line) override;
    int AddExtHeaders() override;
};
