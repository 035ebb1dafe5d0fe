#pragma once
// The media-server notice that the CMS module passes to live video (1016) and voice talk (2105):
// both address/port pairs of "url1|url2", the primary in w0 and textA, the alternate in w1 and
// textB.

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

// Named words of a media-server notice over one body; setters need a writable body.
template <class Body>
class MediaServerNoticeView {
public:
    explicit MediaServerNoticeView(Body& body) : m_body(body) {}

    const char* Host() const { return m_body.textA; }
    int32_t Port() const { return m_body.w[0]; }
    const char* AlternateHost() const { return m_body.textB; }
    int32_t AlternatePort() const { return m_body.w[1]; }

    void SetHost(const char* host) { m_body.SetTextA(host); }
    void SetPort(int32_t port) { m_body.w[0] = port; }
    void SetAlternateHost(const char* host) { m_body.SetTextB(host); }
    void SetAlternatePort(int32_t port) { m_body.w[1] = port; }

private:
    Body& m_body;
};
