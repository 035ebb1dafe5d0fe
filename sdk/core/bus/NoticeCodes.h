#pragma once
// Notification codes of the session: what the CMS module tells the interface (module 7), and
// the codes of the notices the CMS pushes (cuFunMessage), named after what the client does
// with each. The CMS module, the API sink and the data handler include this header.
//
// Notifications to the interface (kind 2, source 5 unless said):
//   1 grant result                w0 result, w1 the CMS status, textA device id
//   2 CMS connection              w0 1 regained, 0 lost
//   3 re-login result             w0 result (0 success), w1 error, W64(4) step
//   6 network quality             w0 1 poor, 0 good
//   8 data changed on the server  w0 the notice code (CmsNoticeCode), w1 its detail, textA its
//                                 text
//   9 device server removed       w0 1 its module went, 0 one device's record; textA device id
//   11 / 12 copies of the media-server notices 1016 and 1210 (ignored by the interface)
// Device status (5) and the device pushes come from the DMS modules (DmsCodes.h).

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

enum SessionNoticeCode : int32_t {
    kNoticeGrantResult = 1,
    kNoticeCmsConnection = 2,
    kNoticeReloginResult = 3,
    kNoticeNetworkQuality = 6,
    kNoticeDataChanged = 8,
    kNoticeDeviceServerRemoved = 9,
    kNoticeMediaServerCopy = 11,
    kNoticePlaybackServerCopy = 12,
};

// Codes of the CMS's pushed notices. The client only knows what it does with each, and the
// names say that: reload the organisation, end the session, reload or drop one server's piece,
// tell the caller, and so on.
enum CmsNoticeCode : int32_t {
    kCmsNoticeUserChanged = 1,       // reload the organisation
    kCmsNoticeSessionEnded = 2,      // the server ended the session
    kCmsNoticePieceChanged = 3,      // reload one server's piece (param1 the server id)
    kCmsNoticePieceRemoved = 4,      // drop one server's piece (param1 the server id)
    kCmsNoticeText = 7,              // a text for the caller in msg1
    kCmsNoticeGroupChanged = 8,      // reload the organisation
    kCmsNoticeRightsChanged = 9,     // reload the organisation
    kCmsNoticeDevicesChanged = 10,   // reload the organisation
    kCmsNoticeUserRemoved = 17,      // the server ended the session
    kCmsNoticeDepartmentAdded = 23,  // of the first department (param1): tell the caller
    kCmsNoticeDepartmentChanged = 24,
    kCmsNoticeDepartmentRemoved = 25,
    kCmsNoticeDeviceServersChanged = 29,  // every DMS goes, then reload the organisation
    kCmsNoticeDmsRemoved = 51,            // one DMS goes (msg1:param1, msg2:param2)
    kCmsNoticeMediaServer = 52,           // the live and talk media server's addresses (msg1)
    kCmsNoticePlaybackServer = 53,        // the playback media server's addresses (msg1)
    kCmsNoticeDeviceServerRemoved = 54,   // the server record of device msg1 goes
    kCmsNoticeServerChanged = 55,         // of a server of the user (param1): reload
    kCmsNoticeDecoderStatus = 56,         // decoder param1 has status param2
    kCmsNoticeServerStateChanged = 57,    // of a server of the user (param1): reload
    kCmsNoticeServerWord = 58,            // the store's server word becomes param1
    kCmsNoticeVideoStopped = 171,         // the CMS stopped video param1
    kCmsNoticePlaybackStopped = 172,      // the CMS stopped playback param1
};

// Named words of the session notifications 1, 2, 6, 8 and 9 over one body (the table at the top
// of this file); setters need a writable body. 3 reads through ReloginResultView (LoginCodes.h).
template <class Body>
class SessionNoticeView {
public:
    explicit SessionNoticeView(Body& body) : m_body(body) {}

    // 1, 9: the device id.
    const char* DeviceId() const { return m_body.textA; }

    // 1: the bus result of the grant and the CMS status word of its answer.
    int32_t GrantResult() const { return m_body.w[0]; }
    int32_t GrantStatus() const { return m_body.w[1]; }
    void SetGrant(int32_t result, int32_t status, const char* deviceId) {
        m_body.w[0] = result;
        m_body.w[1] = status;
        m_body.SetTextA(deviceId);
    }

    // 2: 1 the connection is back, 0 it is lost.
    int32_t Connected() const { return m_body.w[0]; }
    void SetConnected(int32_t connected) { m_body.w[0] = connected; }

    // 6: 1 poor, 0 good.
    void SetPoorNetwork(int32_t poor) { m_body.w[0] = poor; }

    // 8: the CMS notice code, its detail and its text.
    int32_t NoticeCode() const { return m_body.w[0]; }
    int32_t NoticeDetail() const { return m_body.w[1]; }
    void SetNoticeCode(int32_t code) { m_body.w[0] = code; }
    void SetNoticeDetail(int32_t detail) { m_body.w[1] = detail; }
    void SetNoticeText(const char* text) { m_body.SetTextA(text); }

    // 9: 1 when the device's whole module went, 0 when one device's record went.
    void SetServerRemoved(int32_t wholeModule, const char* deviceId) {
        m_body.w[0] = wholeModule;
        m_body.SetTextA(deviceId);
    }

private:
    Body& m_body;
};
