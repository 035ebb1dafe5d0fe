// Descriptor rows of the server-to-server storage, recording, playback, talk, snapshot messages.

#include "sdk/protocol/messages/CYQServerRecordMessages.h"

// Descriptor rows: class, operation, method and target, token room, then the fields in the
// order they travel.

// Media and storage server configuration.

#define CYQ_CONFIG_QUERY(Class, op)                                          \
    CYQ_QUERY_ROW_OF(Class, op, kMethodGet, CYQFormQueryOptional, true, 127, \
                     CYQ_SIGNED(configtype, "configtype", U32))
// Both queries share one row shape, so a change to CYQ_CONFIG_QUERY alters the wire form of the
// two together; only the class and the operation differ. The number is written signed here, while
// the setMTSConfig and setSSConfig rows below send the same key through CYQ_FIELD, in a POST body.
// Kinds up to 2147483647 read the same in both forms, but a uint32_t of 4294967295 goes out here
// as configtype=-1, so the two forms are not interchangeable for large values.
CYQ_CONFIG_QUERY(CYQGetMtsConfigRequest, getMTSConfig)
CYQ_CONFIG_QUERY(CYQGetSsConfigRequest, getSSConfig)

CYQ_XML_ROW(CYQGetMtsConfigResponse, getMTSConfig, -1, CYQ_FIELD(stream, "stream", Text))
CYQ_XML_ROW(CYQGetSsConfigResponse, getSSConfig, -1, CYQ_FIELD(stream, "stream", Text))

#define CYQ_CONFIG_PAIRS CYQ_FIELD(configtype, "configtype", U32), CYQ_USELESS()
CYQ_REQUEST_ROW(CYQSetMtsConfigRequest, setMTSConfig, kMethodPost, Plain, 127, CYQ_CONFIG_PAIRS)
CYQ_REQUEST_ROW(CYQSetSsConfigRequest, setSSConfig, kMethodPost, Plain, 127, CYQ_CONFIG_PAIRS)

CYQ_REQUEST_ROW(CYQAddDiskConfigRequest, addDiskConfig, kMethodPost, Plain, 255,
                CYQ_FIELD(type, "type", U32), CYQ_FIELD(readblock, "readblock", U32),
                CYQ_FIELD(writeblock, "writeblock", U32), CYQ_FIELD(port, "port", U16),
                CYQ_FIELD(prot, "prot", U32), CYQ_FIELD(diskid, "diskid", Text),
                CYQ_FIELD(root, "root", Text), CYQ_FIELD(ip, "ip", Text), CYQ_USELESS())

CYQ_REQUEST_ROW(CYQDeleteDiskConfigRequest, deleteDiskConfig, kMethodPost, Plain, 127,
                CYQ_FIELD(diskid, "diskid", Text), CYQ_USELESS())

// Recording.

CYQ_REQUEST_ROW(CYQStartRecordRequest, startRecord, kMethodPost, Plain, 383,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(token, "token", U32),
                CYQ_FIELD(policy, "policy", U32), CYQ_FIELD(policyValue, "policyValue", U32),
                CYQ_FIELD(rectype, "rectype", U32), CYQ_FIELD(recmode, "recmode", U32),
                CYQ_FIELD(audioenable, "audioenable", U32), CYQ_FIELD(protocol, "protocol", U32),
                CYQ_FIELD(type, "type", U32), CYQ_FIELD(cameraid, "cameraid", Text),
                CYQ_FIELD(model, "model", Text), CYQ_FIELD(provider, "provider", Text),
                CYQ_FIELD(alarmTime, "alarmTime", U32), CYQ_FIELD(preRecTime, "preRecTime", U32),
                CYQ_FIELD(url, "url", Text))

CYQ_XML_ROW(CYQStartRecordResponse, startRecord, -1, CYQ_FIELD(id, "id", U32),
            CYQ_FIELD(type, "type", U32), CYQ_FIELD(cameraid, "cameraid", Text),
            CYQ_FIELD(alarmTime, "alarmTime", U32))

CYQ_REQUEST_ROW(CYQStopRecordRequest, stopRecord, kMethodPost, Plain, 127, CYQ_FIELD(id, "id", U32),
                CYQ_FIELD(type, "type", U32), CYQ_FIELD(cameraid, "cameraid", Text),
                CYQ_FIELD(alarmTime, "alarmTime", U32))

CYQ_AMP_REQUEST_ROW(CYQContinueRecordRequest, funContinueRecord, 383, CYQ_FIELD(id, "id", U32),
                    CYQ_FIELD(alarmTime, "alarmTime", U32),
                    CYQ_FIELD(continueTime, "continueTime", U32),
                    CYQ_FIELD(cameraid, "cameraid", Text))

CYQ_REQUEST_ROW(CYQCameraRecordStatusRequest, funCamerarecordStuatus, kMethodPost, Plain, 127,
                CYQ_FIELD(status, "status", U32), CYQ_FIELD(id, "id", U32),
                CYQ_FIELD(rectype, "rectype", U32), CYQ_FIELD(cameraid, "cameraid", Text))

CYQ_XML_ROW(CYQCameraRecordStatusResponse, funCamerarecordStuatus, -1, CYQ_FIELD(id, "id", U32),
            CYQ_FIELD(type, "type", U32), CYQ_FIELD(cameraid, "cameraid", Text))

CYQ_REQUEST_ROW(CYQDeviceRecordStatusRequest, funDevRecordStatus, kMethodPost, Plain, 1023,
                CYQ_FIELD(devid, "devid", Text))

CYQ_REQUEST_ROW(CYQDeleteRecordRequest, deleteRecord, kMethodPost, Plain, 383,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(ssId, "ssId", U32),
                CYQ_FIELD(handle, "handle", U32), CYQ_FIELD(diskid, "diskid", Text),
                CYQ_FIELD(filename, "filename", Text), CYQ_USELESS())

CYQ_XML_ROW(CYQDeleteRecordResponse, deleteRecord, -1, CYQ_FIELD(id, "id", U32),
            CYQ_SIGNED(ssId, "ssId", U32), CYQ_SIGNED(handle, "handle", U32),
            CYQ_FIELD(diskid, "diskid", Text), CYQ_FIELD(filename, "filename", Text))

CYQ_REQUEST_ROW(CYQQueryRecordRequest, queryRecord, kMethodPost, Plain, 127,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(begintime, "begintime", U32),
                CYQ_FIELD(endtime, "endtime", U32), CYQ_FIELD(cameraid, "cameraid", Text),
                CYQ_FIELD(source, "source", U8), CYQ_FIELD(type, "type", U8),
                CYQ_FIELD(cardinfo, "cardinfo", Text))

CYQ_REQUEST_ROW(CYQQueryRecordPlanRequest, recordPlanQuery, kMethodPost, Plain, 127,
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(type, "type", U32))

CYQ_AMP_REQUEST_ROW(CYQAddRecordPlanRequest, recordPlanAdd, 127, CYQ_FIELD(id, "id", U32),
                    CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(devip, "devip", Text),
                    CYQ_FIELD(devport, "devport", U16), CYQ_FIELD(devtype, "devtype", U32),
                    CYQ_FIELD(username, "username", Text), CYQ_FIELD(userpsw, "userpsw", Text),
                    CYQ_FIELD(rectype, "rectype", U32), CYQ_FIELD(policy, "policy", U32),
                    CYQ_FIELD(policyValue, "policyValue", U32),
                    CYQ_FIELD(provider, "provider", Text), CYQ_FIELD(model, "model", Text),
                    CYQ_FIELD(mtsIp, "mtsIp", Text), CYQ_FIELD(mtsPort, "mtsPort", U32),
                    CYQ_FIELD(begintime, "begintime", U32))

CYQ_REQUEST_ROW(CYQFunRecordFileNotifyRequest, funRecordFileNotify, kMethodPost, Plain, 127,
                CYQ_FIELD(isPreSSRecord, "isPreSSRecord", U32),
                CYQ_FIELD_FLAGS(recordDBID, "recordDBID", U64, CYQFieldClear),
                CYQ_FIELD(planId, "planId", U32), CYQ_FIELD(cameraid, "cameraid", Text),
                CYQ_FIELD(rectype, "rectype", U32), CYQ_FIELD(recmode, "recmode", U32),
                CYQ_FIELD(begintime, "begintime", Time64), CYQ_FIELD(endtime, "endtime", Time64),
                CYQ_FIELD(handle, "handle", U32), CYQ_FIELD(filename, "filename", Text),
                CYQ_FIELD(ssId, "ssId", U32), CYQ_FIELD(diskid, "diskid", Text),
                CYQ_FIELD(fileLength, "fileLength", U32), CYQ_FIELD(alarmTime, "alarmTime", Time64))

CYQ_XML_ROW(CYQFunRecordFileNotifyResponse, funRecordFileNotify, -1,
            CYQ_SIGNED(isPreSSRecord, "isPreSSRecord", U32),
            CYQ_FIELD_FLAGS(recordDBID, "recordDBID", U64, CYQFieldClear), CYQ_USELESS())

// Playback.

CYQ_REQUEST_ROW(CYQStartPlaybackRequest, startPlayback, kMethodPost, Plain, 383,
                CYQ_FIELD(token, "token", U32), CYQ_FIELD(id, "id", U32),
                CYQ_FIELD(ssId, "ssId", U32), CYQ_FIELD(handle, "handle", U32),
                CYQ_FIELD(source, "source", U8), CYQ_FIELD(diskid, "diskid", Text),
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(isDownload, "isDownload", U8),
                CYQ_FIELD(filename, "filename", Text))

CYQ_XML_ROW(CYQStartPlaybackResponse, startPlayback, -1, CYQ_FIELD(url, "url", Text),
            CYQ_SIGNED(prot, "prot", U8), CYQ_FIELD(session, "session", U32),
            CYQ_FIELD(token, "token", U32))

CYQ_REQUEST_ROW(CYQStopPlaybackRequest, stopPlayback, kMethodPost, Plain, 127,
                CYQ_FIELD(session, "session", U32))

CYQ_REQUEST_ROW(CYQTimePlayRequest, startTimePlayback, kMethodPost, Plain, 255,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(source, "source", U8),
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(endtime, "endtime", U32),
                CYQ_FIELD(token, "token", U32), CYQ_FIELD(isDownload, "isDownload", U8),
                CYQ_FIELD(begintime, "begintime", U32))

CYQ_XML_ROW(CYQTimePlayResponse, startTimePlayback, -1, CYQ_FIELD(session, "session", U32),
            CYQ_SIGNED(prot, "prot", U8), CYQ_FIELD(url, "url", Text),
            CYQ_FIELD(token, "token", U32))

CYQ_REQUEST_ROW(CYQDomainPlayRequest, startDomainPlayback, kMethodPost, Plain, 255,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(cameraid, "cameraid", Text),
                CYQ_FIELD(devtype, "devtype", U32), CYQ_FIELD(url, "url", Text),
                CYQ_FIELD(token, "token", U32))

CYQ_XML_ROW(CYQDomainPlayResponse, startDomainPlayback, -1, CYQ_FIELD(session, "session", U32),
            CYQ_FIELD(url, "url", Text), CYQ_FIELD(token, "token", U32),
            CYQ_SIGNED(prot, "prot", U8))

// Voice talk.

CYQ_REQUEST_ROW(CYQStartTalkRequest, startTalk, kMethodPost, Plain, 127,
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(devport, "devport", U32),
                CYQ_FIELD(devip, "devip", Text), CYQ_FIELD(username, "username", Text),
                CYQ_FIELD(userpsw, "userpsw", Text), CYQ_FIELD(autiotype, "autiotype", U32))

CYQ_XML_ROW(CYQStartTalkResponse, startTalk, -1, CYQ_FIELD(token, "token", U32),
            CYQ_FIELD(session, "session", U32), CYQ_SIGNED(autiotype, "autiotype", U32),
            CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(url, "url", Text),
            CYQ_SIGNED(audiobit, "audiobit", U32), CYQ_FIELD(auSampleRate, "auSampleRate", U32))

CYQ_REQUEST_ROW(CYQStopTalkRequest, stopTalk, kMethodPost, Plain, 127,
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(session, "session", U32))

CYQ_XML_ROW(CYQStopTalkResponse, stopTalk, -1, CYQ_FIELD(cameraid, "cameraid", Text), CYQ_USELESS())

// Snapshots.

#define CYQ_SNAP_DEVICE_PAIRS                                                   \
    CYQ_FIELD(provider, "provider", Text), CYQ_FIELD(mtsIp, "mtsIp", Text),     \
        CYQ_FIELD(mtsPort, "mtsPort", U32), CYQ_FIELD(devtype, "devtype", U32), \
        CYQ_FIELD(devip, "devip", Text), CYQ_FIELD(devport, "devport", U16),    \
        CYQ_FIELD(username, "username", Text), CYQ_FIELD(userpsw, "userpsw", Text)

CYQ_REQUEST_ROW(CYQSnapRequest, startSnap, kMethodPost, Plain, 1023,
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(snapType, "snapType", U32),
                CYQ_FIELD(snapStorePath, "snapStorePath", Text),
                CYQ_FIELD(snapPixel, "snapPixel", U32), CYQ_SNAP_DEVICE_PAIRS)

CYQ_REQUEST_ROW(CYQStartSnapTaskRequest, TaskStartSnap, kMethodPost, Plain, 1023,
                CYQ_FIELD(cameraid, "cameraid", Text),
                CYQ_FIELD(snapStorePath, "snapStorePath", Text),
                CYQ_FIELD(reserved, "reserved", U32), CYQ_FIELD(begintime, "begintime", U32),
                CYQ_FIELD(endtime, "endtime", U32), CYQ_FIELD(interval, "interval", U32),
                CYQ_FIELD(snapPixel, "snapPixel", U32), CYQ_SNAP_DEVICE_PAIRS)

CYQ_REQUEST_ROW(CYQCaptureRequest, funCapture, kMethodPost, Plain, 511,
                CYQ_FIELD(planId, "planId", U32), CYQ_FIELD(cameraid, "cameraid", Text))
