// Descriptor rows of the server-to-server camera and recorder messages.

#include "sdk/protocol/messages/CYQServerCameraMessages.h"

// Descriptor rows: class, operation, method and target, token room, then the fields in the
// order they travel.

// The sender's "useless" travels last but is not read back.
CYQ_REQUEST_ROW(CYQAddCameraRequest, addCamera, kMethodPost, Plain, 319,
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(devip, "devip", Text),
                CYQ_FIELD(devport, "devport", U16), CYQ_FIELD(devtype, "devtype", U32),
                CYQ_FIELD(devid, "devid", Text), CYQ_FIELD(username, "username", Text),
                CYQ_FIELD(userpsw, "userpsw", Text), CYQ_FIELD(streamtype, "streamtype", U32),
                CYQ_FIELD(prot, "prot", U32), CYQ_FIELD(keyframe, "keyframe", U32),
                CYQ_FIELD(url, "url", Text), CYQ_FIELD(token, "token", U32),
                CYQ_USELESS_FLAGS(CYQFieldNoRead))

CYQ_XML_ROW(CYQAddCameraResponse, addCamera, -1, CYQ_FIELD(url, "url", Text),
            CYQ_FIELD(cameraSessionId, "cameraSessionId", U32), CYQ_USELESS())

#define CYQ_CAMERA_SESSION_PAIRS CYQ_FIELD(cameraSessionId, "cameraSessionId", U32), CYQ_USELESS()

CYQ_REQUEST_ROW(CYQDeleteCameraRequest, deleteCamera, kMethodPost, Plain, 127,
                CYQ_CAMERA_SESSION_PAIRS)
CYQ_REQUEST_ROW(CYQSuspendCameraRequest, suspendCamera, kMethodPost, Plain, 127,
                CYQ_CAMERA_SESSION_PAIRS)
CYQ_REQUEST_ROW(CYQResumeCameraRequest, resumeCamera, kMethodPost, Plain, 127,
                CYQ_CAMERA_SESSION_PAIRS)

CYQ_REQUEST_ROW(CYQAddDvrRequest, addDvr, kMethodPost, Plain, 255, CYQ_FIELD(port, "port", U32),
                CYQ_FIELD(streamtype, "streamtype", U32), CYQ_FIELD(model, "model", Text),
                CYQ_FIELD(ip, "ip", Text), CYQ_FIELD(username, "username", Text),
                CYQ_FIELD(userpsw, "userpsw", Text), CYQ_FIELD(provider, "provider", Text),
                CYQ_FIELD(id, "id", Text), CYQ_FIELD(devtype, "devtype", U32),
                CYQ_FIELD(serianum, "serianum", Text), CYQ_FIELD(mtsIp, "mtsIp", Text),
                CYQ_FIELD(mtsPort, "mtsPort", U32), CYQ_USELESS())

CYQ_REQUEST_ROW(CYQDeleteDvrRequest, deleteDvr, kMethodPost, Plain, 127, CYQ_FIELD(id, "id", U32))
CYQ_REQUEST_ROW(CYQSuspendDvrRequest, suspendDvr, kMethodPost, Plain, 127, CYQ_FIELD(id, "id", U32))
CYQ_REQUEST_ROW(CYQResumeDvrRequest, resumeDvr, kMethodPost, Plain, 127, CYQ_FIELD(id, "id", U32))

CYQ_REQUEST_ROW(CYQAddAutoRegCameraRequest, funAddAutoRegCamera, kMethodPost, Plain, 127,
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(devtype, "devtype", U32),
                CYQ_FIELD(devip, "devip", Text), CYQ_FIELD(devport, "devport", U32),
                CYQ_FIELD(username, "username", Text), CYQ_FIELD(userpsw, "userpsw", Text),
                CYQ_FIELD(streamtype, "streamtype", U32), CYQ_FIELD(protocol, "protocol", U32),
                CYQ_FIELD(keyframe, "keyframe", U32))

CYQ_XML_ROW(CYQAddAutoRegCameraResponse, funAddAutoRegCamera, -1, CYQ_FIELD(ip, "ip", Text),
            CYQ_SIGNED(port, "port", U32), CYQ_FIELD(time, "time", U32))
