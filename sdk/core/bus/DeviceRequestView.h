#pragma once
// Named words of the requests a DMS module (or a recorder reached directly) serves for the
// interface (codes in DmsCodes.h): configuration, the transparent channel and the upload switch,
// and the CMS module's connect.
//
//   1802 connect         w0 port, w1 second port, W64(4) token, W64(6) user id, textA host,
//                        textB second host (tried when the first cannot be reached)
//   1804 serial open     w0 mode, w1 baud rate, W64(4) data bits, W64(6) stop bits, W64(8)
//                        parity, textA device id
//   1805 serial close    w0 mode, textA device id
//   1806 serial write    w0 mode, W64(4) length of the bytes in textB, textA device id,
//                        textB the bytes
//   1807 / 1808 data     w0 type, w1 length of the bytes in textB, textA device id, textB data
//   1809 config set      w0 config type, w1 channel, W64(4) block length, textA device id; the
//                        block in the request's payload
//   1810 config get      w0 config type, w1 channel (-1 all), W64(4) / W64(6) begin and end of
//                        a GPS track (calendar seconds), textA device id
//   1811 upload switch  w0 flag (1 on), textA device id

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sdk/core/bus/LogicMsg.h"

// Setters need a writable body.
template <class Body>
class DeviceRequestView {
public:
    // What textB holds of serial bytes.
    static constexpr size_t kMaxSerialBytes = sizeof(LogicMsgBody::textB);

    explicit DeviceRequestView(Body& body) : m_body(body) {}

    // 1802.
    int32_t ServerPort() const { return m_body.w[0]; }
    int32_t SecondPort() const { return m_body.w[1]; }
    int64_t Token() const { return m_body.W64(4); }
    int64_t UserId() const { return m_body.W64(6); }
    const char* ServerHost() const { return m_body.textA; }
    const char* SecondHost() const { return m_body.textB; }
    void SetConnect(int32_t port, int32_t secondPort, int64_t token, int64_t userId,
                    const char* host, const char* secondHost) {
        m_body.w[0] = port;
        m_body.w[1] = secondPort;
        m_body.SetW64(4, token);
        m_body.SetW64(6, userId);
        m_body.SetTextA(host);
        m_body.SetTextB(secondHost);
    }

    // Every request but 1802: the device id.
    const char* DeviceId() const { return m_body.textA; }
    void SetDeviceId(const char* id) { m_body.SetTextA(id); }

    // 1809, 1810.
    int32_t ConfigType() const { return m_body.w[0]; }
    int32_t Channel() const { return m_body.w[1]; }
    void SetConfig(int32_t type, int32_t channel) {
        m_body.w[0] = type;
        m_body.w[1] = channel;
    }
    // 1809.
    int64_t ConfigLength() const { return m_body.W64(4); }
    void SetConfigLength(int64_t length) { m_body.SetW64(4, length); }
    // 1810, a GPS track.
    int64_t SpanBegin() const { return m_body.W64(4); }
    int64_t SpanEnd() const { return m_body.W64(6); }
    void SetSpan(int64_t begin, int64_t end) {
        m_body.SetW64(4, begin);
        m_body.SetW64(6, end);
    }

    // 1804 - 1806.
    int32_t SerialMode() const { return m_body.w[0]; }
    void SetSerialMode(int32_t mode) { m_body.w[0] = mode; }
    // 1804.
    int32_t BaudRate() const { return m_body.w[1]; }
    int64_t DataBits() const { return m_body.W64(4); }
    int64_t StopBits() const { return m_body.W64(6); }
    int64_t Parity() const { return m_body.W64(8); }
    void SetSerialLine(int32_t mode, int32_t baud, int64_t dataBits, int64_t stopBits,
                       int64_t parity) {
        m_body.w[0] = mode;
        m_body.w[1] = baud;
        m_body.SetW64(4, dataBits);
        m_body.SetW64(6, stopBits);
        m_body.SetW64(8, parity);
    }
    // 1806: the length word and the bytes; a length beyond textB is cut to it.
    int64_t SerialLength() const { return m_body.W64(4); }
    const char* SerialData() const { return m_body.textB; }
    void SetSerialWrite(int32_t mode, const void* bytes, size_t length) {
        m_body.w[0] = mode;
        const size_t stored = std::min(length, kMaxSerialBytes);
        m_body.SetW64(4, static_cast<int64_t>(stored));
        if (stored > 0) {
            std::memcpy(m_body.textB, bytes, stored);
        }
    }

    // 1807, 1808.
    int32_t DataType() const { return m_body.w[0]; }
    int32_t DataLength() const { return m_body.w[1]; }
    const char* Data() const { return m_body.textB; }

    // 1811.
    int32_t UploadFlag() const { return m_body.w[0]; }
    void SetUploadFlag(int32_t flag) { m_body.w[0] = flag; }

private:
    Body& m_body;
};
