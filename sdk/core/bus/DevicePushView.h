#pragma once
// Named words of what a device server pushes, as the DMS module passes it to the interface:
// alarms (2002), transparent-channel data (2004), vehicle upload data (2005), PTZ holder notices
// (1414) and device status (5).
//
//   2002 alarm          w0 channel, w1 alarm type, W64(4) status, W64(6) alarm time,
//                       textA device id
//   2004 transparent    W64(4) length of the bytes in textB, W64(6) data type, textA device id,
//                       textB the raw bytes (all 256 usable)
//   2005 upload         w0 upload type, w1 length of the text in textB, textA device id,
//                       textB the text (255 bytes and its terminator)
//   1414 PTZ notice     w0 holder level, w1 channel, textA device id, textB holder name
//   5 status            w0 status (1 online), w1 1 device or 3 decoder, textA the id

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sdk/core/bus/LogicMsg.h"

// Setters need a writable body.
template <class Body>
class DevicePushView {
public:
    // What textB holds of transparent bytes and of upload text.
    static constexpr size_t kMaxDataBytes = sizeof(LogicMsgBody::textB);
    static constexpr size_t kMaxUploadText = kMaxDataBytes - 1;

    explicit DevicePushView(Body& body) : m_body(body) {}

    // Every push: the device (or decoder) id.
    const char* DeviceId() const { return m_body.textA; }
    void SetDeviceId(const char* id) { m_body.SetTextA(id); }
    // Cuts a device id a copy may have left unterminated.
    void TerminateDeviceId() { m_body.textA[sizeof(m_body.textA) - 1] = '\0'; }

    // 2002.
    int32_t AlarmChannel() const { return m_body.w[0]; }
    int32_t AlarmType() const { return m_body.w[1]; }
    int32_t AlarmStatus() const { return m_body.w[4]; }
    void SetAlarm(int32_t channel, int32_t type, int64_t status, int64_t time) {
        m_body.w[0] = channel;
        m_body.w[1] = type;
        m_body.SetW64(4, status);
        m_body.SetW64(6, time);
    }

    // 2004: the length word and the bytes; a length beyond textB is cut to it.
    int64_t TransportLength() const { return m_body.W64(4); }
    const char* Data() const { return m_body.textB; }
    void SetTransport(int64_t type, const void* bytes, size_t length) {
        const size_t stored = length < kMaxDataBytes ? length : kMaxDataBytes;
        m_body.SetW64(4, static_cast<int64_t>(stored));
        m_body.SetW64(6, type);
        if (stored) {
            memcpy(m_body.textB, bytes, stored);
        }
    }

    // 2005: the length word and the text; a length beyond kMaxUploadText is cut to it.
    int32_t UploadLength() const { return m_body.w[1]; }
    void SetUpload(int32_t type, const void* text, size_t length) {
        const size_t stored = length < kMaxUploadText ? length : kMaxUploadText;
        m_body.w[0] = type;
        m_body.w[1] = static_cast<int32_t>(stored);
        if (stored) {
            memcpy(m_body.textB, text, stored);
        }
    }

    // 1414.
    void SetPtzHolder(int32_t level, int32_t channel, const char* name) {
        m_body.w[0] = level;
        m_body.w[1] = channel;
        m_body.SetTextB(name);
    }

    // 5.
    int32_t Status() const { return m_body.w[0]; }
    void SetStatus(int32_t status, int32_t kind) {
        m_body.w[0] = status;
        m_body.w[1] = kind;
    }

private:
    Body& m_body;
};
