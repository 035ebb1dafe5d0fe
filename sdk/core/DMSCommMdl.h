#pragma once
// The SDK's connection to one device management server (bus module 6, one module per DMS
// address and port, kept by CLogicMdl under its key). It connects when the CMS module asks
// (request 1802, after a device grant named this DMS).

#include <cstdint>

#include "sdk/core/ProcessorBase.h"
#include "sdk/core/ServerCommMdlBase.h"

struct DeviceServerRecord;

// Threads: the module's own thread runs everything. Created by CLogicMdl::CreateDMS, deleted by
// the CMS module through CLogicMdl; the destructor stops the thread first.
class CDMSCommMdl : public CProcessorBase, public CServerCommMdlBase {
public:
    CDMSCommMdl(int64_t key, CLogicMdl* logic, const DeviceServerRecord& server);
    ~CDMSCommMdl() override;

    int Run() override;
    int Post(const LogicMsg& msg) override;
    int OnRequest(const LogicMsg& msg) override;
    int OnCmd(int engineId, int socket, CYQMessage* msg) override;
    int OnLargeCmd(int engineId, int socket, CYQMessage* msg, const char* body) override;

    uint32_t Token() const { return m_token; }

private:
    int Connect(const LogicMsg& msg);
    void HandleAnswer(CYQMessage* msg);

    uint32_t m_token = 0;
};
