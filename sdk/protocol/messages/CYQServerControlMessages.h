#pragma once
// Operations among the platform's servers that forward device alarms, states and PTZ commands,
// query and change a camera's encoding settings, drive video matrices, pass vehicle data and
// parameters, and query and announce fence configurations. The client only recognises and decodes
// them when a server sends one; it builds none, the ones named "cu..." included.

#include <cstdint>

#include "sdk/protocol/messages/CYQCodings.h"

// Device alarms, states and PTZ forwarded among the servers.

class CYQAlarmRequest : public CYQFormRequest {
public:
    CYQAlarmRequest();
    uint8_t channelno = 0;
    char id[32] = {};
    uint8_t type = 0;
    uint8_t status = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t devtype = 0;
    char message[256] = {};
};

CYQ_USELESS_RESPONSE(CYQAlarmResponse, internalAlarm)

class CYQDeviceStatusRequest : public CYQFormRequest {
public:
    CYQDeviceStatusRequest();
    char id[32] = {};
    uint8_t status = 0;
    uint8_t errorreason = 0;
    uint8_t channelnum = 0;
};

CYQ_USELESS_RESPONSE(CYQDeviceStatusResponse, internalDeviceStatus)

class CYQPtzRequest : public CYQFormRequest {
public:
    CYQPtzRequest();
    char id[32] = {};
    uint8_t direct = 0;
    uint8_t step = 0;
};

CYQ_USELESS_RESPONSE(CYQPtzResponse, internalPtz)

// Target ending in "?", the pairs still in the body. Answered with the client's preset answer.
class CYQPointRequest : public CYQFormRequest {
public:
    CYQPointRequest();
    char devid[32] = {};
    uint8_t channelno = 0;
    uint32_t clientid = 0;
    uint8_t point = 0;
    char filename[64] = {};
    uint8_t type = 0;
};

// A camera's encoding settings.

class CYQQueryDeviceSettingRequest : public CYQFormRequest {
public:
    CYQQueryDeviceSettingRequest();
    uint32_t clientid = 0;
    char cameraid[32] = {};
    uint8_t channelno = 0;
    char devid[32] = {};
};

class CYQQueryDeviceSettingResponse : public CYQXmlResponse {
public:
    CYQQueryDeviceSettingResponse();
    uint8_t rate = 0;
    uint8_t quality = 0;
    uint8_t size = 0;
    uint8_t stream = 0;
};

class CYQDeviceSetRequest : public CYQFormRequest {
public:
    CYQDeviceSetRequest();
    uint32_t clientid = 0;
    char cameraid[32] = {};
    uint8_t channelno = 0;
    char devid[32] = {};
    uint8_t rate = 0;
    uint8_t quality = 0;
    uint8_t size = 0;
    uint8_t stream = 0;
};

// "useless"-only, waiting (-2) for a short body that is not complete.
class CYQDeviceSetResponse : public CYQXmlResponse {
public:
    CYQDeviceSetResponse();
};

// Video matrices.

class CYQCUMatrixStopRequest : public CYQFormRequest {
public:
    CYQCUMatrixStopRequest();
    uint32_t clientid = 0;
    uint32_t session = 0;
    uint32_t matrixId = 0;
};

// Raw-body requests: the classes carry their bodies unchanged.
CYQ_RAW_REQUEST(CYQCUMatrixStartRequest, cuStartMatrix, -2)
CYQ_SESSION_RESPONSE(CYQCUMatrixStartResponse, cuStartMatrix)

class CYQMatrixStopRequest : public CYQFormRequest {
public:
    CYQMatrixStopRequest();
    uint32_t clientid = 0;
    uint32_t matrixId = 0;
    uint32_t session = 0;
};

CYQ_USELESS_RESPONSE(CYQMatrixStopResponse, stopMatrix)
CYQ_RAW_REQUEST(CYQMatrixStartRequest, startMatrix, -2)
CYQ_SESSION_RESPONSE(CYQMatrixStartResponse, startMatrix)

// The output flags travel as one number, bit i for output i (the client's cuCloseMatrix form).
class CYQMatrixCloseRequest : public CYQFormRequest {
public:
    CYQMatrixCloseRequest();
    uint32_t clientid = 0;
    uint32_t matrixId = 0;
    uint8_t output[32] = {};
};

CYQ_USELESS_RESPONSE(CYQMatrixCloseResponse, closeMatrix)

// cuMatrixConfig and funMaxtrixConfig: every pair, the last one included, is followed by '&'.
class CYQCUMatrixConfigRequest : public CYQFormRequest {
public:
    CYQCUMatrixConfigRequest();
    char id[32] = {};
    uint32_t srcpid = 0;
    uint32_t srccid = 0;
    uint32_t dstpid = 0;
    uint32_t dstcid = 0;
};

class CYQCUMatrixConfigResponse : public CYQXmlResponse {
public:
    CYQCUMatrixConfigResponse();
    char id[32] = {};
    int32_t srcpid = 0;
    int32_t srccid = 0;
    int32_t dstpid = 0;
    int32_t dstcid = 0;
};

class CYQMatrixConfigRequest : public CYQFormRequest {
public:
    CYQMatrixConfigRequest();
    char id[32] = {};
    uint32_t srcpid = 0;
    uint32_t srccid = 0;
    uint32_t dstpid = 0;
    uint32_t dstcid = 0;
};

CYQ_USELESS_RESPONSE(CYQMatrixConfigResponse, funMaxtrixConfig)

// Vehicles: raw bodies that must have arrived whole (-1 otherwise), and the parameter query.

CYQ_RAW_REQUEST(CYQFunVehicleInfoUpRequest, funUpVehicleInfo, -1)
CYQ_USELESS_RESPONSE(CYQFunVehicleInfoUpResponse, funUpVehicleInfo)
CYQ_RAW_REQUEST(CYQCUVehicleUpRequest, cuUpVehicle, -1)
CYQ_RAW_RESPONSE(CYQCUVehicleUpResponse, cuUpVehicle)

// vcolor travels as its sign-widened 32-bit value ("%u"); a received one keeps the low 8 bits.
class CYQFunQueryVehicleParamRequest : public CYQFormRequest {
public:
    CYQFunQueryVehicleParamRequest();
    uint32_t vtype = 0;
    char vno[21] = {};
    int8_t vcolor = 0;
    uint32_t vsubtype = 0;
};

CYQ_USELESS_RESPONSE(CYQFunQueryVehicleParamResponse, funVehicleParam)
CYQ_RAW_REQUEST(CYQFUNSetVehicleParamRequest, funsetVehicleParam, -1)

// "useless"-only, waiting (-2) for a short body that is not complete.
class CYQFUNSetVehicleParamResponse : public CYQXmlResponse {
public:
    CYQFUNSetVehicleParamResponse();
};

// Fences.

// GET with a target ending in "?"; the pairs travel in the body.
class CYQFunGetFenceConfigRequest : public CYQFormRequest {
public:
    CYQFunGetFenceConfigRequest();
    char devid[32] = {};
};

CYQ_RAW_RESPONSE(CYQFunGetFenceConfigResponse, funGetFenceConfig)

// POST with "?id=<n>" in the target and an empty body.
CYQ_NUMBER_REQUEST(CYQFunFenceChangeNotifyRequest, id)
CYQ_USELESS_RESPONSE(CYQFunFenceChangeNotifyResponse, funFenceChangeNotify)
