// Descriptor rows and body codings of the fence, preset, cruise, matrix and decoder messages.

#include "sdk/protocol/messages/CYQCmsFenceMessages.h"

#include <cstring>
#include <new>

// Descriptor rows: class, operation, method and target, token room, then the fields in the
// order they travel.

CYQ_REQUEST_ROW(CYQCUQueryPointRequest, cuQueryPoint, kMethodPost, Plain, 511,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(channelno, "channelno", U8),
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(devid, "devid", Text))

CYQ_REQUEST_ROW(CYQCULoadCruiseRequest, cuLoadCruise, kMethodPost, Plain, 511,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(channelno, "channelno", U8),
                CYQ_FIELD(devid, "devid", Text), CYQ_FIELD(cameraid, "cameraid", Text))

CYQ_REQUEST_ROW(CYQCUSaveCruiseRequest, cuSaveCruise, kMethodPost, Plain, 7295,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(channelno, "channelno", U8),
                CYQ_FIELD(devid, "devid", Text), CYQ_FIELD(xml, "xml", Text),
                CYQ_FIELD(cameraid, "cameraid", Text))

CYQ_REQUEST_ROW(CYQCUMatrixCloseRequest, cuCloseMatrix, kMethodPost, Plain, 255,
                CYQ_FIELD(clientid, "clientid", U32), CYQ_FIELD(output, "output", BitMask),
                CYQ_FIELD(matrixId, "matrixId", U32))

CYQ_REQUEST_ROW(CYQCUDecodeRequest, cuControlDecoder, kMethodPost, Plain, 127,
                CYQ_FIELD(type, "type", U32), CYQ_FIELD(streamtype, "streamtype", U32),
                CYQ_FIELD(cameraid, "cameraid", Text), CYQ_FIELD(decodeId, "decodeId", Text),
                CYQ_FIELD(window, "window", U32))

CYQ_REQUEST_ROW(CYQCUGetAllFencesRequest, cuGetAllFences, kMethodGet, Plain, 127, CYQ_USELESS())

CYQ_XML_ROW(CYQCUGetAllFencesResponse, cuGetAllFences, -2, CYQ_FIELD(fences, "fences", U32),
            CYQ_FIELD_AUX(fenceid, "fenceid", ChildList, 0, fences))

CYQ_QUERY_ROW(CYQCUGetFenceRequest, cuGetFence, true, true, 127, CYQ_FIELD(fenceid, "fenceid", U32))

CYQ_LARGE_ROW(CYQCUModifyFenceRequest, cuModifyFence, "data", false, -2,
              CYQ_FIELD(operatetype, "operatetype", U32), CYQ_FIELD(fencetype, "fencetype", U32),
              CYQ_FIELD(fenceid, "fenceid", U32), CYQ_FIELD(fencename, "fencename", Text),
              CYQ_FIELD(dataLength, "count", U32))

CYQ_XML_ROW(CYQCUModifyFenceResponse, cuModifyFence, -1, CYQ_FIELD(fenceid, "fenceid", U32),
            CYQ_FIELD(fencename, "fencename", Text))

CYQ_QUERY_ROW(CYQCUGetFenceInfoRequest, cuGetFenceInfo, false, false, 127, CYQ_FIELD(id, "id", U32))

CYQ_XML_ROW(CYQCUGetFenceInfoResponse, cuGetFenceInfo, -1, CYQ_FIELD(fenceid, "fenceid", U32),
            CYQ_SIGNED(fencetype, "fencetype", I32), CYQ_FIELD(fencename, "fencename", Text),
            CYQ_FIELD(devicecount, "devicecount", U32),
            CYQ_FIELD_AUX(devicelist, "devicelist", AmpList, 0, devicecount))

CYQ_REQUEST_ROW(CYQCUSetFenceInfoRequest, cuSetFenceInfo, kMethodPost, QMark, 127,
                CYQ_FIELD(fenceid, "fenceid", U32), CYQ_FIELD(devicecount, "devicecount", U32),
                CYQ_FIELD_AUX(devicelist, "devicelist", PipeList, CYQFieldWhole, devicecount),
                CYQ_USELESS())

// Preset records.

void CYQCUQueryPointResponse::TakeRecords(const char* body, int len) {
    // Whole records only: a body of 100 bytes gives 2 records, and the last 28 bytes are ignored.
    int n = len / kRecordSize;
    // The cap protects the fixed array and also keeps the count within its uint8_t, 128 at most.
    if (n > kMaxRecords) {
        n = kMaxRecords;
    }
    // Entries from n onwards keep their former bytes, so readers must go by count.
    memcpy(records, body, static_cast<size_t>(n) * kRecordSize);
    count = static_cast<uint8_t>(n);
}

int CYQCUQueryPointResponse::Encode() {
    // count is a public field that can hold up to 255, so it is clamped again before the array is
    // read.
    const size_t n = count < kMaxRecords ? count : kMaxRecords;
    // The rows lie one after the other in memory, so two records become a body of 72 bytes with no
    // separators.
    const std::string body(reinterpret_cast<const char*>(records), n * kRecordSize);
    return CYQSerializeBody(*this, body, kContentTypeOctetStream);
}

int CYQCUQueryPointResponse::Decode(const char* data, int len) {
    bool complete = false;
    const int n = CYQParseMessage(*this, data, len, -2, &complete);
    // Records are taken only from a complete message; until then count and records keep their
    // values. The parser's result is passed on unchanged either way.
    if (n > 0 && complete) {
        TakeRecords(GetBodyBuffer(), GetBodyLength());
    }
    return n;
}

// Entry for a body handed over directly; it shares the record copying with Decode, so both paths
// apply the same limits.
int CYQCUQueryPointResponse::DecodeLargeBody(const char* body, int len) {
    TakeRecords(body, len);
    return 0;
}

// Cruise document.

int CYQCULoadCruiseResponse::Encode() {
    std::string body = "xml=";
    // The length is bounded at 7167, so a full array without a terminator is not read past its
    // end. The document is appended as it stands, with no escaping, because it is the rest of the
    // body.
    body.append(xml, strnlen(xml, sizeof xml - 1));
    return CYQSerializeBody(*this, body, kContentTypeNone);
}

int CYQCULoadCruiseResponse::Decode(const char* data, int len) {
    bool complete = false;
    const int n = CYQParseMessage(*this, data, len, -1, &complete);
    if (n > 0 && complete) {
        // Goes through the large body path so that the "xml" pair is read in one place for both
        // ways of arrival.
        DecodeLargeBody(GetBodyBuffer(), GetBodyLength());
    }
    return n;
}

int CYQCULoadCruiseResponse::DecodeLargeBody(const char* body, int len) {
    CYQView doc;
    CYQView before;
    // When the pair is not found, xml keeps its earlier content and the result is still 0.
    if (CYQRestValue({body, static_cast<size_t>(len)}, "xml", &doc, &before)) {
        // One byte is kept for the terminator: a document longer than 7167 bytes is cut there.
        const size_t n = doc.size < sizeof xml - 1 ? doc.size : sizeof xml - 1;
        memcpy(xml, doc.data, n);
        xml[n] = '\0';
    }
    return 0;
}

// Fence form.

int CYQCUGetFenceResponse::ParseBody(const char* body, int length) {
    if (body == nullptr || length < 0) {
        return -1;
    }
    // One byte more than the whole body, zero-filled, so whatever part is copied in later ends
    // with a NUL. The former fence data is released here, before parsing, and is gone even if the
    // body then proves malformed.
    data.reset(new (std::nothrow) char[static_cast<size_t>(length) + 1]());
    dataLength = 0;
    if (!data) {
        return -1;
    }
    // Pairs are told apart by key, not position, but only the fourth may contain '&'. For
    // "fenceid=7&fencetype=1&count=3&data=a&b" the first three cuts leave "data=a&b", giving the
    // data "a&b" and a dataLength of 3.
    const char* pos = body;
    const char* end = body + length;
    for (int pair = 0; pair < 4; ++pair) {
        // The first three pairs end at the next '&'; the fourth is the rest (it may hold '&').
        const char* amp = pair < 3 ? static_cast<const char*>(memchr(pos, '&', end - pos)) : end;
        if (pair < 3 && (amp == nullptr || amp == pos)) {
            // Fields from pairs already read keep their new values, so after -1 the object may be
            // partly updated.
            return -1;  // fewer than three separators, or an empty pair among the first three
        }
        const char* eq = static_cast<const char*>(memchr(pos, '=', amp - pos));
        // A pair without '=' is skipped, as is one with an unknown key; neither makes the parse
        // fail.
        if (eq != nullptr) {
            // Blanks around the key are trimmed, while the value is passed on untouched.
            const CYQView key = CYQTrim({pos, static_cast<size_t>(eq - pos)});
            const std::string k(key.data, key.size);
            const CYQView value = {eq + 1, static_cast<size_t>(amp - eq - 1)};
            if (k == "fenceid") {
                fenceid = CYQParseU32(value.data, value.size);
            } else if (k == "fencetype") {
                fencetype = CYQParseU32(value.data, value.size);
            } else if (k == "count") {
                count = CYQParseU32(value.data, value.size);
            } else if (k == "data") {
                const size_t room = length > 0 ? static_cast<size_t>(length) - 1 : 0;
                // Copying stops at the first NUL in the value, so dataLength can be smaller than
                // the value that arrived. It is not compared with the announced count.
                dataLength = static_cast<uint32_t>(
                    strnlen(value.data, value.size < room ? value.size : room));
                memcpy(data.get(), value.data, dataLength);
            }
        }
        // The fourth pair ends at end, where there is no separator to step over; stopping there
        // keeps the pointer within the body. A third '&' as the last byte leaves an empty fourth
        // pair, which is accepted.
        pos = amp < end ? amp + 1 : end;
    }
    return 0;
}
