#pragma once
// logtexts: how the notice strip and the log window name an alarm record and sort it into pages.

#include <QString>

struct LogInfo;

namespace logtexts {

// The log window's pages: motion, external alarm, video loss, the other alarms, system messages.
// An alarm of a type without a name of its own is listed on none of them.
enum Page {
    NoPage = -1,
    MotionPage = 0,
    ExternalPage,
    VideoLossPage,
    OtherPage,
    SystemPage,
    PageCount
};

// The UI text of an alarm type's name ("Log.OtherAlarm" for a type without a name of its own).
QString typeText(int type);
// The UI text key of a page's name: its alarm type's name, "Log.OtherAlarm" for the other
// alarms, "Log.SysInfo" for the system messages (null for NoPage).
const char* pageKey(Page page);
// The page that lists an alarm record of that type (NoPage for an unnamed type).
Page pageOfType(int type);

// Where an alarm happened, as the strip shows it: "IPC:[device]" for a device shown as a single
// node, else "Device[device_channel]"; unknown ids stand for themselves.
QString stripPlace(const LogInfo& record);
// The same as the log window's rows show it: "IPC:device" or "Log.Device" + "device_channel".
QString rowPlace(const LogInfo& record);

}  // namespace logtexts
