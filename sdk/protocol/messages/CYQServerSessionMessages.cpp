// Descriptor rows and body codings of the server-to-server session and notice messages.

#include "sdk/protocol/messages/CYQServerSessionMessages.h"

#include <cstring>

// Descriptor rows: class, operation, method and target, token room, then the fields in the
// order they travel.

CYQ_XML_ROW(CYQLoginFunServerResponse, loginSvr, -1, CYQ_FIELD(sessionkey, "sessionkey", U32),
            CYQ_FIELD(heartbeat, "heartbeat", U32), CYQ_USELESS())

CYQ_REQUEST_ROW(CYQHeartBeatRequest, heartbeat, kMethodPost, Plain, 127,
                CYQ_FIELD(expires, "expires", U32), CYQ_FIELD(capability, "capability", U32),
                CYQ_FIELD(session, "session", U32), CYQ_FIELD(memratio, "memratio", U32),
                CYQ_FIELD(cpuratio, "cpuratio", U32), CYQ_FIELD(count, "count", U32))

CYQ_XML_ROW(CYQHeartBeatResponse, heartbeat, -1, CYQ_FIELD(expires, "expires", U32),
            CYQ_FIELD(time, "time", U32), CYQ_USELESS())

// Clients of a camera.

CYQ_REQUEST_ROW(CYQAddClientRequest, addClient, kMethodPost, Plain, 319,
                CYQ_FIELD(clientport, "clientport", U16), CYQ_FIELD(clienttype, "clienttype", U32),
                CYQ_FIELD(prot, "prot", U32), CYQ_FIELD(token, "token", U32),
                CYQ_FIELD(cameraSessionId, "cameraSessionId", U32),
                CYQ_FIELD(clientname, "clientname", Text), CYQ_FIELD(clientip, "clientip", Text),
                CYQ_FIELD(clientid, "clientid", U32), CYQ_USELESS())

CYQ_XML_ROW(CYQAddClientResponse, addClient, -1, CYQ_FIELD(clientSessionId, "clientSessionId", U32),
            CYQ_FIELD(token, "token", U32))

#define CYQ_CLIENT_SESSION_PAIRS CYQ_FIELD(clientSessionId, "clientSessionId", U32), CYQ_USELESS()
CYQ_REQUEST_ROW(CYQDeleteClientRequest, deleteClient, kMethodPost, Plain, 127,
                CYQ_CLIENT_SESSION_PAIRS)
CYQ_REQUEST_ROW(CYQSuspendClientRequest, suspendClient, kMethodPost, Plain, 127,
                CYQ_CLIENT_SESSION_PAIRS)
CYQ_REQUEST_ROW(CYQResumeClientRequest, resumeClient, kMethodPost, Plain, 127,
                CYQ_CLIENT_SESSION_PAIRS)

// Keys, time and notices.

CYQ_REQUEST_ROW(CYQChangePasswordRequest, changePassword, kMethodPost, Plain, 255,
                CYQ_FIELD(oldpassword, "oldpassword", Text),
                CYQ_FIELD(newpassword, "newpassword", Text), CYQ_USELESS())

CYQ_REQUEST_ROW(CYQChangeSessionKeyRequest, changeSesKey, kMethodPost, Plain, 127,
                CYQ_FIELD(oldsession, "oldsession", U32), CYQ_FIELD(newsession, "newsession", U32),
                CYQ_USELESS())

CYQ_REQUEST_ROW(CYQTimeSyncRequest, timeSync, kMethodPost, Plain, 255, CYQ_FIELD(year, "year", U32),
                CYQ_FIELD(month, "month", U32), CYQ_FIELD(day, "day", U32),
                CYQ_FIELD(hour, "hour", U32), CYQ_FIELD(MINUTE, "MINUTE", U32),
                CYQ_FIELD(second, "second", U32), CYQ_FIELD(ntsserver, "ntsserver", Text),
                CYQ_USELESS())

CYQ_REQUEST_ROW(CYQMessageSubscribeRequest, msgSubscribe, kMethodPost, Plain, 127,
                CYQ_FIELD(type, "type", U32), CYQ_FIELD(port, "port", U16),
                CYQ_FIELD(ip, "ip", Text), CYQ_USELESS())

CYQ_REQUEST_ROW(CYQMessageNotifyRequest, msgNotify, kMethodPost, Plain, 383,
                CYQ_FIELD(msgtype, "msgtype", U32), CYQ_FIELD(size, "size", U32),
                CYQ_FIELD_AUX(data, "data", TailBytes, 0, size))

// Media sessions.

CYQ_REQUEST_ROW(CYQStartDeviceSessionRequest, startDevSes, kMethodPost, Plain, 127,
                CYQ_FIELD(devsession, "devsession", U32), CYQ_FIELD(prot, "prot", U32),
                CYQ_FIELD(audioenable, "audioenable", U32),
                CYQ_FIELD(devvideoport, "devvideoport", U16),
                CYQ_FIELD(devaudioport, "devaudioport", U16), CYQ_FIELD(ssrc, "ssrc", U32),
                CYQ_FIELD(encryptalg, "encryptalg", U32), CYQ_FIELD(devid, "devid", Text),
                CYQ_FIELD(devip, "devip", Text), CYQ_FIELD(encryptkey, "encryptkey", Text),
                CYQ_USELESS())

CYQ_XML_ROW(CYQStartDeviceSessionResponse, startDevSes, -1, CYQ_SIGNED(mtsport, "mtsport", U16),
            CYQ_FIELD(devsession, "devsession", U32), CYQ_FIELD(mtsip, "mtsip", Text),
            CYQ_FIELD(devid, "devid", Text))

CYQ_REQUEST_ROW(CYQStopDeviceSessionRequest, stopDevSes, kMethodPost, Plain, 127,
                CYQ_FIELD(devsession, "devsession", U32), CYQ_USELESS())

CYQ_REQUEST_ROW(CYQStartClientSessionRequest, startClientSes, kMethodPost, Plain, 127,
                CYQ_FIELD(clientsession, "clientsession", U32), CYQ_FIELD(prot, "prot", U32),
                CYQ_FIELD(devsessionid, "devsessionid", U32),
                CYQ_FIELD(audioenable, "audioenable", U32),
                CYQ_FIELD(clientvideoport, "clientvideoport", U16),
                CYQ_FIELD(clientaudioport, "clientaudioport", U16), CYQ_FIELD(ssrc, "ssrc", U32),
                CYQ_FIELD(encryptalg, "encryptalg", U32), CYQ_FIELD(clientid, "clientid", Text),
                CYQ_FIELD(clientip, "clientip", Text), CYQ_FIELD(encryptkey, "encryptkey", Text),
                CYQ_USELESS())

CYQ_XML_ROW(CYQStartClientSessionResponse, startClientSes, -1, CYQ_SIGNED(mtsport, "mtsport", U16),
            CYQ_FIELD(clientsession, "clientsession", U32),
            CYQ_FIELD(devsession, "devsession", U32), CYQ_FIELD(mtsip, "mtsip", Text),
            CYQ_USELESS())

CYQ_REQUEST_ROW(CYQStopClientSessionRequest, stopClientSes, kMethodPost, Plain, 127,
                CYQ_FIELD(clientsession, "clientsession", U32),
                CYQ_FIELD(devsession, "devsession", U32), CYQ_USELESS())

// The BLS unit.

CYQ_AMP_REQUEST_ROW(CYQRegisterToBlsRequest, register, 127, CYQ_FIELD(type, "type", U32),
                    CYQ_FIELD(id, "id", U32), CYQ_FIELD(capability, "capability", U32),
                    CYQ_FIELD(session, "session", U32), CYQ_FIELD(listenport, "listenport", U32),
                    CYQ_FIELD(clientport, "clientport", U32))

CYQ_XML_ROW(CYQRegisterToBlsResponse, register, -1, CYQ_SIGNED(expires, "expires", I32),
            CYQ_FIELD(time, "time", U32), CYQ_FIELD(domianID, "domianID", Text))

CYQ_REQUEST_ROW(CYQUnregisterFromBlsRequest, unregister, kMethodPost, Plain, 127, CYQ_USELESS())

CYQ_XML_ROW(CYQUnregisterFromBlsResponse, unregister, -1, CYQ_FIELD(time, "time", U32))

CYQ_REQUEST_ROW(CYQCUSessionPrepareRequest, cuSessPrepare, kMethodPost, Plain, 127,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(username, "username", Text))

// Clients of a DMS and their grants.

CYQ_REQUEST_ROW(CYQDeleteDMSClientRequest, dmsDeleteClient, kMethodPost, Plain, 127,
                CYQ_FIELD(session, "session", U32), CYQ_FIELD(clientid, "clientid", U32))

CYQ_REQUEST_ROW(CYQAddDMSClientRequest, dmsAddClient, kMethodPost, Plain, 127,
                CYQ_FIELD(token, "token", U32), CYQ_FIELD(clientid, "clientid", U32),
                CYQ_FIELD(clientname, "clientname", Text))

CYQ_XML_ROW(CYQAddDMSClientResponse, dmsAddClient, -1, CYQ_FIELD(ip, "ip", Text),
            CYQ_FIELD(devip, "devip", Text), CYQ_SIGNED(port, "port", U16),
            CYQ_SIGNED(prot, "prot", U8), CYQ_FIELD(session, "session", U32),
            CYQ_SIGNED(devport, "devport", U16), CYQ_FIELD(clientid, "clientid", U32),
            CYQ_FIELD(token, "token", U32))

CYQ_REQUEST_ROW(CYQCancelGrantRequest, dmsCancelGrant, kMethodPost, Plain, 127,
                CYQ_FIELD(session, "session", U32), CYQ_FIELD(clientid, "clientid", U32),
                CYQ_FIELD(cameraid, "cameraid", Text))

CYQ_XML_ROW(CYQGrantClientResponse, dmsGrantClient, -1, CYQ_FIELD(session, "session", U32),
            CYQ_USELESS())

CYQ_REQUEST_ROW(CYQSmsRequest, funSmsNotice, kMethodPost, Plain, 511,
                CYQ_FIELD(smsType, "smsType", U8), CYQ_FIELD(type, "type", U8),
                CYQ_FIELD(channelno, "channelno", U8), CYQ_FIELD(devname, "devname", Text),
                CYQ_FIELD(phone, "phone", Text), CYQ_FIELD(title, "title", Text),
                CYQ_FIELD(linkchannel, "linkchannel", U8), CYQ_FIELD(devid, "devid", Text))

CYQ_REQUEST_ROW(CYQGetServerVersionRequest, cuGetServerVersion, kMethodPost, Plain, 127,
                CYQ_USELESS())

// The server version answer: "serverVersion" written; "useless" read when a sender adds it.
CYQ_FIELDS_OF(CYQGetServerVersionResponse, CYQ_FIELD(serverVersion, "serverVersion", Text),
              CYQ_USELESS_FLAGS(CYQFieldNoWrite))

namespace {

// Pieces of the server version answer stay under 160 characters.
constexpr size_t kVersionRoom = 159;

}  // namespace

// Builds the answer in two steps: the row's fields become form text in a local string, then
// CYQSerializeBody turns that string into the message. Only "serverVersion" goes out, because the
// row flags "useless" with CYQFieldNoWrite; a serverVersion of "2.1" gives the body
// "serverVersion=2.1".
int CYQGetServerVersionResponse::Encode() {
    std::string body;
    // Uses the same row as DecodeLargeBody, so a key changed in the row changes for writing and
    // reading alike. A nonzero result means the form could not be written, and the message is then
    // not serialized at all.
    if (CYQWriteForm(*this, CYQGetServerVersionResponseRow::kList, body, CYQFormPlace::Body,
                     false) != 0) {
        return -1;
    }
    // The header promises this answer goes without a Content-Type, hence kContentTypeNone; the
    // DDNS notice below passes an octet-stream type for its raw bytes instead.
    return CYQSerializeBody(*this, body, kContentTypeNone);
}

// Parses the head and body framing first, then reads the form through DecodeLargeBody, so a body
// that arrives with its head and one collected separately by the stream parser fill serverVersion
// by the same code.
int CYQGetServerVersionResponse::Decode(const char* data, int len) {
    bool complete = false;
    const int n = CYQParseMessage(*this, data, len, -1, &complete);
    // Both conditions are needed: n alone tells that the parse succeeded, complete that the body
    // is all there. Without the second test a body cut in the middle, such as "serverVersion=2."
    // of "serverVersion=2.15", would be taken as the full text.
    if (n > 0 && complete) {
        // The result of reading the form is not passed on here. The return value stays the one
        // from CYQParseMessage, so a caller that needs the version has to look at serverVersion
        // itself.
        DecodeLargeBody(GetBodyBuffer(), GetBodyLength());
    }
    return n;
}

// Reached from Decode for a body already held in the message, and from
// CCmdStreamParser::FinishLarge for a body gathered over several reads. FinishLarge does look at
// the result: anything but 0 makes it report the message as skipped instead of delivering it,
// unless the message is a refusal.
int CYQGetServerVersionResponse::DecodeLargeBody(const char* body, int len) {
    // The body is passed as pointer and length, so its extent comes from len and not from a
    // closing zero. len has to be zero or more, since the cast to size_t would turn a negative
    // value into a huge length.
    return CYQReadForm(*this, CYQGetServerVersionResponseRow::kList,
                       {body, static_cast<size_t>(len)}, kVersionRoom);
}

// Hands out the row that Encode and DecodeLargeBody work from. The caller supplies the array and
// needs room for at least one entry; the return value is the number of entries filled.
int CYQGetServerVersionResponse::GetFieldLists(CYQFieldList* lists) const {
    lists[0] = CYQGetServerVersionResponseRow::kList;
    return 1;
}

// DDNS records.

void CYQDdnsConfigNotifyRequest::TakeRecords(const char* body, int len) {
    // Copies the smaller of the received length and the 272 bytes of records (4 x 68). With len
    // 100, record 0 is filled and record 1 gets its first 32 bytes; with len 300, the last 28
    // bytes are ignored.
    const size_t n =
        len < static_cast<int>(sizeof records) ? static_cast<size_t>(len) : sizeof records;
    // One copy fills all the records because the rows of the array lie back to back, record i
    // starting at byte 68 * i. Bytes past n keep their earlier value: zero in a fresh object, but
    // the previous contents if the same object is decoded twice.
    memcpy(records, body, n);
}

// Sends the records as they lie in memory, without a field row. The body is 272 bytes even when
// only some records were filled in; the others travel as zeros or whatever they hold.
int CYQDdnsConfigNotifyRequest::Encode() {
    // Being a request, this message needs its target set before it is serialized, a step the
    // version answer above does not have. If that fails, no body is built.
    if (CYQSetTarget(*this, false, "") != 0) {
        return -1;
    }
    // The explicit length matters: records are binary and may contain zero bytes, and a string
    // built from the pointer alone would end at the first one.
    const std::string body(reinterpret_cast<const char*>(records), sizeof records);
    return CYQSerializeBody(*this, body, kContentTypeOctetStream);
}

// Follows the same pattern as the version answer: parse, copy only from a complete body, return
// the parser's result unchanged. A body shorter than 272 bytes is not an error here, so the return
// value does not tell how many records were filled.
int CYQDdnsConfigNotifyRequest::Decode(const char* data, int len) {
    bool complete = false;
    const int n = CYQParseMessage(*this, data, len, -1, &complete);
    // Without the complete test, the part of a body received so far would be copied as if it were
    // a short but finished one, and nothing would mark the difference.
    if (n > 0 && complete) {
        TakeRecords(GetBodyBuffer(), GetBodyLength());
    }
    return n;
}

// Receives a body the stream parser has collected in its own buffer. Such a body is far longer
// than the records, so TakeRecords keeps its first 272 bytes.
int CYQDdnsConfigNotifyRequest::DecodeLargeBody(const char* body, int len) {
    TakeRecords(body, len);
    // There is no form to misread, so the result is 0 for any length, and FinishLarge then passes
    // the message to the listener's OnLargeCmd together with the whole body.
    return 0;
}
