#pragma once
// Operations among the platform's servers that add, remove, suspend and resume cameras and
// recorders, and report cameras that register themselves. The client only recognises and decodes
// them when a server sends one; it builds none.

#include <cstdint>

#include "sdk/protocol/messages/CYQCodings.h"

class CYQAddCameraRequest : public CYQFormRequest {
public:
    CYQAddCameraRequest();
    char cameraid[32] = {};
    uint32_t devtype = 0;
    char devid[32] = {};
    char devip[64] = {};
    uint16_t devport = 0;
    char username[64] = {};
    char userpsw[64] = {};
    uint32_t streamtype = 0;
    uint32_t prot = 0;
    uint32_t keyframe = 0;
    char url[256] = {};
    uint32_t token = 0;
};

class CYQAddCameraResponse : public CYQXmlResponse {
public:
    CYQAddCameraResponse();
    char url[256] = {};
    uint32_t cameraSessionId = 0;  // names the camera in deleteCamera, suspendCamera, resumeCamera
};

// deleteCamera, suspendCamera and resumeCamera: the camera's session key, then "useless".
CYQ_NUMBER_REQUEST(CYQDeleteCameraRequest, cameraSessionId)
CYQ_USELESS_RESPONSE(CYQDeleteCameraResponse, deleteCamera)
CYQ_NUMBER_REQUEST(CYQSuspendCameraRequest, cameraSessionId)
CYQ_USELESS_RESPONSE(CYQSuspendCameraResponse, suspendCamera)
CYQ_NUMBER_REQUEST(CYQResumeCameraRequest, cameraSessionId)
CYQ_USELESS_RESPONSE(CYQResumeCameraResponse, resumeCamera)

class CYQAddDvrRequest : public CYQFormRequest {
public:
    CYQAddDvrRequest();
    char id[32] = {};
    char provider[8] = {};
    char model[16] = {};
    char ip[64] = {};
    uint32_t port = 0;  // 32 bits here, unlike a camera's device port
    char username[64] = {};
    char userpsw[64] = {};
    uint32_t streamtype = 0;
    uint32_t devtype = 0;
    char serianum[32] = {};
    char mtsIp[64] = {};
    uint32_t mtsPort = 0;
};

CYQ_SESSION_RESPONSE(CYQAddDvrResponse, addDvr)

// deleteDvr, suspendDvr and resumeDvr: the recorder's number alone, no "useless".
CYQ_NUMBER_REQUEST(CYQDeleteDvrRequest, id)
CYQ_USELESS_RESPONSE(CYQDeleteDvrResponse, deleteDvr)
CYQ_NUMBER_REQUEST(CYQSuspendDvrRequest, id)
CYQ_USELESS_RESPONSE(CYQSuspendDvrResponse, suspendDvr)
CYQ_NUMBER_REQUEST(CYQResumeDvrRequest, id)
CYQ_USELESS_RESPONSE(CYQResumeDvrResponse, resumeDvr)

class CYQAddAutoRegCameraRequest : public CYQFormRequest {
public:
    CYQAddAutoRegCameraRequest();
    char cameraid[32] = {};
    uint32_t devtype = 0;
    char devip[64] = {};
    uint32_t devport = 0;
    char username[64] = {};
    char userpsw[64] = {};
    uint32_t streamtype = 0;
    uint32_t protocol = 0;
    uint32_t keyframe = 0;
};

class CYQAddAutoRegCameraResponse : public CYQXmlResponse {
public:
    CYQAddAutoRegCameraResponse();
    char ip[64] = {};
    uint32_t port = 0;  // travels signed ("%d")
    uint32_t time = 0;
};
