// Descriptor rows of the DMS requests and the servers' pushes, and which operations are PTZ.

#include "sdk/protocol/messages/CYQDmsMessages.h"

// Descriptor rows: class, operation, method and target, token room, then the fields in the
// order they travel.

CYQ_REQUEST_ROW(CYQCUMessageRequest, cuFunMessage, kMethodPost, Plain, 383,
                CYQ_FIELD(code, "code", I16), CYQ_FIELD(fromtype, "fromtype", U8),
                CYQ_FIELD(totype, "totype", U8), CYQ_FIELD(param1, "param1", U32),
                CYQ_FIELD(param2, "param2", U32), CYQ_FIELD(msg2, "msg2", Text),
                CYQ_FIELD(msg1, "msg1", Text))

CYQ_REQUEST_ROW(CYQCUAlarmRequest, cuAlarm, kMethodPost, Plain, 383, CYQ_FIELD(type, "type", U8),
                CYQ_FIELD(status, "status", U8), CYQ_FIELD(channelno, "channelno", U8),
                CYQ_FIELD(alarmLevel, "alarmLevel", U32), CYQ_FIELD(alarmTime, "alarmTime", U32),
                CYQ_FIELD(devtype, "devtype", U32), CYQ_FIELD(id, "id", Text),
                CYQ_FIELD(message, "message", Text))

CYQ_REQUEST_ROW(CYQCUDeviceStatusRequest, cuDeviceStatus, kMethodPost, Plain, 127,
                CYQ_FIELD(status, "status", U8), CYQ_FIELD(errorreason, "errorreason", U8),
                CYQ_FIELD(id, "id", Text))

CYQ_REQUEST_ROW(CYQCUPtzRequest, cuPtz, kMethodPost, Plain, 127, CYQ_FIELD(direct, "direct", U8),
                CYQ_FIELD(step, "step", U8), CYQ_FIELD(clientid, "clientid", U32),
                CYQ_FIELD(channelno, "channelno", U8), CYQ_FIELD(id, "id", Text))

CYQ_REQUEST_ROW(CYQCUConnectToDMSRequest, cuConnectToDMS, kMethodPost, Plain, 127,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(token, "token", U32))

CYQ_REQUEST_ROW(CYQCUCameraOperationRequest, cuCameraOperation, kMethodPost, Plain, 127,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(operation, "operation", U8),
                CYQ_FIELD(id, "id", Text), CYQ_FIELD(cameraid, "cameraid", Text),
                CYQ_FIELD(channelno, "channelno", U8), CYQ_FIELD(type, "type", U8))

CYQ_REQUEST_ROW(CYQCUPointRequest, cuPrePoint, kMethodPost, QMark, 191,
                CYQ_FIELD(channelno, "channelno", U8), CYQ_FIELD(type, "type", U8),
                CYQ_FIELD(point, "point", U8), CYQ_FIELD(clientid, "clientid", U32),
                CYQ_FIELD(devid, "devid", Text), CYQ_FIELD(filename, "filename", Text))

CYQ_LARGE_ROW(CYQCUDeviceSetRequest, cuDevSet, "data", true, -1,
              CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(type, "type", U32),
              CYQ_FIELD(subtype, "subtype", U32), CYQ_FIELD(dataLength, "count", U32),
              CYQ_FIELD(channelno, "channelno", I8), CYQ_FIELD(devid, "devid", Text))

CYQ_REQUEST_ROW(CYQCUQueryDeviceSettingRequest, cuQueryDevSetting, kMethodPost, Plain, 511,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(channelno, "channelno", I8),
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(devid, "devid", Text),
                CYQ_FIELD(type, "type", U32), CYQ_FIELD(begintime, "begintime", U32),
                CYQ_FIELD(endtime, "endtime", U32), CYQ_FIELD(subtype, "subtype", U32))

CYQ_REQUEST_ROW(CYQCUSitRequest, cuSit, kMethodPost, Plain, 511,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(pointX, "pointX", U32),
                CYQ_FIELD(pointY, "pointY", U32), CYQ_FIELD(pointZ, "pointZ", U32),
                CYQ_FIELD(channelno, "channelno", U8), CYQ_FIELD(devid, "devid", Text),
                CYQ_FIELD(cameraid, "cameraid", Text))

CYQ_REQUEST_ROW(CYQCUPtzArrangeRequest, cuPtzArrange, kMethodPost, Plain, 127,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(channelno, "channelno", U8),
                CYQ_FIELD(command, "command", U32), CYQ_FIELD(timelen, "timelen", U32),
                CYQ_FIELD(id, "id", Text))

CYQ_REQUEST_ROW(CYQCUPtzNotifyRequest, cuPtzNotify, kMethodPost, Plain, 127,
                CYQ_FIELD(msgtype, "msgtype", U32), CYQ_FIELD(level, "level", U8),
                CYQ_FIELD(channelno, "channelno", U8), CYQ_FIELD(id, "id", Text),
                CYQ_FIELD(clientname, "clientname", Text))

CYQ_REQUEST_ROW(CYQCUControlOutRequest, cuControlOut, kMethodPost, Plain, 127,
                CYQ_FIELD(id, "id", Text), CYQ_FIELD(channelno, "channelno", U32),
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(message, "message", Text),
                CYQ_FIELD(command, "command", U32))

CYQ_REQUEST_ROW(CYQCUTransPortCtrlRequest, cuTransPortCtrl, kMethodPost, Plain, 383,
                CYQ_FIELD(id, "id", Text), CYQ_FIELD(status, "status", U8),
                CYQ_FIELD(type, "type", U8), CYQ_FIELD(baudrate, "baudrate", U32),
                CYQ_FIELD(databits, "databits", U32), CYQ_FIELD(stopbits, "stopbits", U32),
                CYQ_FIELD(parity, "parity", U32))

// Raw-data pairs: "len" comes before the last pair, whose value is len raw bytes.
#define CYQ_RAW_DATA_PAIRS                                                               \
    CYQ_FIELD(id, "id", Text), CYQ_FIELD(type, "type", U32), CYQ_FIELD(len, "len", U32), \
        CYQ_FIELD_AUX(message, "message", RawTail, 0, len)

CYQ_REQUEST_ROW(CYQCUTransPortInfoRequest, cuTransPortInfo, kMethodPost, Plain, 383,
                CYQ_RAW_DATA_PAIRS)

CYQ_REQUEST_ROW(CYQCUControlCarInfoRequest, cuCtrlCarInfo, kMethodPost, Plain, 127,
                CYQ_FIELD(id, "id", Text), CYQ_FIELD(command, "command", U32))

CYQ_REQUEST_ROW(CYQCUCarInfoRequest, cuUpCarInfo, kMethodPost, Plain, 639, CYQ_RAW_DATA_PAIRS)

// The holder answers.
#define CYQ_HOLDER_PAIRS \
    CYQ_FIELD(clientname, "clientname", Text), CYQ_SIGNED(level, "level", U8), CYQ_USELESS()
#define CYQ_HOLDER32_PAIRS \
    CYQ_FIELD(clientname, "clientname", Text), CYQ_SIGNED(level, "level", U32), CYQ_USELESS()

CYQ_XML_ROW_OF(CYQCUPtzResponse, CYQCUHolderResponse, cuPtz, -1, CYQ_HOLDER_PAIRS)
CYQ_XML_ROW_OF(CYQCUCameraOperationResponse, CYQCUHolderResponse, cuCameraOperation, -1,
               CYQ_HOLDER_PAIRS)
CYQ_XML_ROW_OF(CYQCUPointResponse, CYQCUHolderResponse, cuPrePoint, -1, CYQ_HOLDER_PAIRS)
CYQ_XML_ROW_OF(CYQCUDeviceSetResponse, CYQCUHolderResponse, cuDevSet, -2, CYQ_HOLDER_PAIRS)
CYQ_XML_ROW_OF(CYQCUSitResponse, CYQCUHolderResponse, cuSit, -1, CYQ_HOLDER_PAIRS)
CYQ_XML_ROW_OF(CYQCUPtzArrangeResponse, CYQCUHolderResponse, cuPtzArrange, -1,
               CYQ_SIGNED(level, "level", U8), CYQ_FIELD(clientname, "clientname", Text))
CYQ_XML_ROW_OF(CYQCUControlOutResponse, CYQCUHolder32Response, cuControlOut, -1, CYQ_HOLDER32_PAIRS)
CYQ_XML_ROW_OF(CYQCUControlCarInfoResponse, CYQCUHolder32Response, cuCtrlCarInfo, -1,
               CYQ_HOLDER32_PAIRS)

bool CYQIsPtzFamily(int32_t operation) {
    // Membership is a hand-kept list of operation codes, not something derived from the descriptor
    // rows above. A new camera command therefore needs its own case here as well as its row;
    // without one it compiles and is quietly reported as outside the family. The argument is a
    // plain int32_t rather than an enumeration, so the compiler has no set of values to check the
    // cases against. The result depends on the argument alone.
    switch (operation) {
        case CYQOP_cuPtz:
        // This is the operation code of the whole request, the same kind of value as the argument.
        // It is unrelated to the request's own 8-bit member called operation, which travels as a
        // form field; passing that member to this function would compare two different numberings.
        case CYQOP_cuCameraOperation:
        // The code to look for here is cuPrePoint, although the classes bound to it are
        // CYQCUPointRequest and CYQCUPointResponse. Its target form differs from the other four
        // requests (QMark instead of Plain), which has no effect on membership.
        case CYQOP_cuPrePoint:
        case CYQOP_cuSit:
        // The answer to this one lists level before clientname and has no useless pair, but it
        // fills the same two members of CYQCUHolderResponse, so code that handles the family can
        // read it like the others.
        case CYQOP_cuPtzArrange:
            // The five operations above share one answer base, CYQCUHolderResponse, so clientname
            // and the 8-bit level can be read through that base whichever of them was sent. An
            // operation answered with CYQCUHolder32Response would break this if added to the list:
            // that class is not related to the other, and its level is 32 bits wide.
            return true;
        // Naming a holder in the answer is not enough to belong to the family. cuDevSet is
        // answered with CYQCUHolderResponse too, and cuControlOut and cuCtrlCarInfo with the
        // 32-bit variant, yet all three end up here. So does cuPtzNotify, which carries clientname
        // and level in the pushed request, not in its answer. Codes that match no operation at
        // all, such as zero or negative values without a case, also give false rather than an
        // error, so false does not show that the operation is a known one.
        default:
            return false;
    }
}
