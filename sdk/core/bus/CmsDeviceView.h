#pragma once
// Named words of the CMS module's device requests (codes in CmsCodes.h): online status, grants,
// decoders, matrices, alarm updates and named files.
//
//   1610 online status   w0 what the id names (CmsStatusKind), textA the id; the answer's status
//                        word (AnswerView) is the status, 1 online
//   1611 device grant    textA device id
//   1616 decoder         textA decoder id, w0 window, w1 0 when textB is a channel id, else a
//                        camera id, textB the channel or camera
//   1617 close matrix    textA matrix id (decimal), w0 one bit per output
//   1620 named file      textA file name
//   1621 alarm update    w0 alarm level, w1 alarm type, w4 alarm time, w6 confirm time (each
//                        read as one 32-bit word), textA message, textB "device@status@channel"

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

// w0 of 1610: what the id in textA names; any other value is read as a device.
enum CmsStatusKind : int32_t {
    kCmsStatusOfDevice = 1,
    kCmsStatusOfServer = 2,
    kCmsStatusOfDecoder = 3,
};

// Setters need a writable body.
template <class Body>
class CmsDeviceView {
public:
    explicit CmsDeviceView(Body& body) : m_body(body) {}

    // 1610, 1611: the id (device, server or decoder).
    const char* Id() const { return m_body.textA; }
    void SetId(const char* id) { m_body.SetTextA(id); }

    // 1610.
    int32_t StatusKind() const { return m_body.w[0]; }
    void SetStatusQuery(int32_t kind, const char* id) {
        m_body.w[0] = kind;
        m_body.SetTextA(id);
    }

    // 1616.
    const char* DecoderId() const { return m_body.textA; }
    int32_t DecoderWindow() const { return m_body.w[0]; }
    int32_t ShowsCameraId() const { return m_body.w[1]; }
    const char* DecoderSource() const { return m_body.textB; }

    // 1617.
    const char* MatrixId() const { return m_body.textA; }
    int32_t MatrixOutputs() const { return m_body.w[0]; }

    // 1620.
    const char* FileName() const { return m_body.textA; }

    // 1621.
    int32_t AlarmLevel() const { return m_body.w[0]; }
    int32_t AlarmType() const { return m_body.w[1]; }
    int32_t AlarmTime() const { return m_body.w[4]; }
    int32_t ConfirmTime() const { return m_body.w[6]; }
    const char* AlarmMessage() const { return m_body.textA; }
    const char* AlarmText() const { return m_body.textB; }

private:
    Body& m_body;
};
