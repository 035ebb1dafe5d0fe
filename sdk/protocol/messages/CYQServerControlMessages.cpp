// Descriptor rows of the server-to-server alarm, PTZ, encoding, matrix, vehicle, fence messages.

#include "sdk/protocol/messages/CYQServerControlMessages.h"

// Descriptor rows: class, operation, method and target, token room, then the fields in the
// order they travel.

CYQ_REQUEST_ROW(CYQAlarmRequest, internalAlarm, kMethodPost, Plain, 383,
                CYQ_FIELD(type, "type", U8), CYQ_FIELD(status, "status", U8),
                CYQ_FIELD(channelno, "channelno", U8), CYQ_FIELD(alarmLevel, "alarmLevel", U32),
                CYQ_FIELD(alarmTime, "alarmTime", U32), CYQ_FIELD(devtype, "devtype", U32),
                CYQ_FIELD(id, "id", Text), CYQ_FIELD(message, "message", Text))

CYQ_REQUEST_ROW(CYQDeviceStatusRequest, internalDeviceStatus, kMethodPost, Plain, 127,
                CYQ_FIELD(status, "status", U8), CYQ_FIELD(errorreason, "errorreason", U8),
                CYQ_FIELD(channelnum, "channelnum", U8), CYQ_FIELD(id, "id", Text))

CYQ_REQUEST_ROW(CYQPtzRequest, internalPtz, kMethodPost, Plain, 127,
                CYQ_FIELD(direct, "direct", U8), CYQ_FIELD(step, "step", U8),
                CYQ_FIELD(id, "id", Text))

CYQ_REQUEST_ROW(CYQPointRequest, prePoint, kMethodPost, QMark, 191,
                CYQ_FIELD(channelno, "channelno", U8), CYQ_FIELD(type, "type", U8),
                CYQ_FIELD(point, "point", U8), CYQ_FIELD(clientid, "clientid", U32),
                CYQ_FIELD(devid, "devid", Text), CYQ_FIELD(filename, "filename", Text))

// Encoding settings.

CYQ_REQUEST_ROW(CYQQueryDeviceSettingRequest, queryDevSetting, kMethodPost, Plain, 127,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(channelno, "channelno", U8),
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(devid, "devid", Text))

CYQ_XML_ROW(CYQQueryDeviceSettingResponse, queryDevSetting, -2, CYQ_SIGNED(rate, "rate", U8),
            CYQ_SIGNED(quality, "quality", U8), CYQ_SIGNED(size, "size", U8),
            CYQ_SIGNED(stream, "stream", U8))

CYQ_REQUEST_ROW(CYQDeviceSetRequest, DevSet, kMethodPost, Plain, 127,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(channelno, "channelno", U8),
                CYQ_FIELD(stream, "stream", U8), CYQ_FIELD(size, "size", U8),
                CYQ_FIELD(quality, "quality", U8), CYQ_FIELD(rate, "rate", U8),
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(devid, "devid", Text))

CYQ_XML_ROW(CYQDeviceSetResponse, DevSet, -2, CYQ_USELESS())

// Matrices.

#define CYQ_MATRIX_STOP_PAIRS                                                 \
    CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(session, "session", U32), \
        CYQ_FIELD(matrixId, "matrixId", U32)

CYQ_REQUEST_ROW(CYQCUMatrixStopRequest, cuStopMatrix, kMethodPost, Plain, 255,
                CYQ_MATRIX_STOP_PAIRS)
CYQ_REQUEST_ROW(CYQMatrixStopRequest, stopMatrix, kMethodPost, Plain, 255, CYQ_MATRIX_STOP_PAIRS)

CYQ_REQUEST_ROW(CYQMatrixCloseRequest, closeMatrix, kMethodPost, Plain, 255,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(output, "output", BitMask),
                CYQ_FIELD(matrixId, "matrixId", U32))

#define CYQ_MATRIX_ROUTE_PAIRS(type)                                      \
    CYQ_FIELD(srcpid, "srcpid", type), CYQ_FIELD(srccid, "srccid", type), \
        CYQ_FIELD(dstpid, "dstpid", type), CYQ_FIELD(dstcid, "dstcid", type)

CYQ_AMP_REQUEST_ROW(CYQCUMatrixConfigRequest, cuMatrixConfig, 127, CYQ_FIELD(id, "id", Text),
                    CYQ_MATRIX_ROUTE_PAIRS(U32))
CYQ_AMP_REQUEST_ROW(CYQMatrixConfigRequest, funMaxtrixConfig, 127, CYQ_FIELD(id, "id", Text),
                    CYQ_MATRIX_ROUTE_PAIRS(U32))

CYQ_XML_ROW(CYQCUMatrixConfigResponse, cuMatrixConfig, -1, CYQ_FIELD(id, "id", Text),
            CYQ_SIGNED(srcpid, "srcpid", I32), CYQ_SIGNED(srccid, "srccid", I32),
            CYQ_SIGNED(dstpid, "dstpid", I32), CYQ_SIGNED(dstcid, "dstcid", I32), CYQ_USELESS())

// Vehicles.

CYQ_REQUEST_ROW(CYQFunQueryVehicleParamRequest, funVehicleParam, kMethodPost, Plain, 511,
                CYQ_FIELD(vno, "vno", Text), CYQ_FIELD(vcolor, "vcolor", I8),
                CYQ_FIELD(vtype, "vtype", U32), CYQ_FIELD(vsubtype, "vsubtype", U32))

CYQ_XML_ROW(CYQFUNSetVehicleParamResponse, funsetVehicleParam, -2, CYQ_USELESS())

// Fences.

CYQ_REQUEST_ROW(CYQFunGetFenceConfigRequest, funGetFenceConfig, kMethodGet, QMark, 127,
                CYQ_FIELD(devid, "devid", Text), CYQ_USELESS())

CYQ_QUERY_ROW_OF(CYQFunFenceChangeNotifyRequest, funFenceChangeNotify, kMethodPost, 0, false, 127,
                 CYQ_FIELD(id, "id", U32))
