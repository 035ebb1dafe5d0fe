#pragma once
// The program-wide look-ups on the current device model (CDeviceManager::current()); ids are
// texts. GUI thread only.

#include <QByteArray>
#include <QString>

#include "client/controller/devices/DeviceNodes.h"

CDepartment* findDepartment(int departmentId);
CDevice* findDevice(const QString& deviceId);
// The first device in id order whose 8-bit title equals the text.
CDevice* findDeviceByName(const QByteArray& title);
CChannel* findChannel(const QString& channelId);
CDevice* findDeviceOfChannel(const QString& channelId);
QString getDeviceIdOfChannel(const QString& channelId);
// Id of the device's camera channel (node type 4) of that number, else empty.
QString getChannelId(const QString& deviceId, int number);
// The device's display name (found true), else the id itself (found false); found may be null.
QString getDeviceName(const QString& deviceId, bool* found = nullptr);
// The device's state; 0 when no device has that id.
int getDeviceStatus(const QString& deviceId);
// Whether the id is a device that CDevice::isDecoder finds a decoder.
bool isDecoderDevice(const QString& deviceId);
QString getChannelName(const QString& channelId);
QString getChannelNameByNo(const QString& deviceId, int number);
// "device:channel" for a channel id: the whole id is looked up first, then its first 16
// characters; else the (cut) id with found false. found may be null.
QString getDeviceChannelName(const QString& channelId, bool* found = nullptr);
QString getDeviceNameOfChannel(const QString& channelId);
