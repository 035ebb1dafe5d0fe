#pragma once
// Client operations to the CMS: live video, record search, playback, voice talk, centre
// recording and alarm records. A camera id is the device id, "$" and the channel number.

#include <cstdint>

#include "sdk/protocol/messages/CYQCodings.h"

class CYQCUVideoRequest : public CYQFormRequest {
public:
    CYQCUVideoRequest();
    char cameraid[32] = {};
    uint32_t type = 0;
    uint32_t streamtype = 0;
    char msg1[256] = {};  // sent only when not empty
};

class CYQCUVideoResponse : public CYQXmlResponse {
public:
    CYQCUVideoResponse();
    int16_t rate = 0;
    int32_t protocol = 0;
    char ip[64] = {};
    int16_t port = 0;  // a port above 32767 travels as a negative number
    int8_t stum = 0;
    int16_t stumport = 0;
    char url[256] = {};  // media URL
    int16_t type = 0;
    int16_t manufacturer = 0;
    int16_t model = 0;
    char username[64] = {};
    char password[64] = {};
    uint32_t session = 0;  // given back in cuStopVideo
    uint32_t token = 0;    // token of the media session
};

// cuStopVideo and cuStopPlayBack: the session number, then the pair "useless".
class CYQCUStopVideoRequest : public CYQFormRequest {
public:
    CYQCUStopVideoRequest();
    uint32_t session = 0;
};

CYQ_USELESS_RESPONSE(CYQCUStopVideoResponse, cuStopVideo)

class CYQCUStopPlayBackRequest : public CYQFormRequest {
public:
    CYQCUStopPlayBackRequest();
    uint32_t session = 0;
};

CYQ_USELESS_RESPONSE(CYQCUStopPlayBackResponse, cuStopPlayBack)

// Record entries of the record answers: 352 bytes each, little-endian.
constexpr int kCYQRecordEntrySize = 352;
// Alarm entries of the alarm answer: 64 bytes each.
constexpr int kCYQAlarmEntrySize = 64;

class CYQCUQueryRecordRequest : public CYQFormRequest {
public:
    CYQCUQueryRecordRequest();
    uint32_t id = 0;  // the user's id
    char cameraid[32] = {};
    uint32_t begintime = 0;  // seconds since 1970
    uint32_t endtime = 0;
    uint8_t source = 0;
    uint8_t type = 0;
    char cardinfo[32] = {};
};

// The body is an array of record entries (body length / 352; a remainder is ignored).
CYQ_RAW_RESPONSE(CYQCUQueryRecordResponse, cuQueryRecord)

class CYQCUStartPlayBackRequest : public CYQFormRequest {
public:
    CYQCUStartPlayBackRequest();
    uint32_t id = 0;  // the user's id
    char cameraid[32] = {};
    char filename[256] = {};  // from the record entry
    uint8_t source = 0;
    uint32_t ssId = 0;
    char diskid[32] = {};
    uint32_t handle = 0;
    uint8_t isDownload = 0;
};

// The answers of cuStartPlayBack and cuStartTimePlayback have one form.
class CYQCUStartPlayBackResponse : public CYQXmlResponse {
public:
    CYQCUStartPlayBackResponse();
    char url[256] = {};
    uint32_t session = 0;
    uint8_t prot = 0;
    uint32_t token = 0;  // travels signed ("%d")
};

class CYQCUTimePlayRequest : public CYQFormRequest {
public:
    CYQCUTimePlayRequest();
    uint32_t id = 0;  // the user's id
    char cameraid[32] = {};
    uint8_t source = 0;
    uint32_t begintime = 0;
    uint32_t endtime = 0;
    uint8_t isDownload = 0;
};

class CYQCUTimePlayResponse : public CYQXmlResponse {
public:
    CYQCUTimePlayResponse();
    char url[256] = {};
    uint32_t session = 0;
    uint8_t prot = 0;
    uint32_t token = 0;
};

class CYQCUStartTalkRequest : public CYQFormRequest {
public:
    CYQCUStartTalkRequest();
    char cameraid[32] = {};
    uint32_t autiotype = 0;  // the audio type (the key is spelled so)
};

class CYQCUStartTalkResponse : public CYQXmlResponse {
public:
    CYQCUStartTalkResponse();
    char url[256] = {};
    uint32_t token = 0;
    uint32_t session = 0;
    uint32_t autiotype = 0;
    uint32_t audiobit = 8;         // bits per sample when the answer does not say
    uint32_t auSampleRate = 8000;  // samples per second when the answer does not say
};

class CYQCUStopTalkRequest : public CYQFormRequest {
public:
    CYQCUStopTalkRequest();
    char cameraid[32] = {};
    uint32_t session = 0;  // from the talk answer
};

CYQ_USELESS_RESPONSE(CYQCUStopTalkResponse, cuStopTalk)

class CYQCUAlarmUpdateRequest : public CYQFormRequest {
public:
    CYQCUAlarmUpdateRequest();
    uint8_t channelno = 0;
    char devid[32] = {};
    uint8_t type = 0;
    uint8_t status = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t userId = 0;
    char username[64] = {};
    uint32_t confirmTime = 0;
    char message[1024] = {};
};

CYQ_USELESS_RESPONSE(CYQCUAlarmUpdateResponse, cuAlarmUpdate)

class CYQCUQueryAlarmRequest : public CYQFormRequest {
public:
    CYQCUQueryAlarmRequest();
    uint32_t userId = 0;
    char devid[32] = {};
    uint32_t channelno = 0;
    uint32_t startTime = 0;
    uint32_t endtime = 0;
    uint32_t alarmLevel = 0;
    uint8_t source = 0;
    uint8_t type = 0;
    uint8_t devtype = 0;
};

// The body is an array of 64-byte alarm entries.
CYQ_RAW_RESPONSE(CYQCUQueryAlarmResponse, cuQueryAlarm)

class CYQCUQueryRecordByAlarmRequest : public CYQFormRequest {
public:
    CYQCUQueryRecordByAlarmRequest();
    uint32_t id = 0;  // the user's id
    uint32_t alarmTime = 0;
    uint32_t planId = 0;
};

// The body is an array of record entries, as for cuQueryRecord.
CYQ_RAW_RESPONSE(CYQCUQueryRecordByAlarmResponse, cuRecQueryByAlarm)

// cuStartCenterRec and cuStopCenterRec share one form.
class CYQCUStartRecordRequest : public CYQFormRequest {
public:
    CYQCUStartRecordRequest();
    char devid[32] = {};
    uint32_t channelno = 0;
    uint32_t rectype = 0;
};

CYQ_USELESS_RESPONSE(CYQCUStartRecordResponse, cuStartCenterRec)

class CYQCUStopRecordRequest : public CYQFormRequest {
public:
    CYQCUStopRecordRequest();
    char devid[32] = {};
    uint32_t channelno = 0;
    uint32_t rectype = 0;
};

CYQ_USELESS_RESPONSE(CYQCUStopRecordResponse, cuStopCenterRec)
