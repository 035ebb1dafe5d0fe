#pragma once
// Intervals and time-outs of the CMS session (login steps, re-login, reconnect, heartbeat,
// grants). The defaults are the library's values; tests shorten them before P_Client_Init.

#include <cstdint>
#include <functional>

struct SessionTimings {
    int connectWaitMs = 3000;        // wait for a TCP connect to a server
    int loginStepMs = 10000;         // each login step but the organisations
    int organisationStepMs = 15000;  // each organisation step (1605) of a login
    int reloginAnswerMs = 20000;     // each re-login step
    int reloginRetryMs = 10000;      // pause before asking again after "already logged in"
    int reloginRetries = 10;         // "already logged in" answers before giving up
    int reconnectMs = 30000;         // re-connect attempts after the CMS connection was lost
    int grantIntervalMs = 10000;     // device-grant tick
    // The heartbeat period is expires x heartbeatSecondMs / 3, at least minHeartbeatMs.
    int heartbeatSecondMs = 1000;
    int minHeartbeatMs = 1000;
    int reloadStepMs = 5000;       // each step of an organisation reload
    int sessionEndPauseMs = 2000;  // pause before the modules stop when the server ends a session
    int clearUpWaitMs = 1000;      // each wait of the clear-up: stopped streams, the log-out
    // Calendar seconds (login time and the heartbeat's session age); time(nullptr) by default.
    std::function<int64_t()> wallSeconds;
    // The millisecond clock of the server connections' timers; the steady clock by default.
    std::function<int64_t()> timerMs;
};

SessionTimings& Timings();
// The heartbeat period for a session of `expires` seconds: a third of it, at least the floor,
// computed in 64 bits so that no value the CMS sends can wrap it.
int64_t HeartbeatPeriodMs(uint32_t expires, const SessionTimings& timings);
// Calendar seconds through Timings().wallSeconds.
int64_t WallSeconds();
