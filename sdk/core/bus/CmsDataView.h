#pragma once
// Named words of the CMS module's data requests (codes in CmsCodes.h): the saved configuration
// file and the fences.
//
//   1609 save a file     w0 block type, textA "%lu-%s" of 1 and the file name
//   1633 get a fence     w0 fence id
//   1634 modify a fence  w0 action (0 create, 1 modify, 2 delete), w1 fence id, W64(6) fence
//                        type (read as its low word), W64(4) geometry length (read as its low
//                        word), textA fence name; the geometry in the request's payload
//   1635 fence info      w0 fence id
//   1636 set fence info  w0 fence id, w1 record length; the record in the request's payload

#include <cstdint>
#include <cstdio>

#include "sdk/core/bus/LogicMsg.h"

// Setters need a writable body.
template <class Body>
class CmsDataView {
public:
    explicit CmsDataView(Body& body) : m_body(body) {}

    // 1609.
    int32_t BlockType() const { return m_body.w[0]; }
    const char* FileName() const { return m_body.textA; }
    void SetDataFile(int32_t type, const char* fileName) {
        m_body.w[0] = type;
        std::snprintf(m_body.textA, sizeof m_body.textA, "%lu-%s", 1ul, fileName);
    }

    // 1633, 1635, 1636.
    int32_t FenceId() const { return m_body.w[0]; }
    void SetFenceId(int32_t id) { m_body.w[0] = id; }

    // 1636.
    void SetFenceAssign(int32_t id, int32_t length) {
        m_body.w[0] = id;
        m_body.w[1] = length;
    }

    // 1634.
    int32_t ModifyAction() const { return m_body.w[0]; }
    int32_t ModifiedFenceId() const { return m_body.w[1]; }
    int32_t FenceType() const { return m_body.w[6]; }
    int32_t GeometryLength() const { return m_body.w[4]; }
    const char* FenceName() const { return m_body.textA; }
    void SetFenceModify(int32_t action, int32_t id, int64_t type) {
        m_body.w[0] = action;
        m_body.w[1] = id;
        m_body.SetW64(6, type);
    }
    void SetFenceGeometry(int64_t length, const char* name) {
        m_body.SetW64(4, length);
        m_body.SetTextA(name);
    }

private:
    Body& m_body;
};
