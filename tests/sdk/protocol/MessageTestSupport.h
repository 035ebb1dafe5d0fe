#pragma once
// Small helpers shared by the message tests: packets as strings, decoding received bytes.

#include <memory>
#include <string>

#include "sdk/protocol/messages/CYQMessage.h"
#include "sdk/protocol/messages/CYQOperationTable.h"

inline std::string PacketOf(CYQMessage& m) {
    const HTTPCommon& h = m.Http();
    return std::string(h.GetPacket(), static_cast<size_t>(h.GetPacketLength()));
}

inline std::string Encoded(CYQMessage& m) {
    return m.Encode() == 0 ? PacketOf(m) : std::string("<encode failed>");
}

// CreateCYQPacket over a NUL-terminated copy; the result is owned by the caller.
inline std::unique_ptr<CYQMessage> Decode(const std::string& bytes, int* consumed = nullptr) {
    std::string copy = bytes;
    int n = -1000;
    CYQMessage* m = CreateCYQPacket(copy.c_str(), static_cast<int>(copy.size()), &n);
    if (consumed != nullptr) {
        *consumed = n;
    }
    return std::unique_ptr<CYQMessage>(m);
}

template <class T>
std::unique_ptr<T> DecodeAs(const std::string& bytes) {
    std::unique_ptr<CYQMessage> m = Decode(bytes);
    T* t = dynamic_cast<T*>(m.get());
    if (t != nullptr) {
        m.release();
    }
    return std::unique_ptr<T>(t);
}

inline std::string EnvelopeLine(const char* op, const char* unit = "VMS") {
    return std::string("Data_Param:version=1.0.0.0&operation=") + op +
           "&session=1&sequence=1&unit=" + unit + "&id=1\r\n";
}

// A server's answer with the given body.
inline std::string Answer(const char* op, const std::string& body, const char* type = "text/xml") {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: " + type + "\r\n" + EnvelopeLine(op) + "\r\n" + body;
}

// A request pushed by a server (or any request) with the given body.
inline std::string Push(const char* op, const std::string& body) {
    return std::string("POST http://10.0.0.2:7000/") + op +
           " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: application/octet-stream\r\n" + EnvelopeLine(op, "DMS") + "\r\n" +
           body;
}

inline const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
