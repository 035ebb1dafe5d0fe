#pragma once
// Client operations to a DMS and the messages the servers push to the client (pushes arrive as
// requests; the client answers cuDeviceStatus and cuPtzNotify with CreateCYQReply). Numbers of
// 8 or 16 bits travel as the 32-bit value they widen to (a signed -1 prints 4294967295).

#include <cstdint>

#include "sdk/protocol/messages/CYQCodings.h"

// Answer of the PTZ family: who holds the camera and at which level.
class CYQCUHolderResponse : public CYQXmlResponse {
public:
    char clientname[64] = {};
    uint8_t level = 0;

protected:
    CYQCUHolderResponse(int32_t op, const CYQXmlDesc& desc) : CYQXmlResponse(op, desc) {}
};

// The holder answer with a 32-bit level.
class CYQCUHolder32Response : public CYQXmlResponse {
public:
    char clientname[64] = {};
    uint32_t level = 0;

protected:
    CYQCUHolder32Response(int32_t op, const CYQXmlDesc& desc) : CYQXmlResponse(op, desc) {}
};

#define CYQ_HOLDER_RESPONSE(Class, Base) \
    class Class : public Base {          \
    public:                              \
        Class();                         \
    };

class CYQCUMessageRequest : public CYQFormRequest {
public:
    CYQCUMessageRequest();
    int16_t code = 0;  // message code
    uint8_t fromtype = 0;
    uint8_t totype = 0;
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    char msg1[256] = {};
    char msg2[256] = {};
};

CYQ_USELESS_RESPONSE(CYQCUMessageResponse, cuFunMessage)

class CYQCUAlarmRequest : public CYQFormRequest {
public:
    CYQCUAlarmRequest();
    uint8_t channelno = 0;
    char id[32] = {};
    uint8_t type = 0;  // alarm type
    uint8_t status = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t devtype = 0;
    char message[256] = {};
};

CYQ_USELESS_RESPONSE(CYQCUAlarmResponse, cuAlarm)

class CYQCUDeviceStatusRequest : public CYQFormRequest {
public:
    CYQCUDeviceStatusRequest();
    char id[32] = {};  // device id
    uint8_t status = 0;
    uint8_t errorreason = 0;
};

CYQ_USELESS_RESPONSE(CYQCUDeviceStatusResponse, cuDeviceStatus)

class CYQCUPtzRequest : public CYQFormRequest {
public:
    CYQCUPtzRequest();
    char id[32] = {};    // device id
    uint8_t direct = 0;  // PTZ command code
    uint8_t step = 0;    // speed or step
    uint8_t channelno = 0;
    uint32_t clientid = 0;
};

CYQ_HOLDER_RESPONSE(CYQCUPtzResponse, CYQCUHolderResponse)

class CYQCUConnectToDMSRequest : public CYQFormRequest {
public:
    CYQCUConnectToDMSRequest();
    uint32_t clientid = 0;
    uint32_t token = 0;  // the value that comes with the connect order
};

CYQ_SESSION_RESPONSE(CYQCUConnectToDMSResponse, cuConnectToDMS)

class CYQCUCameraOperationRequest : public CYQFormRequest {
public:
    CYQCUCameraOperationRequest();
    uint32_t clientid = 0;
    char id[32] = {};
    uint8_t operation = 0;  // operation code
    uint8_t type = 0;
    uint8_t channelno = 0;
    char cameraid[32] = {};
};

CYQ_HOLDER_RESPONSE(CYQCUCameraOperationResponse, CYQCUHolderResponse)

// Target ending in "?", the pairs still in the body.
class CYQCUPointRequest : public CYQFormRequest {
public:
    CYQCUPointRequest();
    char devid[32] = {};
    uint8_t channelno = 0;
    uint32_t clientid = 0;
    uint8_t point = 0;  // preset number
    char filename[32] = {};
    uint8_t type = 0;  // preset action
};

CYQ_HOLDER_RESPONSE(CYQCUPointResponse, CYQCUHolderResponse)

// Large body: the pairs, "data=" and the configuration block byte for byte.
class CYQCUDeviceSetRequest : public CYQLargeRequest {
public:
    CYQCUDeviceSetRequest();
    uint32_t clientid = 0;
    int8_t channelno = 0;
    char devid[32] = {};
    uint32_t type = 0;
    uint32_t subtype = 0;
};

CYQ_HOLDER_RESPONSE(CYQCUDeviceSetResponse, CYQCUHolderResponse)

class CYQCUQueryDeviceSettingRequest : public CYQFormRequest {
public:
    CYQCUQueryDeviceSettingRequest();
    uint32_t clientid = 0;
    char cameraid[32] = {};
    int8_t channelno = 0;
    char devid[32] = {};
    uint32_t type = 0;
    uint32_t begintime = 0;
    uint32_t endtime = 0;
    uint32_t subtype = 0;
};

// The DMS module reads the body.
CYQ_RAW_RESPONSE(CYQCUQueryDeviceSettingResponse, cuQueryDevSetting)

class CYQCUSitRequest : public CYQFormRequest {
public:
    CYQCUSitRequest();
    uint32_t clientid = 0;
    char devid[32] = {};
    uint8_t channelno = 0;
    char cameraid[32] = {};
    uint32_t pointX = 0;  // the target position
    uint32_t pointY = 0;
    uint32_t pointZ = 0;
};

CYQ_HOLDER_RESPONSE(CYQCUSitResponse, CYQCUHolderResponse)

class CYQCUPtzArrangeRequest : public CYQFormRequest {
public:
    CYQCUPtzArrangeRequest();
    char id[32] = {};
    uint8_t channelno = 0;
    uint32_t clientid = 0;
    uint32_t command = 0;
    uint32_t timelen = 0;
};

// The holder answer with the level first and no "useless".
CYQ_HOLDER_RESPONSE(CYQCUPtzArrangeResponse, CYQCUHolderResponse)

class CYQCUPtzNotifyRequest : public CYQFormRequest {
public:
    CYQCUPtzNotifyRequest();
    char id[32] = {};
    uint8_t channelno = 0;
    uint32_t msgtype = 0;
    char clientname[64] = {};
    uint8_t level = 0;
};

CYQ_USELESS_RESPONSE(CYQCUPtzNotifyResponse, cuPtzNotify)

class CYQCUControlOutRequest : public CYQFormRequest {
public:
    CYQCUControlOutRequest();
    char id[32] = {};
    uint32_t channelno = 0;
    uint32_t clientid = 0;
    uint32_t command = 0;
    char message[256] = {};
};

CYQ_HOLDER_RESPONSE(CYQCUControlOutResponse, CYQCUHolder32Response)

// Opens or closes a device's transparent serial channel.
class CYQCUTransPortCtrlRequest : public CYQFormRequest {
public:
    CYQCUTransPortCtrlRequest();
    char id[32] = {};
    uint8_t status = 0;
    uint8_t type = 0;
    uint32_t baudrate = 0;
    uint32_t databits = 0;
    uint32_t stopbits = 0;
    uint32_t parity = 0;
};

CYQ_USELESS_RESPONSE(CYQCUTransPortCtrlResponse, cuTransPortCtrl)

// Transparent serial data, sent by the client and pushed by the DMS: the last pair "message"
// carries len raw bytes.
class CYQCUTransPortInfoRequest : public CYQFormRequest {
public:
    CYQCUTransPortInfoRequest();
    char id[32] = {};
    uint32_t type = 0;
    uint32_t len = 0;  // data bytes in message (at most 256)
    char message[256] = {};
};

CYQ_USELESS_RESPONSE(CYQCUTransPortInfoResponse, cuTransPortInfo)

class CYQCUControlCarInfoRequest : public CYQFormRequest {
public:
    CYQCUControlCarInfoRequest();
    char id[32] = {};
    uint32_t command = 0;
};

CYQ_HOLDER_RESPONSE(CYQCUControlCarInfoResponse, CYQCUHolder32Response)

// Vehicle upload data pushed by the DMS: the last pair "message" carries len raw bytes.
class CYQCUCarInfoRequest : public CYQFormRequest {
public:
    CYQCUCarInfoRequest();
    char id[32] = {};
    uint32_t type = 0;
    uint32_t len = 0;  // data bytes in message (at most 512)
    char message[512] = {};
};

CYQ_USELESS_RESPONSE(CYQCUCarInfoResponse, cuUpCarInfo)

// The PTZ family (cuPtz, cuCameraOperation, cuPrePoint, cuSit, cuPtzArrange): commands whose
// answers name the user who holds the camera.
bool CYQIsPtzFamily(int32_t operation);
