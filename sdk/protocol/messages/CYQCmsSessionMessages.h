#pragma once
// Client operations to the CMS: login, session, files and data blocks, device grants and status,
// password change. Fields are plain members that the CMS module sets before Encode and reads
// after Decode; their wire keys and order are in the descriptor rows of the .cpp.

#include <cstdint>
#include <memory>

#include "sdk/protocol/messages/CYQCodings.h"

class CYQCULoginRequest : public CYQFormRequest {
public:
    CYQCULoginRequest();
    char username[64] = {};
    uint32_t id = 0;  // the SDK sends 0
    char password[64] = {};
};

class CYQCULoginResponse : public CYQXmlResponse {
public:
    CYQCULoginResponse();
    uint32_t id = 0;  // the user's id at the CMS
    char sessionkey[16] = {};
    int32_t time = 0;
    char addr[64] = {};
    uint32_t expires = 0;  // session lifetime in seconds
};

class CYQCULogoutRequest : public CYQFormRequest {
public:
    CYQCULogoutRequest();
    uint32_t id = 0;  // the user's id
};

CYQ_USELESS_RESPONSE(CYQCULogoutResponse, cuLogout)

class CYQCUHeartBeatRequest : public CYQFormRequest {
public:
    CYQCUHeartBeatRequest();
    uint32_t id = 0;       // the user's id
    uint32_t expires = 0;  // seconds since the login answer
};

class CYQCUHeartBeatResponse : public CYQXmlResponse {
public:
    CYQCUHeartBeatResponse();
    uint32_t unit = 0;
    uint32_t time = 0;
    uint32_t expires = 0;
};

// GET: the pairs travel in the query, the body holds the pair "useless".
class CYQCUGetFileRequest : public CYQFormRequest {
public:
    CYQCUGetFileRequest();
    uint32_t id = 0;    // the user's id
    uint32_t type = 0;  // kind of file
    char filename[256] = {};
};

// The body is the file's content.
CYQ_RAW_RESPONSE(CYQCUGetFileResponse, cuGetFile)

// Both passwords, in the fields and in the encoded text, are wiped when the message goes.
class CYQCUChangePasswordRequest : public CYQFormRequest {
public:
    CYQCUChangePasswordRequest();
    ~CYQCUChangePasswordRequest() override;
    uint32_t unitId = 0;
    char oldpassword[64] = {};
    char newpassword[64] = {};
};

CYQ_USELESS_RESPONSE(CYQCUChangePasswordResponse, cuChangePassword)

// GET without a body: the user's id travels in the query.
class CYQCUGetUsergroupRequest : public CYQFormRequest {
public:
    CYQCUGetUsergroupRequest();
    uint32_t id = 0;
};

class CYQCUGetUsergroupResponse : public CYQXmlResponse {
public:
    CYQCUGetUsergroupResponse();
    uint32_t groups = 0;        // announced count, at most 32 stored
    uint32_t groupid[32] = {};  // one "groupid" child element each
};

// Large body: "id" and the payload as "xml".
class CYQCUUploadMonitorRequest : public CYQLargeRequest {
public:
    CYQCUUploadMonitorRequest();
    uint32_t id = 0;  // the user's id
};

CYQ_USELESS_RESPONSE(CYQCUUploadMonitorResponse, cuUploadMonitorPlay)

class CYQCUGetDeviceStatusRequest : public CYQFormRequest {
public:
    CYQCUGetDeviceStatusRequest();
    char id[32] = {};   // device id
    uint32_t type = 0;  // kind of status
};

class CYQCUGetDeviceStatusResponse : public CYQXmlResponse {
public:
    CYQCUGetDeviceStatusResponse();
    uint8_t status = 0;
};

// Channel flags (one byte per channel, 0 or 1) travel as channel strings such as "1001".
class CYQCUDeviceGrantRequest : public CYQFormRequest {
public:
    CYQCUDeviceGrantRequest();
    uint32_t clientid = 0;  // the user's id
    char id[32] = {};       // device id
    uint8_t level = 0;
    uint8_t ptzRight = 0;
    uint8_t ptzChannel[32] = {};
    uint8_t configRight = 0;
    uint8_t configChannel[32] = {};
    uint8_t alarmRight = 0;
    uint8_t alarmChannel[32] = {};
    uint8_t statusRight = 0;
    uint8_t videoRight = 0;
    uint8_t videoChannel[32] = {};
    uint8_t diskspace = 0;
    uint8_t diskfailed = 0;
    uint32_t reserved = 0;

protected:
    // The same grant body under another operation (the servers' dmsGrantClient).
    explicit CYQCUDeviceGrantRequest(int32_t op);
};

class CYQCUDeviceGrantResponse : public CYQXmlResponse {
public:
    CYQCUDeviceGrantResponse();
    uint32_t session = 0;
    char ip[64] = {};
    uint16_t port = 0;
    uint32_t token = 0;
    char devip[64] = {};
    uint32_t devport = 0;
};

// Large body: "clientid", "filename", "count" (the payload length) and the payload as "data".
class CYQCUSaveDataRequest : public CYQLargeRequest {
public:
    CYQCUSaveDataRequest();
    uint32_t clientid = 0;  // the user's id
    char filename[256] = {};
};

CYQ_USELESS_RESPONSE(CYQCUSaveDataResponse, cuSaveData)

class CYQCULoadDataRequest : public CYQFormRequest {
public:
    CYQCULoadDataRequest();
    uint32_t clientid = 0;  // the user's id
    char filename[256] = {};
};

// Raw body; the receiving module reads it with ParseBody: the pairs "size" and "xml", where the
// document is the rest of the body (it may hold '&').
class CYQCULoadDataResponse : public CYQRawResponse {
public:
    CYQCULoadDataResponse() : CYQRawResponse(CYQOP_cuLoadData) {}
    // 0, or -1 without a body or when the text buffer cannot be allocated.
    int ParseBody(const char* body, int length);
    const char* GetXml() const { return xml ? xml.get() : ""; }

    uint32_t size = 0;
    std::unique_ptr<char[]> xml;  // the document, NUL-terminated (owned)
};

class CYQCUCancelGrantRequest : public CYQFormRequest {
public:
    CYQCUCancelGrantRequest();
    uint32_t session = 0;  // session number of the grant given back
};

CYQ_USELESS_RESPONSE(CYQCUCancelGrantResponse, cuCancelGrant)

// Target ending in "?", the user's id in the body.
class CYQCUQueryFileRequest : public CYQFormRequest {
public:
    CYQCUQueryFileRequest();
    uint32_t id = 0;
};

class CYQCUQueryFileResponse : public CYQXmlResponse {
public:
    CYQCUQueryFileResponse();
    char lanUrl[256] = {};
    char wanUrl[256] = {};
};
