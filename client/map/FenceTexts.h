#pragma once
// The fixed texts of the geofence list and its two dialogs, translated through the list's
// context (keys of the form CFenceList.text in the language files), and the results of a fence's
// addition that the list reads.

#include <QCoreApplication>
#include <QString>

namespace fencetext {

// The tab of the fence list beside the device tree.
inline QString tabTitle() {
    return QCoreApplication::translate("CFenceList", "围栏");
}
// The title of every message box of the fence pages.
inline QString title() {
    return QCoreApplication::translate("CFenceList", "提示");
}
// A fence call that the server did not answer in time.
inline QString serverTimeout() {
    return QCoreApplication::translate("CFenceList", "获取围栏信息失败，服务器应答超时！");
}
// A fence's creation or deletion the server did not answer in time: it may have been made.
inline QString changeUnknown() {
    return QCoreApplication::translate(
        "CFenceList", "服务器应答超时，围栏是否已添加或删除未知，请查看刷新后的围栏列表");
}
// A fence read the server answered with an error, or whose link to the server was lost.
inline QString readFailed() {
    return QCoreApplication::translate("CFenceList", "获取围栏信息失败！");
}
inline QString noSelection() {
    return QCoreApplication::translate("CFenceList", "请选择一个围栏");
}
// The page found no region of the name, or the server refused the new fence.
inline QString unknownPlace() {
    return QCoreApplication::translate("CFenceList", "添加失败，未知地名");
}
// The page found no route of the name.
inline QString unknownRoute() {
    return QCoreApplication::translate("CFenceList", "添加失败，未知路线");
}
inline QString emptyName() {
    return QCoreApplication::translate("CFenceList", "输入字符为空，无法添加");
}
// More ticked devices, or a longer device id, than the server's fence record holds.
inline QString tooManyDevices() {
    return QCoreApplication::translate("CFenceList", "关联设备超过200个或设备编号过长，无法保存");
}
// The name dialog's prompt under the name, for a region and for a route.
inline QString regionPrompt() {
    return QCoreApplication::translate("CFenceList", "请输入一个省、市、县、区的地名");
}
inline QString routePrompt() {
    return QCoreApplication::translate("CFenceList", "请为路线设置一个名称");
}
// The tip of the name field's button that lists the known place names.
inline QString placeListTip() {
    return QCoreApplication::translate("CFenceList", "已知地名");
}
// The header of the assignment dialog's device tree.
inline QString deviceListHeader() {
    return QCoreApplication::translate("CFenceList", "设备列表");
}

}  // namespace fencetext

// What the map view reports of a fence's addition besides the server's result.
namespace fenceresult {
// The page returned no outline for the region's name.
constexpr int kNoOutline = -1;
// The page returned no route for the name.
constexpr int kNoRoute = -2;
}  // namespace fenceresult
