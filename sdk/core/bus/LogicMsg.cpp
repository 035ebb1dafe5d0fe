// The module a request code is posted to, and the answer made from a request.

#include "sdk/core/bus/LogicMsg.h"

namespace {

// Code ranges and the module each one is posted to; every other code has no module.
struct CodeRange {
    int32_t first;
    int32_t last;
    LogicModule module;
};

constexpr CodeRange kCodeRanges[] = {
    {1002, 1199, kModuleLiveVideo},   {1202, 1399, kModulePlayback}, {1402, 1599, kModulePtz},
    {1602, 1799, kModuleCms},         {1802, 1899, kModuleDms},      {2102, 2199, kModuleTalk},
    {2302, 2399, kModuleAlarmSearch},
};

}  // namespace

LogicModule ModuleForCode(int32_t code) {
    for (const CodeRange& r : kCodeRanges) {
        if (code >= r.first && code <= r.last) {
            return r.module;
        }
    }
    return kModuleNone;
}

void MakeResponseMsg(LogicMsg* out, const LogicMsg& request, int32_t result) {
    out->body = request.body;
    out->body.kind = kLogicResponse;
    out->body.result = result;
    out->body.message = nullptr;
    out->src = LogicMsgRoute{};
    out->src.module = request.dst.module;
    out->src.key = request.dst.key;
    out->dst = LogicMsgRoute{};
    out->dst.module = request.src.module;
    out->dst.key = request.src.key;
}
