// The alarm type names and the places of alarm records, read from the device model.

#include "client/alarm/LogTexts.h"

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/LogInfo.h"
#include "sdk/include/Sendral.h"

namespace logtexts {

namespace {

// Turns an alarm type into its display name and log page through one table, and a record into the
// text of its place through the device model. Type names and page lookups share the table search,
// so a new type needs a single row. Places come in two forms, one for the notice strip and one for
// the log's rows, and both leave out the channel for a single-channel device.
struct TypeName {
    int type;
    const char* key;
    Page page;
};

// Where a page takes its name from this table, its first row here supplies it, so the order
// matters once such a page has more than one type.
constexpr TypeName kTypeNames[] = {
    {P_CLIENT_ALARM_VIDEO_LOST, "Log.VideoLose", VideoLossPage},
    {P_CLIENT_ALARM_EXTERNAL_INPUT, "Log.OutAlarm", ExternalPage},
    {P_CLIENT_ALARM_MOTION, "Log.Dynamic Detect", MotionPage},
    {P_CLIENT_ALARM_VIDEO_COVER, "Log.VideoCover", OtherPage},
    {P_CLIENT_ALARM_DISK_FULL, "Log.DiskFull", OtherPage},
    {P_CLIENT_ALARM_DISK_FAULT, "Log.DiskFault", OtherPage},
    {P_CLIENT_ALARM_VIDEO_ANALYSIS, "Log.Analyze", OtherPage},
    {P_CLIENT_ALARM_OVERSPEED, "Log.Overspeed", OtherPage},
};

constexpr const char kOtherKey[] = "Log.OtherAlarm";
constexpr const char kSystemKey[] = "Log.SysInfo";

// Null for a type not in the table; callers choose their own fallback. The pointer stays valid, as
// the table is static.
const TypeName* nameOf(int type) {
    for (const TypeName& name : kTypeNames) {
        if (name.type == type) {
            return &name;
        }
    }
    return nullptr;
}

}  // namespace

QString typeText(int type) {
    const TypeName* name = nameOf(type);
    return uiText(name ? name->key : kOtherKey);
}

const char* pageKey(Page page) {
    // Answered before the search, which would stop at this page's first type and name the whole
    // page "Log.VideoCover".
    if (page == OtherPage) {
        return kOtherKey;
    }
    if (page == SystemPage) {
        return kSystemKey;
    }
    for (const TypeName& name : kTypeNames) {
        if (name.page == page) {
            return name.key;
        }
    }
    return nullptr;
}

Page pageOfType(int type) {
    const TypeName* name = nameOf(type);
    // A type without a row still gets a name from typeText, but no page here.
    return name ? name->page : NoPage;
}

QString stripPlace(const LogInfo& record) {
    const QString device = getDeviceName(record.sourceId);
    if (CClient::instance()->isSingleChannelDevice(record.sourceId)) {
        return QStringLiteral("IPC:[%1]").arg(device);
    }
    // One arg call with three texts fills the places in a single pass, so a device name containing
    // "%3" is left as it is. Device Gate with channel Door ends in "[Gate_Door]".
    return QStringLiteral("%1[%2_%3]").arg(uiText("Device"), device, getChannelName(record.text));
}

QString rowPlace(const LogInfo& record) {
    const QString device = getDeviceName(record.sourceId);
    if (CClient::instance()->isSingleChannelDevice(record.sourceId)) {
        return QStringLiteral("IPC:") + device;
    }
    // The same parts without brackets: Gate and Door end in "Gate_Door".
    return QStringLiteral("%1 %2_%3")
        .arg(uiText("Log.Device"), device, getChannelName(record.text));
}

}  // namespace logtexts
