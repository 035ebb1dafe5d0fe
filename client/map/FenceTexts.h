#pragma once
// The fixed texts of the geofence list and its two dialogs (they are not UI texts), and the
// results of a fence's addition that the list reads.

#include <QString>

namespace fencetext {

// The tab of the fence list beside the device tree.
inline QString tabTitle() {
    return QString::fromUtf8("围栏");
}
// The title of every message box of the fence pages.
inline QString title() {
    return QString::fromUtf8("提示");
}
// A fence call that the server did not answer in time.
inline QString serverTimeout() {
    return QString::fromUtf8("获取围栏信息失败，服务器应答超时！");
}
inline QString noSelection() {
    return QString::fromUtf8("请选择一个围栏");
}
// The page found no region of the name, or the server refused the new fence.
inline QString unknownPlace() {
    return QString::fromUtf8("添加失败，未知地名");
}
// The page found no route of the name.
inline QString unknownRoute() {
    return QString::fromUtf8("添加失败，未知路线");
}
inline QString emptyName() {
    return QString::fromUtf8("输入字符为空，无法添加");
}
// More ticked devices, or a longer device id, than the server's fence record holds.
inline QString tooManyDevices() {
    return QString::fromUtf8("关联设备超过200个或设备编号过长，无法保存");
}
// The name dialog's prompt under the name, for a region and for a route.
inline QString regionPrompt() {
    return QString::fromUtf8("请输入一个省、市、县、区的地名");
}
inline QString routePrompt() {
    return QString::fromUtf8("请为路线设置一个名称");
}
// The header of the assignment dialog's device tree.
inline QString deviceListHeader() {
    return QString::fromUtf8("设备列表");
}

}  // namespace fencetext

// What the map view reports of a fence's addition besides the server's result.
namespace fenceresult {
// The page returned no outline for the region's name.
constexpr int kNoOutline = -1;
// The page returned no route for the name.
constexpr int kNoRoute = -2;
}  // namespace fenceresult
