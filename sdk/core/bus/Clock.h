#pragma once
// The SDK's millisecond clock and the time-outs that tests shorten.

#include <cstdint>
#include <functional>

// Monotonic time in milliseconds.
int64_t GetTickCountMs();

// A clock that participants read; tests give them a clock they move by hand.
using TickClock = std::function<int64_t()>;

// Waits of the exported functions, by family, in milliseconds. The defaults are the library's
// values; tests lower them before P_Client_Init. Read by the waiting calls at each call.
struct SdkTimeouts {
    int liveStopMs = 4000;        // a stop with wait, centre recording
    int recordQueryMs = 4000;     // record query
    int playbackStartMs = 10000;  // playback by time
    int deviceMs = 10000;         // requests to a device server
    int dataSaveMs = 15000;       // data-block save
    int passwordMs = 1000;        // password change
    int cruiseSaveMs = 10000;     // cruise save
    int cruiseLoadMs = 10000;     // a cruise edit loads the channel's cruises first
    int loginOverallMs = 25000;   // the whole login
    int ptzRepeatMs = 100;        // a held PTZ movement is sent again this often
    int cruisePassMs = 1000;      // the cruise thread looks at the running cruises this often
    int emapWaitMs = 500;         // one of the E-map fetch's ten waits for its answer
    // The fence functions wait a tenth of the caller's time-out; tests whose machine may be
    // slower than that set a wait of their own here (0: the tenth).
    int fenceWaitMs = 0;
    // How long a bus participant keeps a sent or forwarded request whose requester gave no
    // deadline of its own.
    int busEntryLifetimeMs = 30000;
};

SdkTimeouts& Timeouts();
