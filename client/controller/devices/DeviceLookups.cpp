// The program-wide lookups on the current device model.

#include <QCoreApplication>

#include "client/controller/devices/DeviceLookups.h"

#include "client/controller/devices/DeviceManager.h"
#include "client/foundation/ItemRoles.h"

namespace {

// Null before a device manager is constructed and again once the current one is destroyed, so
// every lookup below has to answer "not found" in those times.
DeviceModelContext* model() {
    CDeviceManager* manager = CDeviceManager::current();
    return manager ? &manager->context() : nullptr;
}

// Channel ids longer than this are looked up again by their first characters.
constexpr int kShortChannelId = 16;

}  // namespace

// The model keeps ownership: a later build deletes departments the organisation no longer names,
// so the pointer must not be held across builds.
CDepartment* findDepartment(int departmentId) {
    DeviceModelContext* m = model();
    return m ? m->departments.value(departmentId) : nullptr;
}

// A device listed under several departments has one node in each; this returns just one of them.
CDevice* findDevice(const QString& deviceId) {
    DeviceModelContext* m = model();
    return m ? m->devices.value(deviceId) : nullptr;
}

CDevice* findDeviceByName(const QByteArray& title) {
    DeviceModelContext* m = model();
    if (!m) {
        return nullptr;
    }
    // Walks the devices one by one, so the cost grows with their number, unlike the lookups by id.
    for (CDevice* device : m->devices) {
        if (title == device->title) {
            return device;
        }
    }
    return nullptr;
}

CChannel* findChannel(const QString& channelId) {
    DeviceModelContext* m = model();
    return m ? m->channels.value(channelId) : nullptr;
}

CDevice* findDeviceOfChannel(const QString& channelId) {
    CChannel* channel = findChannel(channelId);
    return channel ? channel->device() : nullptr;
}

QString getDeviceIdOfChannel(const QString& channelId) {
    CDevice* device = findDeviceOfChannel(channelId);
    return device ? device->id : QString();
}

// The node type is part of the search because alarm inputs carry numbers too.
QString getChannelId(const QString& deviceId, int number) {
    CDevice* device = findDevice(deviceId);
    CChannel* channel = device ? device->findChannel(number, nodetype::Channel) : nullptr;
    return channel ? channel->id : QString();
}

QString getDeviceName(const QString& deviceId, bool* found) {
    CDevice* device = findDevice(deviceId);
    if (found) {
        *found = device != nullptr;
    }
    return device ? device->name : deviceId;
}

// 0 is also the state of an offline device, so the result cannot tell offline from unknown.
int getDeviceStatus(const QString& deviceId) {
    CDevice* device = findDevice(deviceId);
    return device ? device->state : 0;
}

bool isDecoderDevice(const QString& deviceId) {
    const CDevice* device = findDevice(deviceId);
    return device && device->isDecoder();
}

QString getChannelName(const QString& channelId) {
    CChannel* channel = findChannel(channelId);
    return channel ? channel->name : channelId;
}

// Gives an empty text on a miss, where getChannelName gives back the id.
QString getChannelNameByNo(const QString& deviceId, int number) {
    CDevice* device = findDevice(deviceId);
    CChannel* channel = device ? device->findChannel(number, nodetype::Channel) : nullptr;
    return channel ? channel->name : QString();
}

QString getDeviceChannelName(const QString& channelId, bool* found) {
    QString id = channelId;
    CChannel* channel = findChannel(id);
    if (!channel) {
        // An unknown 20-character id is retried, and on a second miss returned, as its first 16
        // characters; one of 16 or fewer is merely looked up again unchanged.
        id = channelId.left(kShortChannelId);
        channel = findChannel(id);
    }
    CDevice* device = channel ? channel->device() : nullptr;
    if (found) {
        *found = device != nullptr;
    }
    if (!device) {
        return id;
    }
    // Both names go into one arg call, so a "%2" inside a device name is not replaced by the
    // channel name.
    return QCoreApplication::translate("CDeviceManager", "%1:%2").arg(device->name, channel->name);
}

QString getDeviceNameOfChannel(const QString& channelId) {
    CDevice* device = findDeviceOfChannel(channelId);
    return device ? device->name : QString();
}
