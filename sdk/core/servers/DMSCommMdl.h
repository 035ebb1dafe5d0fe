#pragma once
// The SDK's connection to one device management server (bus module 6, one module per DMS
// address and port, kept by CLogicMdl under its key). It connects when the CMS module asks
// (request 1802, after a device grant named this DMS), sends the PTZ, camera, alarm-output,
// serial-channel, configuration and vehicle requests of the devices it serves, and turns what
// the DMS pushes (alarms, device status, PTZ notices, transparent data, vehicle uploads) into
// notifications to the API.

#include <cstdint>

#include "sdk/core/bus/ProcessorBase.h"
#include "sdk/core/servers/ServerCommMdlBase.h"

struct DeviceServerRecord;
struct DmsRow;
class CDataStore;
class CYQMessageRequest;

// Threads: the module's own thread runs everything. Created by CLogicMdl::CreateDMS, deleted by
// the CMS module through CLogicMdl; the destructor stops the thread first. A request's payload
// or ready message (LogicMsgBody::message) is released once the request was handled.
class CDMSCommMdl : public CProcessorBase, public CServerCommMdlBase {
public:
    CDMSCommMdl(int64_t key, CLogicMdl* logic, const DeviceServerRecord& server);
    ~CDMSCommMdl() override;

    int Run() override;
    int Post(const LogicMsg& msg) override;
    bool Kill(int unused = 0) override;  // also ends the idle wait (Stop calls it)
    int OnRequest(const LogicMsg& msg) override;

private:
    int Connect(const LogicMsg& msg);
    int SendRow(const DmsRow& row, const LogicMsg& msg);
    // A request for a device reached without the platform (visit type not 0).
    int Direct(const LogicMsg& msg);
    void HandleAnswer(CYQMessage* msg, const char* body, int length) override;
    void OnPush(CYQMessage* msg) override;
    // Posts a notification of a push to the API.
    void Notify(LogicMsg& msg);
    CDataStore& Store();

    uint32_t m_token = 0;
};
