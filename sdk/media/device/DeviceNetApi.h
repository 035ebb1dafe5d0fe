#pragma once
// The recorder network library as direct device access calls it: a table of its functions, so
// that tests can run the visitors against an in-process fake. The installed table defaults to
// the real library (platform/netdev).

#include "platform/netdev/NetDev.h"

// X(field, library function)
#define SENDRAL_DEVICE_NET_CALLS(X)                          \
    X(Init, NetDev_Init)                                     \
    X(Cleanup, NetDev_Cleanup)                               \
    X(SetConnectTime, NetDev_SetConnectTime)                 \
    X(GetLastError, NetDev_GetLastError)                     \
    X(Login, NetDev_Login)                                   \
    X(Logout, NetDev_Logout)                                 \
    X(FindFile, NetDev_FindFile)                             \
    X(PlayByName, NetDev_PlayByName)                         \
    X(PlayByTime, NetDev_PlayByTime)                         \
    X(DownloadByName, NetDev_DownloadByName)                 \
    X(StopDownload, NetDev_StopDownload)                     \
    X(StopPlay, NetDev_StopPlay)                             \
    X(PlayControl, NetDev_PlayControl)                       \
    X(StartLive, NetDev_StartLive)                           \
    X(SetLiveDataCallback, NetDev_SetLiveDataCallback)       \
    X(RemoveLiveDataCallback, NetDev_RemoveLiveDataCallback) \
    X(StopLive, NetDev_StopLive)                             \
    X(PauseLive, NetDev_PauseLive)                           \
    X(StartVoice, NetDev_StartVoice)                         \
    X(SendVoice, NetDev_SendVoice)                           \
    X(StopVoice, NetDev_StopVoice)                           \
    X(PtzControl, NetDev_PtzControl)                         \
    X(PtzControlEx, NetDev_PtzControlEx)                     \
    X(OpenSerial, NetDev_OpenSerial)                         \
    X(CloseSerial, NetDev_CloseSerial)                       \
    X(WriteSerial, NetDev_WriteSerial)

struct DeviceNetApi {
#define SENDRAL_DEVICE_NET_FIELD(field, fn) decltype(&fn) field;
    SENDRAL_DEVICE_NET_CALLS(SENDRAL_DEVICE_NET_FIELD)
#undef SENDRAL_DEVICE_NET_FIELD
};

// The installed table (never null).
const DeviceNetApi& DeviceNet();
// Installs a table (null: the real library). Install before any visitor exists; the table must
// outlive every visitor.
void SetDeviceNetApi(const DeviceNetApi* api);
