#pragma once
// Bus codes of the DMS modules (module 6, one per device server, chosen by the route's key) and
// of what they push to the interface. The PTZ codes the DMS also serves live in PtzCommands.h.
//
// Requests to a DMS module:
//   1802 connect                     (from the CMS module once a grant names the server)
//   1803 alarm output                textA device id, w0 output, w1 command
//   1804 / 1805 / 1806 transparent channel open, close, write
//   1807 / 1808 transparent data     textA device id, w0 type, w1 length, textB data
//   1809 / 1810 configuration set, get
//   1811 upload-data setting
// Notifications to the interface (module 7):
//   5 device status                  w0 status, w1 1 device or 3 decoder, textA its id
//   1414 PTZ notice (ignored by the interface)
//   2002 alarm                       w0 channel, w1 alarm type, w4 parameter, textA device id
//   2004 transparent-channel data    w4 length, textA device id, data from textB
//   2005 upload data                 w1 length, textA device id, data from textB

#include <cstdint>

enum DmsBusCode : int32_t {
    kDmsConnect = 1802,
    kDmsAlarmOutput = 1803,
    kDmsSerialOpen = 1804,
    kDmsSerialClose = 1805,
    kDmsSerialWrite = 1806,
    kDmsTransportData = 1807,
    kDmsTransportDataSecond = 1808,
    kDmsConfigSet = 1809,
    kDmsConfigGet = 1810,
    kDmsUploadSwitch = 1811,
};

enum DmsNoticeCode : int32_t {
    kNoticeDeviceStatus = 5,
    kNoticePtz = 1414,
    kNoticeAlarm = 2002,
    kNoticeSerialData = 2004,
    kNoticeUploadData = 2005,
};

// Results of the DMS module's answers besides the shared bus results.
enum DmsResult : int32_t {
    kDmsDeviceTimeout = 29,  // the device did not answer (mapped by the interface; no module
                             // here answers it)
};

// w1 of the device-status notification 5: what the id in textA names.
enum DeviceStatusKind : int32_t {
    kDeviceStatusOfDevice = 1,
    kDeviceStatusOfDecoder = 3,
};
