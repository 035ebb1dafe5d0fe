// Descriptor rows of the CMS media messages: live video, records, playback, talk and alarms.

#include "sdk/protocol/messages/CYQCmsMediaMessages.h"

// Descriptor rows: class, operation, method and target, token room, then the fields in the
// order they travel.

CYQ_REQUEST_ROW(CYQCUVideoRequest, cuRequestVideo, kMethodPost, Plain, 127,
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(type, "type", U32),
                CYQ_FIELD(streamtype, "streamtype", U32),
                CYQ_FIELD_FLAGS(msg1, "msg1", OptText, CYQFieldWhole))

CYQ_XML_ROW(CYQCUVideoResponse, cuRequestVideo, -1, CYQ_FIELD(ip, "ip", Text),
            CYQ_SIGNED(port, "port", I16), CYQ_SIGNED(rate, "rate", I16),
            CYQ_SIGNED(type, "type", I16), CYQ_SIGNED(stum, "stum", I8),
            CYQ_SIGNED(protocol, "protocol", I32), CYQ_SIGNED(stumport, "stumport", I16),
            CYQ_SIGNED(model, "model", I16), CYQ_SIGNED(manufacturer, "manufacturer", I16),
            CYQ_FIELD(session, "session", U32), CYQ_FIELD(token, "token", U32),
            CYQ_FIELD(url, "url", Text), CYQ_FIELD(username, "username", Text),
            CYQ_FIELD(password, "password", Text))

CYQ_REQUEST_ROW(CYQCUStopVideoRequest, cuStopVideo, kMethodPost, Plain, 127,
                CYQ_FIELD(session, "session", U32), CYQ_USELESS())

CYQ_REQUEST_ROW(CYQCUStopPlayBackRequest, cuStopPlayBack, kMethodPost, Plain, 127,
                CYQ_FIELD(session, "session", U32), CYQ_USELESS())

CYQ_REQUEST_ROW(CYQCUQueryRecordRequest, cuQueryRecord, kMethodPost, Plain, 1023,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(begintime, "begintime", U32),
                CYQ_FIELD(endtime, "endtime", U32), CYQ_FIELD(cameraid, "cameraid", Text),
                CYQ_FIELD(source, "source", U8), CYQ_FIELD(type, "type", U8),
                CYQ_FIELD(cardinfo, "cardinfo", Text))

CYQ_REQUEST_ROW(CYQCUStartPlayBackRequest, cuStartPlayBack, kMethodPost, Plain, 255,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(source, "source", U8),
                CYQ_FIELD(ssId, "ssId", U32), CYQ_FIELD(handle, "handle", U32),
                CYQ_FIELD(diskid, "diskid", Text), CYQ_FIELD(cameraid, "cameraid", Text),
                CYQ_FIELD(isDownload, "isDownload", U8),
                CYQ_FIELD_FLAGS(filename, "filename", Text, CYQFieldWhole))

#define CYQ_PLAYBACK_ANSWER                                                                        \
    CYQ_FIELD(session, "session", U32), CYQ_SIGNED(prot, "prot", U8), CYQ_FIELD(url, "url", Text), \
        CYQ_SIGNED(token, "token", U32)

CYQ_XML_ROW(CYQCUStartPlayBackResponse, cuStartPlayBack, -1, CYQ_PLAYBACK_ANSWER)

CYQ_REQUEST_ROW(CYQCUTimePlayRequest, cuStartTimePlayback, kMethodPost, Plain, 255,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(source, "source", U8),
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(endtime, "endtime", U32),
                CYQ_FIELD(isDownload, "isDownload", U8), CYQ_FIELD(begintime, "begintime", U32))

CYQ_XML_ROW(CYQCUTimePlayResponse, cuStartTimePlayback, -1, CYQ_PLAYBACK_ANSWER)

CYQ_REQUEST_ROW(CYQCUStartTalkRequest, cuStartTalk, kMethodPost, Plain, 127,
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(autiotype, "autiotype", U32))

CYQ_XML_ROW(CYQCUStartTalkResponse, cuStartTalk, -1, CYQ_FIELD(token, "token", U32),
            CYQ_SIGNED(autiotype, "autiotype", U32), CYQ_FIELD(session, "session", U32),
            CYQ_FIELD(url, "url", Text), CYQ_SIGNED(audiobit, "audiobit", U32),
            CYQ_FIELD(auSampleRate, "auSampleRate", U32))

CYQ_REQUEST_ROW(CYQCUStopTalkRequest, cuStopTalk, kMethodPost, Plain, 127,
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(session, "session", U32))

CYQ_REQUEST_ROW(CYQCUAlarmUpdateRequest, cuAlarmUpdate, kMethodPost, Plain, 2047,
                CYQ_FIELD(channelno, "channelno", U8), CYQ_FIELD(devid, "devid", Text),
                CYQ_FIELD(type, "type", U8), CYQ_FIELD(status, "status", U8),
                CYQ_FIELD(alarmLevel, "alarmLevel", U32), CYQ_FIELD(alarmTime, "alarmTime", U32),
                CYQ_FIELD(userId, "userId", U32), CYQ_FIELD(username, "username", Text),
                CYQ_FIELD(confirmTime, "confirmTime", U32), CYQ_FIELD(message, "message", Text))

CYQ_REQUEST_ROW(CYQCUQueryAlarmRequest, cuQueryAlarm, kMethodPost, Plain, 1023,
                CYQ_FIELD(userId, "userId", U32), CYQ_FIELD(devid, "devid", Text),
                CYQ_FIELD(channelno, "channelno", U32), CYQ_FIELD(startTime, "startTime", U32),
                CYQ_FIELD(endtime, "endtime", U32), CYQ_FIELD(alarmLevel, "alarmLevel", U32),
                CYQ_FIELD(source, "source", U8), CYQ_FIELD(devtype, "devtype", U8),
                CYQ_FIELD(type, "type", U8))

CYQ_REQUEST_ROW(CYQCUQueryRecordByAlarmRequest, cuRecQueryByAlarm, kMethodPost, Plain, 1023,
                CYQ_FIELD(id, "id", U32), CYQ_FIELD(alarmTime, "alarmTime", U32),
                CYQ_FIELD(planId, "planId", U32))

#define CYQ_CENTER_RECORD_PAIRS                                              \
    CYQ_FIELD(devid, "devid", Text), CYQ_FIELD(channelno, "channelno", U32), \
        CYQ_FIELD(rectype, "rectype", U32)

CYQ_REQUEST_ROW(CYQCUStartRecordRequest, cuStartCenterRec, kMethodPost, Plain, 127,
                CYQ_CENTER_RECORD_PAIRS)

CYQ_REQUEST_ROW(CYQCUStopRecordRequest, cuStopCenterRec, kMethodPost, Plain, 127,
                CYQ_CENTER_RECORD_PAIRS)
