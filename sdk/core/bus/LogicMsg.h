#pragma once
// The record that exported functions, processors and server modules exchange on the bus.

#include <cstdint>
#include <cstring>

#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/FieldText.h"

class PQ_IAddRefAble;

// What a bus message is.
enum LogicMsgKind : int32_t {
    kLogicRequest = 0,
    kLogicResponse = 1,
    kLogicNotify = 2,
};

// Participants of the bus, by the module number carried in a route.
enum LogicModule : int32_t {
    kModuleNone = 0,
    kModuleLiveVideo = 1,
    kModulePlayback = 2,
    kModulePtz = 3,
    kModuleUnused4 = 4,
    kModuleCms = 5,
    kModuleDms = 6,
    kModuleApi = 7,
    kModuleTalk = 8,
    kModuleAlarmSearch = 9,
};

// Result words of responses that the bus and every module share; modules add their own values.
enum BusResult : int32_t {
    kBusOk = 0,
    kBusFailed = 1,
    kBusNotHandled = 2,     // code not handled by the module, or not routable
    kBusUnreachable = 3,    // the server could not be reached
    kBusNotEncodable = 4,   // the protocol message could not be encoded
    kBusNotSent = 5,        // it could not be sent
    kBusHttpStatus = 6,     // the server answered outside 200-299 (status or error in w0)
    kBusNotParsable = 7,    // the answer could not be parsed
    kBusUnknownDevice = 8,  // the device or channel is not in the organisation
    kBusRtspStatus = 11,    // an RTSP status outside 200-299
};

// Codes the bus itself sends or handles.
enum LogicCode : int32_t {
    kCodeStopAllMedia = 951,
    kCodeStopAllLive = 1018,
    kCodeStopAllPlayback = 1209,
    kCodeStopAllTalk = 2104,
};

// One end of a message: the module and, for module 6, the key of one DMS module.
struct LogicMsgRoute {
    int32_t module = kModuleNone;
    int32_t reserved = 0;
    int64_t key = 0;
};

// The part of a message that exported functions build and the request table keeps.
// Payload words w[0..9] carry 32-bit values whose meaning each code defines; a 64-bit value
// takes two of them, low word first (W64/SetW64). Pointers never travel in the words: they
// have pointer-sized fields of their own.
struct LogicMsgBody {
    int32_t code = 0;
    int32_t kind = kLogicRequest;
    int32_t seq = 0;     // sequence number of a request; its response carries the same
    int32_t result = 0;  // result word of a response (BusResult or a module's value)
    int32_t w[10] = {};
    char textA[256] = {};
    char textB[256] = {};
    int32_t contextId = 0;  // id under which a forwarding module kept the request it received

    HWND window = nullptr;  // the play window a live or playback code concerns
    void* data = nullptr;   // a caller buffer or heap record named by the code
    void* data2 = nullptr;  // a second caller pointer (a count or length written back)
    // A decoded platform message: a response that carries one holds one reference for its
    // receiver, which releases it.
    PQ_IAddRefAble* message = nullptr;
    // Steady-clock time (ms) after which the original requester no longer waits; 0 = not given.
    // A module that forwards a request copies it, so kept entries expire with the requester.
    int64_t deadlineMs = 0;

    int64_t W64(int first) const {
        uint64_t v = static_cast<uint32_t>(w[first]) |
                     (static_cast<uint64_t>(static_cast<uint32_t>(w[first + 1])) << 32);
        return static_cast<int64_t>(v);
    }
    void SetW64(int first, int64_t value) {
        w[first] = static_cast<int32_t>(static_cast<uint64_t>(value) & 0xffffffffu);
        w[first + 1] = static_cast<int32_t>(static_cast<uint64_t>(value) >> 32);
    }
    // Copies text into textA / textB, cut to 255 characters; null gives an empty text.
    void SetTextA(const char* text) { SetText(textA, text); }
    void SetTextB(const char* text) { SetText(textB, text); }

private:
    static void SetText(char (&field)[256], const char* text) { fieldtext::CutToFit(field, text); }
};

// A whole bus message: the body and its two routes, copied by value everywhere.
struct LogicMsg {
    LogicMsgBody body;
    LogicMsgRoute src;
    LogicMsgRoute dst;
};

// The module that PostLogicMsg chooses for a code (0 when no module takes it).
LogicModule ModuleForCode(int32_t code);

// The response to a request: its body, kind 1, the given result, the routes swapped (module and
// key only). The decoded-message pointer is not copied.
void MakeResponseMsg(LogicMsg* out, const LogicMsg& request, int32_t result);
