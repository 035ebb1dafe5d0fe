// Descriptor rows and body codings of the CMS login, session, data and grant messages.

#include "sdk/protocol/messages/CYQCmsSessionMessages.h"

#include <string.h>

#include <cstring>
#include <new>

// Descriptor rows: class, operation, method and target, token room, then the fields in the
// order they travel (key, member, type; widths come from the members).

CYQ_REQUEST_ROW(CYQCULoginRequest, cuLogin, kMethodPost, Plain, 511, CYQ_FIELD(id, "id", U32),
                CYQ_FIELD(username, "username", Text), CYQ_FIELD(password, "password", Text))

CYQ_XML_ROW(CYQCULoginResponse, cuLogin, -1, CYQ_FIELD(sessionkey, "sessionkey", Text),
            CYQ_SIGNED(time, "time", I32), CYQ_FIELD(id, "id", U32),
            CYQ_FIELD(expires, "expires", U32), CYQ_FIELD(addr, "addr", Text))

CYQ_REQUEST_ROW(CYQCULogoutRequest, cuLogout, kMethodPost, Plain, 127, CYQ_FIELD(id, "id", U32))

CYQ_REQUEST_ROW(CYQCUHeartBeatRequest, cuHeartbeat, kMethodPost, Plain, 127,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(expires, "expires", U32))

CYQ_XML_ROW(CYQCUHeartBeatResponse, cuHeartbeat, -1, CYQ_FIELD(unit, "unit", U32),
            CYQ_FIELD(time, "time", U32), CYQ_FIELD(expires, "expires", U32))

CYQ_QUERY_ROW(CYQCUGetFileRequest, cuGetFile, false, true, 383, CYQ_FIELD(id, "id", U32),
              CYQ_FIELD(type, "type", U32), CYQ_FIELD(filename, "filename", Text))

CYQ_REQUEST_ROW(CYQCUChangePasswordRequest, cuChangePassword, kMethodPost, Plain, 1023,
                CYQ_FIELD(unitId, "unitId", U32), CYQ_FIELD(newpassword, "newpassword", Text),
                CYQ_FIELD(oldpassword, "oldpassword", Text))

CYQCUChangePasswordRequest::~CYQCUChangePasswordRequest() {
    // A plain memset on members of a dying object may be dropped by the compiler as a dead store;
    // explicit_bzero is kept. sizeof covers the whole array, so leftovers behind a shorter
    // password go too.
    explicit_bzero(oldpassword, sizeof oldpassword);
    explicit_bzero(newpassword, sizeof newpassword);
    // Encode leaves both passwords as form text in the HTTP buffers, so clearing the two fields is
    // not enough. This still works here because the base class is destroyed only after this body
    // has run.
    Http().WipeBuffers();
}

// The two false arguments mean no '&' after the last query pair and no "useless" pair in the body.
// The body list is therefore empty, and Encode ends up clearing the body.
CYQ_QUERY_ROW(CYQCUGetUsergroupRequest, cuGetUserGroups, false, false, 127,
              CYQ_FIELD(id, "id", U32))

CYQ_XML_ROW(CYQCUGetUsergroupResponse, cuGetUserGroups, -2, CYQ_FIELD(groups, "groups", U32),
            CYQ_FIELD_AUX(groupid, "groupid", ChildList, 0, groups))

CYQ_LARGE_ROW(CYQCUUploadMonitorRequest, cuUploadMonitorPlay, "xml", false, -2,
              CYQ_FIELD(id, "id", U32))

CYQ_REQUEST_ROW(CYQCUGetDeviceStatusRequest, cuGetDeviceStatus, kMethodPost, Plain, 127,
                CYQ_FIELD(type, "type", U32), CYQ_FIELD(id, "id", Text))

CYQ_XML_ROW(CYQCUGetDeviceStatusResponse, cuGetDeviceStatus, -1, CYQ_SIGNED(status, "status", U8))

CYQ_REQUEST_ROW(CYQCUDeviceGrantRequest, cuDeviceGrant, kMethodPost, Plain, 1023,
                CYQ_FIELD(id, "id", Text), CYQ_FIELD(reserved, "reserved", U32),
                CYQ_FIELD(diskspace, "diskspace", U8), CYQ_FIELD(diskfailed, "diskfailed", U8),
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(level, "level", U8),
                CYQ_FIELD(ptzRight, "ptzRight", U8), CYQ_FIELD(ptzChannel, "ptzChannel", ChanStr),
                CYQ_FIELD(configRight, "configRight", U8),
                CYQ_FIELD(configChannel, "configChannel", ChanStr),
                CYQ_FIELD(alarmRight, "alarmRight", U8),
                CYQ_FIELD(alarmChannel, "alarmChannel", ChanStr),
                CYQ_FIELD(statusRight, "statusRight", U8), CYQ_FIELD(videoRight, "videoRight", U8),
                CYQ_FIELD(videoChannel, "videoChannel", ChanStr))

CYQCUDeviceGrantRequest::CYQCUDeviceGrantRequest(int32_t op)
    : CYQFormRequest(op, kCYQCUDeviceGrantRequest) {}

// With -1 here, a body under 8192 bytes that has not fully arrived makes Decode fail at once; rows
// with -2 report it apart from a bad message.
CYQ_XML_ROW(CYQCUDeviceGrantResponse, cuDeviceGrant, -1, CYQ_FIELD(session, "session", U32),
            CYQ_SIGNED(port, "port", U16), CYQ_FIELD(token, "token", U32),
            CYQ_FIELD(ip, "ip", Text), CYQ_FIELD(devip, "devip", Text),
            CYQ_FIELD(devport, "devport", U32))

CYQ_LARGE_ROW(CYQCUSaveDataRequest, cuSaveData, "data", false, -2,
              CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(filename, "filename", Text),
              CYQ_FIELD(dataLength, "count", U32))

CYQ_REQUEST_ROW(CYQCULoadDataRequest, cuLoadData, kMethodPost, Plain, 511,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(filename, "filename", Text))

CYQ_REQUEST_ROW(CYQCUCancelGrantRequest, cuCancelGrant, kMethodPost, Plain, 127,
                CYQ_FIELD(session, "session", U32))

CYQ_REQUEST_ROW(CYQCUQueryFileRequest, cuQueryFile, kMethodPost, QMark, 127,
                CYQ_FIELD(id, "id", U32))

CYQ_XML_ROW(CYQCUQueryFileResponse, cuQueryFile, -2, CYQ_FIELD(lanUrl, "lanUrl", Text),
            CYQ_FIELD(wanUrl, "wanUrl", Text))

CYQ_FIELDS_OF(CYQCULoadDataResponse, CYQ_FIELD(size, "size", U32))

int CYQCULoadDataResponse::ParseBody(const char* body, int length) {
    // A zero length with a non-null body passes this test and yields an empty document. On this
    // early return, an xml text from a former call stays in place.
    if (body == nullptr || length < 0) {
        return -1;
    }
    // The extra byte and the zero fill supply the terminating NUL, so the copy below need not
    // write one. If the allocation fails, the former document is already released and GetXml gives
    // "".
    xml.reset(new (std::nothrow) char[static_cast<size_t>(length) + 1]());
    if (!xml) {
        return -1;
    }
    CYQView doc;
    CYQView before;
    // Splits the body at the key "xml": doc receives the document, before the pairs ahead of it.
    // Both are views into the caller's body, so nothing is copied yet.
    CYQRestValue({body, static_cast<size_t>(length)}, "xml", &doc, &before);
    // Only the part ahead of the document is read as pairs, so a '&' or "size=" inside the
    // document is not taken for a field. The token room is the whole body length, which no pair
    // can exceed.
    CYQReadForm(*this, CYQCULoadDataResponseRow::kList, before, static_cast<size_t>(length));
    // The document is held to length - 1 characters. For "size=3&xml=abc" the length is 14 and the
    // limit 13, so all 3 characters are taken. The copy goes by the document's own length, not by
    // the received size field.
    const size_t n = length > 0 && doc.size > static_cast<size_t>(length) - 1
                         ? static_cast<size_t>(length) - 1
                         : doc.size;
    // For a body of at least one byte, n is at most length - 1 and the buffer has length + 1
    // bytes, so zeros remain behind the text.
    memcpy(xml.get(), doc.data, n);
    return 0;
}
