#pragma once
// Client operations to the CMS: geofences, preset points and cruises of a camera, closing a
// matrix output and driving a decoder.

#include <cstdint>
#include <memory>

#include "sdk/protocol/messages/CYQCodings.h"

class CYQCUQueryPointRequest : public CYQFormRequest {
public:
    CYQCUQueryPointRequest();
    uint32_t clientid = 0;  // the user's id
    char cameraid[32] = {};
    uint8_t channelno = 0;
    char devid[32] = {};
};

// Preset records of 36 bytes (byte 0 is the preset number) one after the other as the body.
class CYQCUQueryPointResponse : public CYQMessageResponse {
public:
    static constexpr int kRecordSize = 36;
    static constexpr int kMaxRecords = 128;

    CYQCUQueryPointResponse() : CYQMessageResponse(CYQOP_cuQueryPoint) {}
    int Encode() override;
    int Decode(const char* data, int len) override;
    int DecodeLargeBody(const char* body, int len) override;

    uint8_t count = 0;
    uint8_t records[kMaxRecords][kRecordSize] = {};

private:
    void TakeRecords(const char* body, int len);
};

class CYQCULoadCruiseRequest : public CYQFormRequest {
public:
    CYQCULoadCruiseRequest();
    uint32_t clientid = 0;
    char devid[32] = {};
    uint8_t channelno = 0;
    char cameraid[32] = {};
};

// The body is the single pair "xml" whose value, the rest of the body, is the cruise document.
class CYQCULoadCruiseResponse : public CYQMessageResponse {
public:
    CYQCULoadCruiseResponse() : CYQMessageResponse(CYQOP_cuLoadCruise) {}
    int Encode() override;
    int Decode(const char* data, int len) override;
    int DecodeLargeBody(const char* body, int len) override;

    char xml[7168] = {};
};

class CYQCUSaveCruiseRequest : public CYQFormRequest {
public:
    CYQCUSaveCruiseRequest();
    uint32_t clientid = 0;
    char devid[32] = {};
    uint8_t channelno = 0;
    char cameraid[32] = {};
    char xml[7168] = {};  // the cruise document
};

CYQ_USELESS_RESPONSE(CYQCUSaveCruiseResponse, cuSaveCruise)

// The answer of cuStopMatrix, also used for cuCloseMatrix.
CYQ_USELESS_RESPONSE(CYQCUMatrixStopResponse, cuStopMatrix)

// The output flags travel as one number, bit i for output i.
class CYQCUMatrixCloseRequest : public CYQFormRequest {
public:
    CYQCUMatrixCloseRequest();
    uint32_t clientid = 0;
    uint32_t matrixId = 0;
    uint8_t output[32] = {};
};

class CYQCUDecodeRequest : public CYQFormRequest {
public:
    CYQCUDecodeRequest();
    char cameraid[32] = {};
    uint32_t type = 0;
    uint32_t streamtype = 1;
    char decodeId[32] = {};
    uint32_t window = 0;
};

CYQ_USELESS_RESPONSE(CYQCUDecodeResponse, cuControlDecoder)

// GET with the plain target; the body holds the pair "useless".
class CYQCUGetAllFencesRequest : public CYQFormRequest {
public:
    CYQCUGetAllFencesRequest();
};

class CYQCUGetAllFencesResponse : public CYQXmlResponse {
public:
    CYQCUGetAllFencesResponse();
    uint32_t fences = 0;         // announced count, at most 512 stored
    uint32_t fenceid[512] = {};  // one "fenceid" child element each
};

// GET: "fenceid=<n>&" in the query, the pair "useless" in the body.
class CYQCUGetFenceRequest : public CYQFormRequest {
public:
    CYQCUGetFenceRequest();
    uint32_t fenceid = 0;
};

// Raw body; the receiving module reads it with ParseBody: the pairs "fenceid", "fencetype",
// "count" and, as the rest of the body, "data".
class CYQCUGetFenceResponse : public CYQRawResponse {
public:
    CYQCUGetFenceResponse() : CYQRawResponse(CYQOP_cuGetFence) {}
    // 0, or -1 without a body, with fewer than three '&' separators or an empty pair among the
    // first three, or when the data buffer cannot be allocated.
    int ParseBody(const char* body, int length);
    const char* GetData() const { return data ? data.get() : ""; }

    uint32_t fenceid = 0;
    uint32_t fencetype = 0;
    uint32_t count = 0;            // length of the fence data, as the peer announced it
    std::unique_ptr<char[]> data;  // the fence data, NUL-terminated (owned)
    uint32_t dataLength = 0;       // bytes of fence data that arrived (copied into data)
};

// Large body: "operatetype", "fencetype", "fenceid", "fencename", "count" and the fence data as
// "data".
class CYQCUModifyFenceRequest : public CYQLargeRequest {
public:
    CYQCUModifyFenceRequest();
    uint32_t operatetype = 0;
    uint32_t fencetype = 0;
    uint32_t fenceid = 0;
    char fencename[128] = {};
};

class CYQCUModifyFenceResponse : public CYQXmlResponse {
public:
    CYQCUModifyFenceResponse();
    uint32_t fenceid = 0;
    char fencename[128] = {};
};

// GET without a body: the fence id travels in the query as "id".
class CYQCUGetFenceInfoRequest : public CYQFormRequest {
public:
    CYQCUGetFenceInfoRequest();
    uint32_t id = 0;
};

// The device list travels as one attribute, the items "id=<device>" joined by '&'.
class CYQCUGetFenceInfoResponse : public CYQXmlResponse {
public:
    CYQCUGetFenceInfoResponse();
    uint32_t fenceid = 0;
    int32_t fencetype = 0;
    char fencename[128] = {};
    uint32_t devicecount = 0;
    char devicelist[200][32] = {};
};

// Target ending in "?"; the device list travels as "id=A|id=B", then the pair "useless".
class CYQCUSetFenceInfoRequest : public CYQFormRequest {
public:
    CYQCUSetFenceInfoRequest();
    uint32_t fenceid = 0;
    uint32_t devicecount = 0;
    char devicelist[200][32] = {};
};

CYQ_USELESS_RESPONSE(CYQCUSetFenceInfoResponse, cuSetFenceInfo)
