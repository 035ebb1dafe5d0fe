#pragma once
// A participant for a module whose work is not available: it answers every request with
// result 2 and drops notifications.

#include "sdk/core/bus/ProcessorBase.h"

class CStandInProcessor : public CProcessorBase {
public:
    explicit CStandInProcessor(CProcessorBase* parent) : CProcessorBase(parent, kParticipant) {}
    ~CStandInProcessor() override { Stop(); }
    int OnRequest(const LogicMsg&) override { return kBusNotHandled; }
    int OnNotify(const LogicMsg& msg) override {
        DropMsg(msg);
        return 0;
    }
};
