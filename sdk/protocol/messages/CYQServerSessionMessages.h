#pragma once
// Operations among the platform's servers that log function servers in and out and keep them
// alive, reboot, suspend and resume servers, open and close device and client media sessions,
// register with the BLS unit, add and remove clients, grant device rights, and pass notices. The
// client only recognises and decodes them when a server sends one; it builds none, the ones
// named "cu..." included.

#include <cstdint>

#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQCodings.h"

// Function servers: requests without fields (the "useless"-only request body).
CYQ_USELESS_REQUEST(CYQLoginFunServerRequest, loginSvr)

class CYQLoginFunServerResponse : public CYQXmlResponse {
public:
    CYQLoginFunServerResponse();
    uint32_t sessionkey = 0;
    uint32_t heartbeat = 0;  // heartbeat period
};

CYQ_USELESS_REQUEST(CYQLogoutFunServerRequest, logoutSvr)
CYQ_USELESS_RESPONSE(CYQLogoutFunServerResponse, logoutSvr)
CYQ_USELESS_REQUEST(CYQRebootServerRequest, rebootSvr)
CYQ_USELESS_RESPONSE(CYQRebootServerResponse, rebootSvr)
CYQ_USELESS_REQUEST(CYQSuspendServerRequest, suspendSvr)
CYQ_USELESS_RESPONSE(CYQSuspendServerResponse, suspendSvr)
CYQ_USELESS_REQUEST(CYQResumeServerRequest, resumeSvr)
CYQ_USELESS_RESPONSE(CYQResumeServerResponse, resumeSvr)

class CYQHeartBeatRequest : public CYQFormRequest {
public:
    CYQHeartBeatRequest();
    uint32_t expires = 0;
    uint32_t capability = 0;
    uint32_t session = 0;
    uint32_t count = 0;
    uint32_t memratio = 0;  // memory load
    uint32_t cpuratio = 0;  // processor load
};

class CYQHeartBeatResponse : public CYQXmlResponse {
public:
    CYQHeartBeatResponse();
    uint32_t expires = 0;
    uint32_t time = 0;
};

// Clients of a camera.

class CYQAddClientRequest : public CYQFormRequest {
public:
    CYQAddClientRequest();
    uint32_t clienttype = 0;
    char clientname[64] = {};
    char clientip[64] = {};
    uint16_t clientport = 0;
    uint32_t prot = 0;
    uint32_t clientid = 0;
    uint32_t token = 0;
    uint32_t cameraSessionId = 0;
};

class CYQAddClientResponse : public CYQXmlResponse {
public:
    CYQAddClientResponse();
    uint32_t clientSessionId = 0;  // names the client in deleteClient, suspendClient, resumeClient
    uint32_t token = 0;
};

CYQ_NUMBER_REQUEST(CYQDeleteClientRequest, clientSessionId)
CYQ_USELESS_RESPONSE(CYQDeleteClientResponse, deleteClient)
CYQ_NUMBER_REQUEST(CYQSuspendClientRequest, clientSessionId)
CYQ_USELESS_RESPONSE(CYQSuspendClientResponse, suspendClient)
CYQ_NUMBER_REQUEST(CYQResumeClientRequest, clientSessionId)
CYQ_USELESS_RESPONSE(CYQResumeClientResponse, resumeClient)

// Keys, time and notices.

class CYQChangePasswordRequest : public CYQFormRequest {
public:
    CYQChangePasswordRequest();
    char oldpassword[64] = {};
    char newpassword[64] = {};
};

CYQ_USELESS_RESPONSE(CYQChangePasswordResponse, changePassword)

class CYQChangeSessionKeyRequest : public CYQFormRequest {
public:
    CYQChangeSessionKeyRequest();
    uint32_t oldsession = 0;
    uint32_t newsession = 0;
};

CYQ_USELESS_RESPONSE(CYQChangeSessionKeyResponse, changeSesKey)

class CYQTimeSyncRequest : public CYQFormRequest {
public:
    CYQTimeSyncRequest();
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    uint32_t hour = 0;
    uint32_t MINUTE = 0;  // named, and keyed, in capitals as the platform spells it
    uint32_t second = 0;
    char ntsserver[128] = {};
};

CYQ_USELESS_RESPONSE(CYQTimeSyncResponse, timeSync)

class CYQMessageSubscribeRequest : public CYQFormRequest {
public:
    CYQMessageSubscribeRequest();
    uint32_t type = 0;
    char ip[64] = {};
    uint16_t port = 0;
};

CYQ_USELESS_RESPONSE(CYQMessageSubscribeResponse, msgSubscribe)

// The body ends with "data=" and size raw bytes. A received size beyond the 256 bytes of data, or
// beyond the bytes that follow "data=" up to the next '&' or the end, makes the message
// undecodable; data holding '&' cannot be sent.
class CYQMessageNotifyRequest : public CYQFormRequest {
public:
    CYQMessageNotifyRequest();
    uint32_t msgtype = 0;
    uint8_t data[256] = {};
    uint32_t size = 0;  // bytes of data in use
};

CYQ_USELESS_RESPONSE(CYQMessageNotifyResponse, msgNotify)

// Media sessions.

class CYQStartDeviceSessionRequest : public CYQFormRequest {
public:
    CYQStartDeviceSessionRequest();
    uint32_t devsession = 0;
    uint32_t prot = 0;
    uint32_t audioenable = 0;
    char devid[32] = {};
    char devip[64] = {};
    uint16_t devvideoport = 0;
    uint16_t devaudioport = 0;
    uint32_t ssrc = 0;
    uint32_t encryptalg = 0;
    char encryptkey[32] = {};
};

class CYQStartDeviceSessionResponse : public CYQXmlResponse {
public:
    CYQStartDeviceSessionResponse();
    char mtsip[16] = {};
    uint16_t mtsport = 0;
    uint32_t devsession = 0;
    char devid[32] = {};
};

CYQ_NUMBER_REQUEST(CYQStopDeviceSessionRequest, devsession)
CYQ_USELESS_RESPONSE(CYQStopDeviceSessionResponse, stopDevSes)

class CYQStartClientSessionRequest : public CYQFormRequest {
public:
    CYQStartClientSessionRequest();
    uint32_t clientsession = 0;
    uint32_t prot = 0;
    uint32_t devsessionid = 0;
    uint32_t audioenable = 0;
    char clientid[32] = {};  // a text here
    char clientip[64] = {};
    uint16_t clientvideoport = 0;
    uint16_t clientaudioport = 0;
    uint32_t ssrc = 0;
    uint32_t encryptalg = 0;
    char encryptkey[32] = {};
};

class CYQStartClientSessionResponse : public CYQXmlResponse {
public:
    CYQStartClientSessionResponse();
    char mtsip[16] = {};
    uint16_t mtsport = 0;
    uint32_t clientsession = 0;
    uint32_t devsession = 0;
};

class CYQStopClientSessionRequest : public CYQFormRequest {
public:
    CYQStopClientSessionRequest();
    uint32_t clientsession = 0;
    uint32_t devsession = 0;
};

CYQ_USELESS_RESPONSE(CYQStopClientSessionResponse, stopClientSes)

// The BLS unit.

// Every pair, the last one included, is followed by '&'.
class CYQRegisterToBlsRequest : public CYQFormRequest {
public:
    CYQRegisterToBlsRequest();
    uint32_t type = 0;
    uint32_t id = 0;
    uint32_t capability = 0;
    uint32_t session = 0;
    uint32_t clientport = 0;
    uint32_t listenport = 0;
};

class CYQRegisterToBlsResponse : public CYQXmlResponse {
public:
    CYQRegisterToBlsResponse();
    uint32_t time = 0;
    int32_t expires = 0;
    char domianID[32] = {};  // the key is spelled so
};

// The body is the pair "useless", read as a form.
class CYQUnregisterFromBlsRequest : public CYQFormRequest {
public:
    CYQUnregisterFromBlsRequest();
};

class CYQUnregisterFromBlsResponse : public CYQXmlResponse {
public:
    CYQUnregisterFromBlsResponse();
    uint32_t time = 0;
};

class CYQCUSessionPrepareRequest : public CYQFormRequest {
public:
    CYQCUSessionPrepareRequest();
    char username[64] = {};
    uint32_t id = 0;
};

CYQ_SESSION_RESPONSE(CYQCUSessionPrepareResponse, cuSessPrepare)

// Clients of a DMS and their grants.

class CYQDeleteDMSClientRequest : public CYQFormRequest {
public:
    CYQDeleteDMSClientRequest();
    uint32_t clientid = 0;
    uint32_t session = 0;
};

CYQ_USELESS_RESPONSE(CYQDeleteDMSClientResponse, dmsDeleteClient)

class CYQAddDMSClientRequest : public CYQFormRequest {
public:
    CYQAddDMSClientRequest();
    uint32_t clientid = 0;
    uint32_t token = 0;
    char clientname[64] = {};
};

class CYQAddDMSClientResponse : public CYQXmlResponse {
public:
    CYQAddDMSClientResponse();
    char ip[64] = {};
    uint16_t port = 0;
    char devip[64] = {};
    uint16_t devport = 0;
    uint8_t prot = 0;
    uint32_t session = 0;
    uint32_t clientid = 0;
    uint32_t token = 0;
};

class CYQCancelGrantRequest : public CYQFormRequest {
public:
    CYQCancelGrantRequest();
    uint32_t session = 0;
    uint32_t clientid = 0;
    char cameraid[32] = {};
};

CYQ_USELESS_RESPONSE(CYQCancelGrantResponse, dmsCancelGrant)

// The client's grant body (members, order, channel strings) under the servers' operation.
class CYQGrantClientRequest : public CYQCUDeviceGrantRequest {
public:
    CYQGrantClientRequest() : CYQCUDeviceGrantRequest(CYQOP_dmsGrantClient) {}
};

class CYQGrantClientResponse : public CYQXmlResponse {
public:
    CYQGrantClientResponse();
    uint32_t session = 0;
};

// The body is the four DDNS configuration records byte for byte (272 bytes, no text). A shorter
// received body fills the records as far as it goes.
class CYQDdnsConfigNotifyRequest : public CYQMessageRequest {
public:
    static constexpr int kRecordSize = 68;
    static constexpr int kRecords = 4;

    CYQDdnsConfigNotifyRequest() : CYQMessageRequest(CYQOP_dnsNotify, kMethodPost) {}
    int Encode() override;
    int Decode(const char* data, int len) override;
    int DecodeLargeBody(const char* body, int len) override;

    uint8_t records[kRecords][kRecordSize] = {};

private:
    void TakeRecords(const char* body, int len);
};

CYQ_USELESS_RESPONSE(CYQDdnsConfigNotifyResponse, dnsNotify)

class CYQSmsRequest : public CYQFormRequest {
public:
    CYQSmsRequest();
    uint8_t smsType = 1;
    uint8_t channelno = 0;
    char devname[64] = {};
    uint8_t type = 0;
    char phone[256] = {};
    char title[64] = {};
    uint8_t linkchannel = 0;
    char devid[32] = {};
};

CYQ_USELESS_RESPONSE(CYQSmsResponse, funSmsNotice)

class CYQGetServerVersionRequest : public CYQFormRequest {
public:
    CYQGetServerVersionRequest();
};

// The one answer that is a form, not XML: "serverVersion=<text>", without a Content-Type.
class CYQGetServerVersionResponse : public CYQMessageResponse {
public:
    CYQGetServerVersionResponse() : CYQMessageResponse(CYQOP_cuGetServerVersion) {}
    int Encode() override;
    // -1 for a bad head or an incomplete body.
    int Decode(const char* data, int len) override;
    int DecodeLargeBody(const char* body, int len) override;
    int GetFieldLists(CYQFieldList* lists) const override;

    char serverVersion[32] = {};
};
