#pragma once
// One table shape for the servers' operations: a case either builds a message (its packet is
// checked, then decoded again) or gives received bytes; the decoded message is then checked, or
// the decode must fail with the given result.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/sdk/protocol/MessageTestSupport.h"
#include "tests/sdk/protocol/ProtocolGoldenTestSupport.h"

struct ServerCase {
    const char* what;
    std::function<CYQMessage*()> build;  // encoded, then decoded; null: decode `received`
    std::string received;
    const char* startLine = nullptr;  // of the encoded packet, when given
    const char* body = nullptr;       // the encoded body, when given (may hold NUL bytes: bodyLen)
    size_t bodyLen = 0;               // 0: strlen(body)
    int failure = 0;                  // the decode must fail with this consumed value (-1, -2)
    std::function<void(CYQMessage&)> check = nullptr;
    const char* absent = nullptr;  // a text the encoded packet must not hold, when given
};

// A message of class T (a request aimed at h:1), filled by fill.
template <class T>
std::function<CYQMessage*()> Built(std::function<void(T&)> fill) {
    return [fill] {
        T* m = new T;
        if constexpr (std::is_base_of_v<CYQMessageRequest, T>) {
            To(m, "h", 1);
        }
        fill(*m);
        return m;
    };
}

// The check of a decoded T.
template <class T>
std::function<void(CYQMessage&)> As(std::function<void(T&)> check) {
    return [check](CYQMessage& msg) {
        T* m = dynamic_cast<T*>(&msg);
        ASSERT_NE(m, nullptr) << "decoded as another class";
        check(*m);
    };
}

// Received bytes that must not decode: the decode refuses them (consumes -1).
inline ServerCase Refused(const char* what, std::string received) {
    ServerCase c{what, nullptr, std::move(received)};
    c.failure = -1;
    return c;
}

// Received bytes that are not whole yet: the decode asks for more (consumes -2).
inline ServerCase Waits(const char* what, std::string received) {
    ServerCase c{what, nullptr, std::move(received)};
    c.failure = -2;
    return c;
}

// bytes without their last n.
inline std::string Short(std::string bytes, size_t n) {
    bytes.resize(bytes.size() - n);
    return bytes;
}

inline std::string PacketBody(const std::string& packet) {
    const size_t at = packet.find("\r\n\r\n");
    return at == std::string::npos ? "<no head>" : packet.substr(at + 4);
}

inline void RunServerCases(const std::vector<ServerCase>& cases) {
    for (const ServerCase& c : cases) {
        std::string bytes = c.received;
        if (c.build) {
            std::unique_ptr<CYQMessage> m(c.build());
            ASSERT_EQ(m->Encode(), 0) << c.what;
            bytes = PacketOf(*m);
            if (c.startLine != nullptr) {
                EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), c.startLine) << c.what;
            }
            if (c.absent != nullptr) {
                EXPECT_EQ(bytes.find(c.absent), std::string::npos) << c.what;
            }
            if (c.body != nullptr) {
                const std::string body(c.body, c.bodyLen != 0 ? c.bodyLen : strlen(c.body));
                EXPECT_EQ(PacketBody(bytes), body) << c.what;
                EXPECT_NE(bytes.find("Content-Length: " + std::to_string(body.size()) + "\r\n"),
                          std::string::npos)
                    << c.what;
            }
        }
        int consumed = 0;
        std::unique_ptr<CYQMessage> back = Decode(bytes, &consumed);
        if (c.failure != 0) {
            EXPECT_EQ(back, nullptr) << c.what;
            EXPECT_EQ(consumed, c.failure) << c.what;
            continue;
        }
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(consumed, static_cast<int>(bytes.size())) << c.what;
        if (c.check) {
            c.check(*back);
        }
    }
}
