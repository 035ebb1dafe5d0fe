#pragma once
// Bus codes of the alarm-search module (module 9) and where their words travel in a
// LogicMsgBody. The module forwards each request with the same words and passes the answer's
// status word back to the requester.
//
// Requests to the alarm-search module:
//   2302 alarm search      w0 the search number (the store keeps the query under it);
//                          forwarded to the CMS module as 1628
//   2303 records by alarm  w0 the search number; forwarded to the CMS module as 1629
//   2304 alarm output      w0 output, w1 command, textA device id; forwarded as 1803 to the
//                          DMS module that serves the device

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

enum AlarmSearchBusCode : int32_t {
    kAlarmSearchQuery = 2302,
    kAlarmSearchRecords = 2303,
    kAlarmSearchOutput = 2304,
};

// Named words of the alarm-search requests over one body; setters need a writable body.
template <class Body>
class AlarmSearchView {
public:
    explicit AlarmSearchView(Body& body) : m_body(body) {}

    // 2302 / 1628 and 2303 / 1629.
    int32_t SearchNumber() const { return m_body.w[0]; }
    void SetSearchNumber(int32_t number) { m_body.w[0] = number; }

    // 2304 / 1803.
    int32_t Output() const { return m_body.w[0]; }
    int32_t Command() const { return m_body.w[1]; }
    const char* DeviceId() const { return m_body.textA; }
    void SetOutput(const char* deviceId, int32_t output, int32_t command) {
        m_body.w[0] = output;
        m_body.w[1] = command;
        m_body.SetTextA(deviceId);
    }

private:
    Body& m_body;
};
