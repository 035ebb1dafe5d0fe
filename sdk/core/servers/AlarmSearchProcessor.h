#pragma once
// Bus module 9: forwards the alarm searches to the CMS and the alarm-output command to the DMS
// of the device, and answers the requester when the server's answer comes back.

#include "sdk/core/bus/ProcessorBase.h"

class CDataStore;

// Threads: run by the processor manager's thread; keeps nothing but its bus tables (the search
// parameters and results live in the data store).
class CAlarmSearchProcessor : public CProcessorBase {
public:
    // parent: the bus owner (forwarded requests and answers go there); store: where the
    // device servers of the devices are found.
    CAlarmSearchProcessor(CProcessorBase* parent, CDataStore& store);
    ~CAlarmSearchProcessor() override;

    int OnRequest(const LogicMsg& msg) override;
    int OnResponse(const LogicMsg& response, const LogicMsg& request) override;
    int OnNotify(const LogicMsg& msg) override;

private:
    // Answers the request a forwarded one was made for; -1 when it is gone.
    int AnswerOrigin(const LogicMsg& response, const LogicMsg& forwarded);

    CDataStore& m_store;
};
