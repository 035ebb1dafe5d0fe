#pragma once
// The objects that receive the streams of a directly reached recorder. Every call arrives on the
// recorder library's callback thread; after the stop of a stream returns, no call for it runs.

#ifndef SENDRAL_DEV_MONITOR_LISTENER
#define SENDRAL_DEV_MONITOR_LISTENER
// Receives one live stream.
class IDevMonitorListener {
public:
    virtual ~IDevMonitorListener() = default;
    // One block of the stream (valid during the call only); 0 = accepted.
    virtual int OnDevData(int handle, const char* data, int length) = 0;
    // An event of the stream; 1: the recorder connection dropped.
    virtual int OnDevEvent(int code) = 0;
};
#endif

// Receives one playback or download stream.
class IDevPlaybackListener {
public:
    virtual ~IDevPlaybackListener() = default;
    // One block of the stream (valid during the call only); 0 = accepted.
    virtual int OnDevData(int handle, const char* data, int length) = 0;
    // Progress: total and done in the recorder's size unit; done -1 at the end, -2 broken off.
    virtual void OnDevProgress(int handle, int total, int done) = 0;
    // An event of the stream; 1: the recorder connection dropped.
    virtual void OnDevEvent(int code) = 0;
};

// Receives the recorder's audio during a talk: (0, data, length, 0) per packet.
class IDevVoiceListener {
public:
    virtual ~IDevVoiceListener() = default;
    virtual int OnDevVoice(int handle, const char* data, int length, int type) = 0;
    // An event of the voice channel; 1: the recorder connection dropped.
    virtual void OnDevVoiceEvent(int code) {}
};
