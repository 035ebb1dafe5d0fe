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
//   8 data changed on the server  w0 the notice code (CmsNoticeCode), w1 its detail
//   9 device server removed       w0 1 its module went, 0 one device's record; textA device id
//   11 / 12 copies of the media-server notices 1016 and 1210 (ignored by the interface)
// Device status (5) and the device pushes come from the DMS modules (DmsCodes.h).

#include <cstdint>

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
