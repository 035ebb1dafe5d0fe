// The SDK's log lines, collected while the capture lives.
#pragma once

#include <mutex>
#include <string>

#include "sdk/protocol/base/SdkLog.h"

namespace sendral::test {

class SdkLogCapture {
public:
    SdkLogCapture() {
        sdklog::SetSink([this](const char* text) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_text += text;
        });
    }
    ~SdkLogCapture() { sdklog::SetSink({}); }
    SdkLogCapture(const SdkLogCapture&) = delete;
    SdkLogCapture& operator=(const SdkLogCapture&) = delete;

    // Every line logged since the capture began, in order.
    std::string Text() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_text;
    }

private:
    mutable std::mutex m_lock;
    std::string m_text;
};

}  // namespace sendral::test
