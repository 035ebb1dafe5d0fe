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
//   1022 record write failed   textB file path (notification from a session to its processor)
// Events to the interface (notifications to module 7):
//   4 live result              w0 result, w1 extra value, W64(4) play number
//   7 video exception          w0 exception code, textA channel id
// Requests to the CMS module: 1612 video address (w0 play number, W64(4) media protocol; the
// answer carries its CYQCUVideoResponse in `message` and its status word); notification
// 1623 stop video (w0 CMS video number); 1630 / 1631 centre record (w0 channel index, w1 0,
// textA device id).
// Requests to an RTSP module: 1905 SETUP, 1906 PLAY, 1908 TEARDOWN with w1 token, textA URL,
// textB RTSP session, W64(8) play number (SETUP); the answer carries the module key in W64(4)
// and, for SETUP, the RTSP session in textA; the session id travels as the context id.

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/bus/MediaServerNotice.h"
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
    kLiveRecordFailed = 1022,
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
    kLiveUnused9 = 9,    // mapped by the interface; no module here reports it
    kLiveUnused13 = 13,  // mapped by the interface; no module here reports it
    kLiveNoPort = 14,
    kLiveNoRight = 18,
    kLiveDeviceOffline = 23,
    kLiveNoRequest = 25,
    kLiveDeviceLoginFailed = 28,
    kLiveRecordNoPicture = 40,    // a local recording's stop: no whole picture, no file
    kLiveRecordWriteFailed = 41,  // a local recording's stop: its file could not be written
    kLiveServerLostAtOpen = 42,   // the media server closed or stalled before PLAY was answered
    kLiveCmsUnanswered = 43,      // the CMS left the video request unanswered past its deadline
};

// Kinds of event 7 (w0) that the interface maps to a result of its own.
enum LiveExceptionKind : int32_t {
    kLiveExceptionUnused3 = 3,     // no module here reports it
    kLiveExceptionCmsStopped = 4,  // the CMS stopped the video (1017)
};

// The on-screen text carried by 1021: the interface's record, owned through its reference
// count so that a message dropped on its way frees it too.
class COsdTextBlock : public PQ_IAddRefAble {
public:
    explicit COsdTextBlock(const P_CLIENT_OSD_INFO_TXT& text) : record(text) {}
    P_CLIENT_OSD_INFO_TXT record;
};

// Named words of the live family's messages over one body (the table at the top of this file);
// setters need a writable body. 1016 reads through MediaServerNoticeView.
template <class Body>
class LiveView {
public:
    explicit LiveView(Body& body) : m_body(body) {}

    // Per-window codes and event 7: the channel id.
    const char* ChannelId() const { return m_body.textA; }
    void SetChannelId(const char* id) { m_body.SetTextA(id); }

    // 1002, 1008, 1612: the play number; 1008, 1612: the media protocol word.
    int32_t PlayNumber() const { return m_body.w[0]; }
    void SetPlayNumber(int32_t number) { m_body.w[0] = number; }
    int64_t MediaProtocol() const { return m_body.W64(4); }
    void SetMediaProtocol(int64_t protocol) { m_body.SetW64(4, protocol); }

    // 1006, 1010: the local file path; 1006: the record kind.
    const char* FilePath() const { return m_body.textB; }
    void SetFilePath(const char* path) { m_body.SetTextB(path); }
    int32_t RecordKind() const { return m_body.w[0]; }

    // 1009: the fluency mode.
    int32_t Fluency() const { return m_body.w[0]; }
    void SetFluency(int32_t mode) { m_body.w[0] = mode; }

    // 1015: the colour values.
    int32_t Brightness() const { return m_body.w[0]; }
    int32_t Contrast() const { return m_body.w[1]; }
    int64_t Saturation() const { return m_body.W64(4); }
    int64_t Hue() const { return m_body.W64(6); }
    void SetColor(int32_t brightness, int32_t contrast, int64_t saturation, int64_t hue) {
        m_body.w[0] = brightness;
        m_body.w[1] = contrast;
        m_body.SetW64(4, saturation);
        m_body.SetW64(6, hue);
    }

    // 1017, 1623: the CMS video number.
    int32_t CmsVideoNumber() const { return m_body.w[0]; }
    void SetCmsVideoNumber(int32_t number) { m_body.w[0] = number; }

    // 1019: the stream event and the session it concerns (0 = whichever shows the channel).
    int32_t StreamEvent() const { return m_body.w[0]; }
    int32_t StreamSessionId() const { return m_body.w[1]; }
    void SetStreamBroken(int32_t event, int32_t sessionId) {
        m_body.w[0] = event;
        m_body.w[1] = sessionId;
    }

    // 1020: the window size (w0 width, w1 height), the enable word in W64(4) and the region in
    // w6..w9 (left, top, right, bottom).
    int64_t RegionEnable() const { return m_body.W64(4); }
    int32_t RegionLeft() const { return m_body.w[6]; }
    int32_t RegionTop() const { return m_body.w[7]; }
    int32_t RegionRight() const { return m_body.w[8]; }
    int32_t RegionBottom() const { return m_body.w[9]; }
    void SetRegion(int32_t width, int32_t height, int64_t enable, int32_t left, int32_t top,
                   int32_t right, int32_t bottom) {
        m_body.w[0] = width;
        m_body.w[1] = height;
        m_body.SetW64(4, enable);
        m_body.w[6] = left;
        m_body.w[7] = top;
        m_body.w[8] = right;
        m_body.w[9] = bottom;
    }

    // 1021: the action (kOsdEnable or kOsdText) and the enable word.
    int32_t OsdAction() const { return m_body.w[0]; }
    int64_t OsdEnable() const { return m_body.W64(4); }
    void SetOsd(int32_t action, int64_t enable) {
        m_body.w[0] = action;
        m_body.SetW64(4, enable);
    }
    void SetOsdAction(int32_t action) { m_body.w[0] = action; }

    // Event 4: the result, its extra value and the play number.
    int32_t Result() const { return m_body.w[0]; }
    int32_t ResultExtra() const { return m_body.w[1]; }
    int64_t ResultPlayNumber() const { return m_body.W64(4); }
    void SetResult(int32_t result, int32_t extra, int64_t play) {
        m_body.w[0] = result;
        m_body.w[1] = extra;
        m_body.SetW64(4, play);
    }

    // Event 7: the exception code.
    int32_t ExceptionCode() const { return m_body.w[0]; }
    void SetException(int32_t code, const char* channelId) {
        m_body.w[0] = code;
        m_body.SetTextA(channelId);
    }

    // 1630, 1631: the channel index and the device id (w1 stays 0).
    int32_t CenterChannelIndex() const { return m_body.w[0]; }
    int32_t CenterRecordKind() const { return m_body.w[1]; }
    const char* CenterDeviceId() const { return m_body.textA; }
    void SetCenterRecord(int32_t channelIndex, const char* deviceId) {
        m_body.w[0] = channelIndex;
        m_body.SetTextA(deviceId);
    }

private:
    Body& m_body;
};

// Actions of 1021 (w0).
enum LiveOsdAction : int32_t {
    kOsdEnable = 0,
    kOsdText = 1,  // set the text carried in `message`, or clear it when there is none
};
