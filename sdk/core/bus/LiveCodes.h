#pragma once
// Bus codes of live video and where their words travel in a LogicMsgBody. The exported
// functions build these messages and the live-video processor reads them; both include this
// header so that the two sides never disagree about a word.
//
// Every per-window code carries the window in `window` and the channel id in `textA`.
//   1002 stop (request)        w0 play number
//   1006 start local record    w0 record kind (0), textB file path (request)
//   1007 stop local record     (request)
//   1008 start (notification)  w0 play number, W64(4) media protocol word
//   1009 fluency               w0 fluency mode
//   1010 snapshot              textB file path
//   1011 / 1012 sound on / off
//   1015 colour                w0 brightness, w1 contrast, W64(4) saturation, W64(6) hue
//   1016 media server lost     w0 port, w1 alternate port, textA address, textB alternate
//   1017 CMS stopped a video   w0 CMS video number
//   1019 stream broken         w0 event code
//   1020 display region        w0 window width, w1 window height, W64(4) enable,
//                              w6..w9 left, top, right, bottom
//   1021 on-screen text        w0 action (0 enable flag, 1 set or clear text), W64(4) enable,
//                              message = the text (COsdTextBlock, one reference) or null
// Events to the interface (notifications to module 7):
//   4 live result              w0 result, w1 extra value, W64(4) play number
//   7 video exception          w0 exception code, textA channel id
// Requests to the CMS module: 1612 video address (w0 play number, W64(4) media protocol; the
// answer carries its CYQCUVideoResponse in `message` and an extra value in w0); notification
// 1623 stop video (w0 CMS video number); 1630 / 1631 centre record (w0 channel index, w1 0,
// textA device id).
// Requests to an RTSP module: 1905 SETUP, 1906 PLAY, 1908 TEARDOWN with w1 token, textA URL,
// textB RTSP session, W64(8) play number (SETUP); the answer carries the module key in W64(4)
// and, for SETUP, the RTSP session in textA; the session id travels as the context id.

#include <cstdint>

#include "sdk/include/Sendral.h"
#include "sdk/protocol/base/SyncPrimitives.h"

enum LiveBusCode : int32_t {
    kLiveEventResult = 4,
    kLiveEventException = 7,
    kLiveEventPlayback = 10,
    kLiveStop = 1002,
    kLiveStartRecord = 1006,
    kLiveStopRecord = 1007,
    kLiveStart = 1008,
    kLiveFluency = 1009,
    kLiveCapture = 1010,
    kLiveSoundOn = 1011,
    kLiveSoundOff = 1012,
    kLiveColor = 1015,
    kLiveMediaServerLost = 1016,
    kLiveServerStopVideo = 1017,
    kLiveRecheckRights = 1018,
    kLiveStreamBroken = 1019,
    kLiveDisplayRegion = 1020,
    kLiveOsd = 1021,
    kCmsRequestVideo = 1612,
    kCmsStopVideo = 1623,
    kCmsCenterRecordStart = 1630,
    kCmsCenterRecordStop = 1631,
    kPtzLoadPresets = 1402,
    kPtzLoadCruises = 1403,
};

// Results the live-video processor reports with event 4 (besides those of the CMS and RTSP
// answers it passes on).
enum LiveResult : int32_t {
    kLiveOk = 0,
    kLiveNoSession = 1,
    kLiveNotHandled = 2,
    kLiveMissing = 8,
    kLiveNoPort = 14,
    kLiveNoRight = 18,
    kLiveDeviceOffline = 23,
    kLiveNoRequest = 25,
    kLiveDeviceLoginFailed = 28,
};

// The on-screen text carried by 1021: the interface's record, owned through its reference
// count so that a message dropped on its way frees it too.
class COsdTextBlock : public PQ_IAddRefAble {
public:
    explicit COsdTextBlock(const P_CLIENT_OSD_INFO_TXT& text) : record(text) {}
    P_CLIENT_OSD_INFO_TXT record;
};
