#pragma once
// Bus codes of voice talk and where their words travel in a LogicMsgBody. The exported functions
// and the talk processor both include this header so that the two sides never disagree.
//
// Requests and notifications to the talk processor (module 8):
//   2102 start talk (request)        w0 talk number (the talk record of the store)
//   2103 stop talk (request)         w0 talk number
//   2104 stop all (notification)     from the core when every medium is to stop
//   2105 media server notice         w0 port, w1 alternate port, textA address, textB alternate
//   2106 media lost (to itself)      contextId the sequence of the 2102 that made the session
// Events to the interface (notifications to module 7):
//   10 talk ended                    w0 reason (kTalkEnded*), w1 talk number, textA talk target id
// To the CMS module: request 1618 talk address (w0 audio type, textA target id; the answer
// carries its CYQCUStartTalkResponse in `message` and the server's status in w0 when it
// failed); notification 1625 stop talk (w0 CMS talk handle, textA target id).

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/bus/MediaServerNotice.h"

enum TalkBusCode : int32_t {
    kTalkEventEnded = 10,
    kTalkStart = 2102,
    kTalkStop = 2103,
    kTalkStopAll = 2104,
    kTalkServerNotice = 2105,
    kTalkMediaLost = 2106,
    kCmsStartTalk = 1618,
    kCmsStopTalk = 1625,
};

// Results of 2102 and 2103 (the interface maps them to its codes).
enum TalkResult : int32_t {
    kTalkOk = 0,
    kTalkFailed = 1,  // the recorder refused the voice channel; 2103: another target
    kTalkNotHandled = 2,
    kTalkCmsFailed = 6,  // the CMS refused the talk (its status in w0)
    kTalkNoDevice = 8,
    kTalkUnused13 = 13,  // mapped by the interface; no module here answers it
    kTalkRunning = 19,
    kTalkCaptureFailed = 20,
    kTalkPlayerFailed = 21,
    kTalkNoRecord = 25,
    kTalkNoVisitor = 28,
};

// Reasons of event 10.
enum TalkEndReason : int32_t {
    kTalkEndedServerLost = 0,  // the media server of the talk went away
    kTalkEndedStopAll = 1,
    kTalkEndedNoDevice = 2,
    kTalkEndedOffline = 3,
};

// The talk audio type asked of the CMS (G.711 A-law).
constexpr int32_t kTalkAskedAudioType = 2;

// Named words of the talk family's messages over one body (the table at the top of this file);
// setters need a writable body. 2105 reads through MediaServerNoticeView.
template <class Body>
class TalkView {
public:
    explicit TalkView(Body& body) : m_body(body) {}

    // 2102, 2103: the talk number.
    int32_t Number() const { return m_body.w[0]; }
    void SetNumber(int32_t number) { m_body.w[0] = number; }

    // 10: why the talk ended, its talk number and target id.
    int32_t EndReason() const { return m_body.w[0]; }
    int32_t EndedNumber() const { return m_body.w[1]; }
    void SetEnded(int32_t reason, int32_t number) {
        m_body.w[0] = reason;
        m_body.w[1] = number;
    }

    // 10, 1618, 1625: the talk target id.
    const char* TargetId() const { return m_body.textA; }
    void SetTargetId(const char* id) { m_body.SetTextA(id); }

    // 1618: the audio type asked of the CMS.
    int32_t AudioType() const { return m_body.w[0]; }
    void SetAudioType(int32_t type) { m_body.w[0] = type; }

    // 1625: the CMS talk handle.
    int32_t CmsHandle() const { return m_body.w[0]; }
    void SetCmsHandle(int32_t handle) { m_body.w[0] = handle; }

private:
    Body& m_body;
};
