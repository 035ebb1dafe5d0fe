#pragma once
// The simulated device management server: accepts the client's connect request (cuConnectToDMS)
// with the token of a grant and gives it a session; answers PTZ and camera commands, alarm
// outputs, device configuration (kept per device, type and channel; bodies of any size),
// transparent serial channels (a write on an open channel comes back as transparent data) and
// the upload-data switch; and pushes alarms, device status, PTZ notices, transparent data and
// vehicle upload data when a test asks. Every request is recorded.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/platform-sim/server/SimServer.h"

class CYQMessage;

// Threads: as CSimServer. Scripting and inspection from any thread.
class CSimDms : public CSimServer {
public:
    // token: the value the CMS's grants carry; a connect with another token is refused (403).
    explicit CSimDms(uint32_t token = 7001);
    ~CSimDms() override;

    // Sessions given to connects, in order.
    std::vector<uint32_t> Sessions() const;

    // ---- scripting ----
    // The next `count` commands of the PTZ family (cuPtz, cuCameraOperation, cuPrePoint, cuSit,
    // cuPtzArrange) are refused with this status, naming the user who holds the camera.
    void RefusePtz(int status, const std::string& holder, uint8_t level, int count = 1);
    // The configuration block cuQueryDevSetting answers for a device, type and channel; cuDevSet
    // replaces it. A block that is not there is answered with 404.
    void SetConfig(const std::string& deviceId, uint32_t type, int channel, std::string block);
    std::string Config(const std::string& deviceId, uint32_t type, int channel) const;
    // Forgets the block: reads of it are answered with 404 from then on.
    void DropConfig(const std::string& deviceId, uint32_t type, int channel);
    // After `passing` more configuration reads and writes (cuQueryDevSetting, cuDevSet other
    // than serial writes) are answered as usual, the next `count` are answered with this status
    // and change nothing.
    void RefuseConfig(int status, int count = 1, int passing = 0);
    // Whether writes on an open serial channel come back as transparent data (default: yes).
    void SetSerialEcho(bool echo);

    // ---- inspection ----
    bool SerialOpen(const std::string& deviceId, uint32_t type) const;
    // The last upload switch (cuCtrlCarInfo command) of a device; -1 when never set.
    int UploadSwitch(const std::string& deviceId) const;

    // ---- pushes, to every connected client; each returns the number of clients reached ----
    int PushAlarm(const std::string& deviceId, uint8_t channel, uint8_t type, uint8_t status,
                  uint32_t alarmTime = 0);
    int PushDeviceStatus(const std::string& deviceId, uint8_t status);
    int PushPtzNotify(const std::string& deviceId, uint8_t channel, const std::string& clientName,
                      uint8_t level);
    int PushTransport(const std::string& deviceId, uint32_t type, const std::string& data);
    int PushCarInfo(const std::string& deviceId, uint32_t type, const std::string& data);

protected:
    void OnRequest(int connection, CYQMessageRequest& request, const char* body,
                   int length) override;
    void OnClosed(int connection) override;

private:
    using ConfigKey = std::tuple<std::string, uint32_t, int>;
    struct PtzRefusal {
        int status = 0;
        std::string holder;
        uint8_t level = 0;
        int remaining = 0;
    };

    void Connect(int connection, CYQMessageRequest& request);
    void AnswerStatus(int connection, CYQMessageRequest& request, int status);
    void PtzCommand(int connection, CYQMessageRequest& request);
    void DeviceSet(int connection, CYQMessageRequest& request, const char* body, int length);
    void QuerySetting(int connection, CYQMessageRequest& request);
    void SerialControl(int connection, CYQMessageRequest& request);
    void CarControl(int connection, CYQMessageRequest& request);
    // The status a configuration request is refused with (counting the refusal down), or 0.
    int TakeConfigRefusal();
    // Sends a push (one reference held by the caller) to every connected client.
    int Broadcast(CYQMessage& push);

    const uint32_t m_token;
    mutable std::mutex m_lock;  // everything below
    uint32_t m_nextSession = 3000;
    uint32_t m_nextPush = 1;
    std::vector<uint32_t> m_sessions;
    std::set<int> m_connected;  // connections that sent a good connect
    PtzRefusal m_ptzRefusal;
    std::map<ConfigKey, std::string> m_configs;
    int m_configRefusalStatus = 0;
    int m_configRefusals = 0;
    int m_configPassing = 0;
    std::set<std::pair<std::string, uint32_t>> m_openSerials;
    bool m_serialEcho = true;
    std::map<std::string, int> m_uploadSwitch;
};
