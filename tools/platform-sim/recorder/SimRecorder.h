// The simulated recorder: the peer of the recorder network library (platform/netdev) for tests
// and the demo. It listens on a loopback port, speaks the protocol of
// platform/netdev/NetDevProtocol.h, and serves logins, a file catalogue over clips on disk, live
// and recorded streams with position reports, downloads, voice echo, PTZ and the transparent
// serial channel. Tests script it (refuse logins, stay silent, push serial bytes, drop every
// connection) and read what it received from its logs.
//
// Threads: one accept thread, one reader thread per connection and one sender thread per running
// play, download or live stream. Every public function may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/netdev/NetDevProtocol.h"

// One file of the catalogue. Its bytes are read from `path` when a stream opens it.
struct SimRecorderFile {
    int channel = 0;
    int kind = 1;      // 1..4 recordings, 11..14 pictures (NetDevFileType)
    std::string name;  // at most 107 bytes, unique within the channel
    sendral::netdev::WireTime begin, end;
    std::string path;
};

struct SimPtzCommand {
    int channel = 0, command = 0, param1 = 0, param2 = 0, param3 = 0, stop = 0, speed = 0;
    bool operator==(const SimPtzCommand& o) const {
        return channel == o.channel && command == o.command && param1 == o.param1 &&
               param2 == o.param2 && param3 == o.param3 && stop == o.stop && speed == o.speed;
    }
};

// One serial request: op "open", "close" or "write"; data for writes; the line settings for opens.
struct SimSerialEvent {
    std::string op;
    int kind = 0;
    std::string data;
    int baudRate = 0, dataBits = 0, parity = 0, stopBits = 0;

    SimSerialEvent(std::string operation, int portKind, std::string bytes = std::string(),
                   int baud = 0, int bits = 0, int parityMode = 0, int stop = 0)
        : op(std::move(operation)),
          kind(portKind),
          data(std::move(bytes)),
          baudRate(baud),
          dataBits(bits),
          parity(parityMode),
          stopBits(stop) {}
};

// One decoded request: its message name, the stream it names (0 if none) and a few fields.
struct SimRequest {
    std::string name;
    int stream = 0;
    int channel = -1;
    int code = 0;
    int value = 0;
    std::string text;  // user name, file name, ...

    explicit SimRequest(std::string messageName, int streamHandle = 0, int channelIndex = -1,
                        int codeField = 0, int valueField = 0,
                        std::string textField = std::string())
        : name(std::move(messageName)),
          stream(streamHandle),
          channel(channelIndex),
          code(codeField),
          value(valueField),
          text(std::move(textField)) {}
};

class CSimRecorder {
public:
    struct Options {
        int channels = 4;
        std::string serialNumber = "SIM-REC-0001";
        std::string model = "SIM-NVR-4";
        size_t chunkBytes = 8192;  // bytes per data message
        int liveIntervalMs = 40;   // between live chunks; 0: as fast as the client reads
        int playIntervalMs = 40;   // between play chunks at normal speed; 0: as fast as read
        int maxConnections = 0;    // logged-in connections at once; 0: no limit
    };

    CSimRecorder();
    explicit CSimRecorder(const Options& options);
    ~CSimRecorder();
    CSimRecorder(const CSimRecorder&) = delete;
    CSimRecorder& operator=(const CSimRecorder&) = delete;

    // Listens on 127.0.0.1:port (0: a free port). False when the port cannot be bound.
    bool Start(uint16_t port = 0);
    // Closes every connection and ends every thread.
    void Stop();
    uint16_t Port() const { return m_port; }

    // ---- script ----
    void AddUser(const std::string& user, const std::string& password);
    void LockUser(const std::string& user);
    void BlockClients(bool blocked);  // every login answers "blocked"
    // The next login answers this login error word (a NetDevLoginError), whatever its user.
    void RefuseNextLogin(int code);
    // Requests of this type are logged but never answered.
    void SetSilent(uint16_t type, bool silent);
    // Requests of this type wait, unanswered and unhandled, until the hold is lifted (the
    // connection reads nothing meanwhile; its streams keep sending). Stop lifts every hold.
    void HoldRequests(uint16_t type, bool hold);
    // Requests waiting in a hold now.
    int HeldRequests() const;
    // Downloads opened while set start paused, until ContinueStreams.
    void HoldNewDownloads(bool hold);
    // Plays and downloads that are held (or paused by their client) send on.
    void ContinueStreams();
    // Play controls (pause, continue, seek, speed) are logged and answered as failed, and
    // change nothing.
    void RefuseControls(bool refuse);
    void AddFile(const SimRecorderFile& file);
    void SetLiveClip(int channel, const std::string& path);
    // Bytes sent as a header packet before the data of every play and live stream ("" = none).
    void SetStreamHeader(const std::string& header);
    // Plays opened while set start paused, until the client continues them.
    void HoldNewPlays(bool hold);
    void SetSerialEcho(bool echo);
    void SetVoiceEcho(bool echo);
    // Sends bytes to every connection that has the serial port `kind` open.
    void PushSerial(int kind, const std::string& bytes);
    // Forced disconnect: closes every client connection.
    void DropConnections();

    // ---- logs ----
    std::vector<SimRequest> Requests() const;
    std::vector<SimPtzCommand> PtzLog() const;
    std::vector<SimSerialEvent> SerialLog() const;
    std::string VoiceReceived() const;
    // Streams being sent now (plays, downloads and live streams not yet stopped or finished).
    int RunningStreams() const;
    int Connections() const;  // open client connections
    // Waits until `condition` holds, checking after every logged event; false after timeoutMs.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) const;

    struct Connection;
    struct StreamState;

private:
    friend struct Connection;
    void AcceptLoop();
    void Serve(Connection& c);
    bool Dispatch(Connection& c, const sendral::netdev::FrameHeader& h, std::string_view body);
    void Log(const SimRequest& request);
    void Notify();
    void ChangedLocked();  // m_mutex held

    // Request handlers (SimRecorderRequests.cpp), registered in Dispatch's table. Each gets the
    // body and the tag and returns the answer body, or "" when it answers itself (stream opens)
    // or the request has no answer.
    std::string OnLogin(Connection& c, std::string_view body, uint32_t tag);
    std::string OnFindFile(Connection& c, std::string_view body, uint32_t tag);
    std::string OnOpenFile(Connection& c, std::string_view body, uint32_t tag);
    std::string OnOpenTime(Connection& c, std::string_view body, uint32_t tag);
    std::string OnStartLive(Connection& c, std::string_view body, uint32_t tag);
    std::string OnControl(Connection& c, std::string_view body, uint32_t tag);
    std::string OnPauseLive(Connection& c, std::string_view body, uint32_t tag);
    std::string OnStopStream(Connection& c, std::string_view body, uint32_t tag);
    std::string OnStartVoice(Connection& c, std::string_view body, uint32_t tag);
    std::string OnVoiceData(Connection& c, std::string_view body, uint32_t tag);
    std::string OnPtz(Connection& c, std::string_view body, uint32_t tag);
    std::string OnSerialOpen(Connection& c, std::string_view body, uint32_t tag);
    std::string OnSerialClose(Connection& c, std::string_view body, uint32_t tag);
    std::string OnSerialWrite(Connection& c, std::string_view body, uint32_t tag);

    // Streams (SimRecorderStreams.cpp).
    // Enters the stream, answers the opening request and starts its sender; returns "".
    std::string StartStream(Connection& c, const std::shared_ptr<StreamState>& s, uint32_t tag,
                            uint16_t type);
    void SendLoop(Connection* c, const std::shared_ptr<StreamState>& s);
    // Files of a channel and file type that overlap [begin, end] and whose name contains
    // `filter`, in time order. m_mutex held.
    std::vector<SimRecorderFile> MatchLocked(int channel, int fileType,
                                             const sendral::netdev::WireTime& begin,
                                             const sendral::netdev::WireTime& end,
                                             const std::string& filter) const;

    Options m_options;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;  // everything below
    mutable std::condition_variable m_changed;
    uint64_t m_changeCount = 0;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<std::pair<std::string, std::string>> m_users;
    std::set<std::string> m_locked;
    bool m_blocked = false;
    int m_refuseNext = 0;
    std::set<uint16_t> m_silent;
    std::set<uint16_t> m_heldTypes;
    int m_heldNow = 0;
    bool m_refuseControls = false;
    std::vector<SimRecorderFile> m_files;
    std::vector<std::pair<int, std::string>> m_liveClips;
    std::string m_header;
    bool m_holdPlays = false;
    bool m_holdDownloads = false;
    bool m_serialEcho = true;
    bool m_voiceEcho = true;
    std::vector<SimRequest> m_requests;
    std::vector<SimPtzCommand> m_ptz;
    std::vector<SimSerialEvent> m_serial;
    std::string m_voice;
    int m_running = 0;
};
