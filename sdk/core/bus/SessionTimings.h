#pragma once
// Intervals and time-outs of the CMS session (login steps, re-login, reconnect, heartbeat,
// grants). The defaults are the library's values; tests shorten them before P_Client_Init, or
// change them while the library runs (each field is changed whole).

#include <cstdint>

#include "sdk/core/bus/Clock.h"

struct SessionTimings {
    SharedInt connectWaitMs = 3000;        // wait for a TCP connect to a server
    SharedInt loginStepMs = 10000;         // each login step but the organisations
    SharedInt organisationStepMs = 15000;  // each organisation step (1605) of a login
    SharedInt reloginAnswerMs = 20000;     // each re-login step
    SharedInt reloginRetryMs = 10000;      // pause before asking again after "already logged in"
    SharedInt reloginRetries = 10;         // "already logged in" answers before giving up
    SharedInt reconnectMs = 30000;         // re-connect attempts after the CMS connection was lost
    SharedInt grantIntervalMs = 10000;     // device-grant tick
    // The heartbeat period is expires x heartbeatSecondMs / 3, at least minHeartbeatMs.
    SharedInt heartbeatSecondMs = 1000;
    SharedInt minHeartbeatMs = 1000;
    SharedInt reloadStepMs = 5000;  // each step of an organisation reload
    SharedInt sessionEndPauseMs =
        2000;                        // pause before the modules stop when the server ends a session
    SharedInt clearUpWaitMs = 1000;  // each wait of the clear-up: stopped streams, the log-out
    // A device status query refused is asked again after statusRetryFirstMs, doubling with each
    // refusal up to statusRetryMaxMs; one left unanswered statusAnswerMs counts as refused.
    SharedInt statusRetryFirstMs = 2000;
    SharedInt statusRetryMaxMs = 60000;
    SharedInt statusAnswerMs = 10000;
    // Calendar seconds (login time and the heartbeat's session age); time(nullptr) by default.
    SharedClock wallSeconds;
    // The millisecond clock of the server connections' timers; the steady clock by default.
    SharedClock timerMs;
};

SessionTimings& Timings();
// The heartbeat period for a session of `expires` seconds: a third of it, at least the floor,
// computed in 64 bits so that no value the CMS sends can wrap it.
int64_t HeartbeatPeriodMs(uint32_t expires, const SessionTimings& timings);
// Calendar seconds through Timings().wallSeconds.
int64_t WallSeconds();
