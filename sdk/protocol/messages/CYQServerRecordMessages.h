#pragma once
// Operations among the platform's servers that configure the media and storage servers, start,
// stop, plan, query and report recordings, and open playback, voice talk and snapshot tasks. The
// client only recognises and decodes them when a server sends one; it builds none.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/protocol/messages/CYQCodings.h"

// getMTSConfig and getSSConfig: GET with "?configtype=<n>" ("%d") in the target, "useless" in the
// body. A received target without '?' leaves the kind as it was.
CYQ_NUMBER_REQUEST(CYQGetMtsConfigRequest, configtype)
CYQ_NUMBER_REQUEST(CYQGetSsConfigRequest, configtype)

class CYQGetMtsConfigResponse : public CYQXmlResponse {
public:
    CYQGetMtsConfigResponse();
    char stream[2048] = {};  // the configuration text
};

class CYQGetSsConfigResponse : public CYQXmlResponse {
public:
    CYQGetSsConfigResponse();
    char stream[2048] = {};
};

// setMTSConfig and setSSConfig: the kind, then "useless".
CYQ_NUMBER_REQUEST(CYQSetMtsConfigRequest, configtype)
CYQ_USELESS_RESPONSE(CYQSetMtsConfigResponse, setMTSConfig)
CYQ_NUMBER_REQUEST(CYQSetSsConfigRequest, configtype)
CYQ_USELESS_RESPONSE(CYQSetSsConfigResponse, setSSConfig)

class CYQAddDiskConfigRequest : public CYQFormRequest {
public:
    CYQAddDiskConfigRequest();
    char diskid[32] = {};
    uint32_t type = 0;
    uint32_t readblock = 0;
    uint32_t writeblock = 0;
    char root[128] = {};  // the disk's root path
    char ip[64] = {};
    uint16_t port = 0;
    uint32_t prot = 0;
};

CYQ_USELESS_RESPONSE(CYQAddDiskConfigResponse, addDiskConfig)

class CYQDeleteDiskConfigRequest : public CYQFormRequest {
public:
    CYQDeleteDiskConfigRequest();
    char diskid[32] = {};
};

CYQ_USELESS_RESPONSE(CYQDeleteDiskConfigResponse, deleteDiskConfig)

class CYQStartRecordRequest : public CYQFormRequest {
public:
    CYQStartRecordRequest();
    char cameraid[32] = {};
    uint32_t policy = 0;
    uint32_t policyValue = 0;
    uint32_t rectype = 0;
    uint32_t recmode = 0;
    uint32_t audioenable = 0;
    uint32_t type = 0;
    uint32_t protocol = 0;
    char url[256] = {};
    uint32_t token = 0;
    uint32_t id = 0;
    char provider[8] = {};
    char model[16] = {};
    uint32_t alarmTime = 0;
    uint32_t preRecTime = 0;
};

class CYQStartRecordResponse : public CYQXmlResponse {
public:
    CYQStartRecordResponse();
    uint32_t id = 0;
    uint32_t type = 0;
    char cameraid[32] = {};
    uint32_t alarmTime = 0;
};

class CYQStopRecordRequest : public CYQFormRequest {
public:
    CYQStopRecordRequest();
    uint32_t id = 0;
    uint32_t type = 0;
    char cameraid[32] = {};
    uint32_t alarmTime = 0;
};

CYQ_USELESS_RESPONSE(CYQStopRecordResponse, stopRecord)

// The body ends with '&' after the camera id.
class CYQContinueRecordRequest : public CYQFormRequest {
public:
    CYQContinueRecordRequest();
    uint32_t id = 0;
    uint32_t alarmTime = 0;
    uint32_t continueTime = 0;
    char cameraid[32] = {};
};

CYQ_USELESS_RESPONSE(CYQContinueRecordResponse, funContinueRecord)

class CYQCameraRecordStatusRequest : public CYQFormRequest {
public:
    CYQCameraRecordStatusRequest();
    char cameraid[32] = {};
    uint32_t id = 0;
    uint32_t status = 0;
    uint32_t rectype = 0;
};

class CYQCameraRecordStatusResponse : public CYQXmlResponse {
public:
    CYQCameraRecordStatusResponse();
    uint32_t id = 0;
    uint32_t type = 0;
    char cameraid[32] = {};
};

class CYQDeviceRecordStatusRequest : public CYQFormRequest {
public:
    CYQDeviceRecordStatusRequest();
    char devid[32] = {};
};

CYQ_RAW_RESPONSE(CYQDeviceRecordStatusResponse, funDevRecordStatus)

// The disk id is 256 bytes wide here.
class CYQDeleteRecordRequest : public CYQFormRequest {
public:
    CYQDeleteRecordRequest();
    uint32_t id = 0;
    uint32_t ssId = 0;
    uint32_t handle = 0;
    char diskid[256] = {};
    char filename[256] = {};
};

class CYQDeleteRecordResponse : public CYQXmlResponse {
public:
    CYQDeleteRecordResponse();
    uint32_t id = 0;
    uint32_t ssId = 0;    // travels signed ("%d")
    uint32_t handle = 0;  // travels signed ("%d")
    char diskid[256] = {};
    char filename[256] = {};
};

class CYQQueryRecordRequest : public CYQFormRequest {
public:
    CYQQueryRecordRequest();
    uint32_t id = 0;
    char cameraid[32] = {};
    uint32_t begintime = 0;
    uint32_t endtime = 0;
    uint8_t source = 0;
    uint8_t type = 0;
    char cardinfo[32] = {};
};

CYQ_RAW_RESPONSE(CYQQueryRecordResponse, queryRecord)

class CYQQueryRecordPlanRequest : public CYQFormRequest {
public:
    CYQQueryRecordPlanRequest();
    uint32_t type = 1;
    char cameraid[32] = {};
};

// Raw body. The further members belong to the servers: no operation here fills them.
class CYQQueryRecordPlanResponse : public CYQRawResponse {
public:
    CYQQueryRecordPlanResponse() : CYQRawResponse(CYQOP_recordPlanQuery) {}
    uint32_t value1 = 0;
    uint32_t value2 = 56;
    std::vector<std::string> entries;
    std::unique_ptr<char[]> block;  // data block (owned)
    uint32_t blockLength = 0;
};

// The body ends with '&' after the begin time and carries no "useless".
class CYQAddRecordPlanRequest : public CYQFormRequest {
public:
    CYQAddRecordPlanRequest();
    uint32_t id = 0;
    char cameraid[32] = {};
    uint32_t rectype = 0;
    uint32_t policy = 0;
    uint32_t policyValue = 0;
    char provider[8] = {};
    char model[16] = {};
    char mtsIp[64] = {};
    uint32_t mtsPort = 0;
    uint32_t begintime = 0;
    uint32_t devtype = 0;
    char devip[64] = {};
    uint16_t devport = 0;
    char username[64] = {};
    char userpsw[64] = {};
};

CYQ_USELESS_RESPONSE(CYQAddRecordPlanResponse, recordPlanAdd)

// Times travel as their low 32 bits; the five alarm times as five "alarmTime" pairs; the record's
// database number as a signed 64-bit decimal (an absent one reads 0).
class CYQFunRecordFileNotifyRequest : public CYQFormRequest {
public:
    CYQFunRecordFileNotifyRequest();
    uint32_t isPreSSRecord = 0;
    uint64_t recordDBID = 0;
    uint32_t planId = 0;
    char cameraid[32] = {};
    uint32_t rectype = 0;
    uint32_t recmode = 0;
    uint64_t begintime = 0;
    uint64_t endtime = 0;
    uint32_t handle = 0;
    char filename[256] = {};
    uint32_t ssId = 0;
    char diskid[32] = {};
    uint32_t fileLength = 0;
    uint64_t alarmTime[5] = {};
};

class CYQFunRecordFileNotifyResponse : public CYQXmlResponse {
public:
    CYQFunRecordFileNotifyResponse();
    uint32_t isPreSSRecord = 0;
    uint64_t recordDBID = 0;
};

class CYQStartPlaybackRequest : public CYQFormRequest {
public:
    CYQStartPlaybackRequest();
    uint32_t id = 0;
    char cameraid[32] = {};
    char filename[256] = {};
    uint8_t source = 0;
    uint32_t token = 0;
    uint32_t ssId = 0;
    char diskid[32] = {};
    uint32_t handle = 0;
    uint8_t isDownload = 0;
};

class CYQStartPlaybackResponse : public CYQXmlResponse {
public:
    CYQStartPlaybackResponse();
    uint32_t session = 0;
    uint8_t prot = 0;
    char url[256] = {};
    uint32_t token = 0;
};

// The session number alone, no "useless".
CYQ_NUMBER_REQUEST(CYQStopPlaybackRequest, session)
CYQ_USELESS_RESPONSE(CYQStopPlaybackResponse, stopPlayback)

class CYQTimePlayRequest : public CYQFormRequest {
public:
    CYQTimePlayRequest();
    uint32_t id = 0;
    char cameraid[32] = {};
    uint8_t source = 0;
    uint32_t begintime = 0;
    uint32_t endtime = 0;
    uint32_t token = 0;
    uint8_t isDownload = 0;
};

class CYQTimePlayResponse : public CYQXmlResponse {
public:
    CYQTimePlayResponse();
    char url[256] = {};
    uint32_t session = 0;
    uint8_t prot = 0;
    uint32_t token = 0;
};

class CYQDomainPlayRequest : public CYQFormRequest {
public:
    CYQDomainPlayRequest();
    uint32_t id = 0;
    char cameraid[32] = {};
    uint32_t devtype = 0;
    char url[256] = {};
    uint32_t token = 0;
};

class CYQDomainPlayResponse : public CYQXmlResponse {
public:
    CYQDomainPlayResponse();
    uint32_t session = 0;
    char url[256] = {};
    uint32_t token = 0;
    uint8_t prot = 0;
};

class CYQStartTalkRequest : public CYQFormRequest {
public:
    CYQStartTalkRequest();
    char cameraid[32] = {};
    char devip[64] = {};
    uint32_t devport = 0;
    char username[64] = {};
    char userpsw[64] = {};
    uint32_t autiotype = 0;  // the audio type (the key is spelled so)
};

class CYQStartTalkResponse : public CYQXmlResponse {
public:
    CYQStartTalkResponse();
    char cameraid[32] = {};
    char url[256] = {};
    uint32_t token = 0;
    uint32_t session = 0;
    uint32_t autiotype = 0;
    uint32_t audiobit = 8;         // bits per sample unless set
    uint32_t auSampleRate = 8000;  // samples per second unless set
};

class CYQStopTalkRequest : public CYQFormRequest {
public:
    CYQStopTalkRequest();
    char cameraid[32] = {};
    uint32_t session = 0;
};

class CYQStopTalkResponse : public CYQXmlResponse {
public:
    CYQStopTalkResponse();
    char cameraid[32] = {};
};

class CYQSnapRequest : public CYQFormRequest {
public:
    CYQSnapRequest();
    uint32_t snapType = 1;
    uint32_t snapPixel = 0;
    char cameraid[32] = {};
    char snapStorePath[256] = {};
    char provider[8] = {};
    char mtsIp[64] = {};
    uint32_t mtsPort = 0;
    uint32_t devtype = 0;
    char devip[64] = {};
    uint16_t devport = 0;
    char username[64] = {};
    char userpsw[64] = {};
};

// Raw body. The further members belong to the servers: no operation here fills them.
class CYQSnapResponse : public CYQRawResponse {
public:
    CYQSnapResponse() : CYQRawResponse(CYQOP_startSnap) {}
    uint32_t value1 = 0;
    uint32_t value2 = 1;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    std::unique_ptr<char[]> block;  // data block (owned)
    uint32_t blockLength = 0;
};

class CYQStartSnapTaskRequest : public CYQFormRequest {
public:
    CYQStartSnapTaskRequest();
    uint32_t reserved = 0;
    uint32_t snapPixel = 0;
    char cameraid[32] = {};
    char snapStorePath[256] = {};
    uint32_t begintime = 0;
    uint32_t endtime = 0;
    uint32_t interval = 0;
    char provider[8] = {};
    char mtsIp[64] = {};
    uint32_t mtsPort = 0;
    uint32_t devtype = 0;
    char devip[64] = {};
    uint16_t devport = 0;
    char username[64] = {};
    char userpsw[64] = {};
};

CYQ_USELESS_RESPONSE(CYQStartSnapTaskResponse, TaskStartSnap)

class CYQCaptureRequest : public CYQFormRequest {
public:
    CYQCaptureRequest();
    char cameraid[32] = {};
    uint32_t planId = 0;
};

CYQ_RAW_RESPONSE(CYQCaptureResponse, funCapture)
