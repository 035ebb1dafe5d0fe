// What the alarm manager reads and calls of the controller: the alarm documents, the device
// model, the log pool, the alarm mail, the sound files and the clock.

#include "client/controller/Client.h"
#include "client/controller/ClientPrivate.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/services/alarm/AlarmManager.h"

// Builds the set of callbacks through which the alarm manager reaches the controller. Each lambda
// does its lookup when it is called, so changed documents, devices or sound paths show at the next
// call without building the context again. Those that capture the controller hold a plain pointer,
// so they must not be called once that CClient is destroyed.
AlarmManagerContext CClientPrivate::alarmManagerContext() const {
    CClient* client = m_client;
    AlarmManagerContext context;
    context.globalSettings = [client] { return client->documents()->alarmGlobal(); };
    context.armSchedule = [client] { return client->documents()->alarmEnable(); };
    context.linkRule = [client](const QString& key, int kind) {
        return client->findAlarmLinkType(key, kind);
    };
    context.deviceShape = [](const QString& deviceId) {
        const CDevice* device = findDevice(deviceId);
        if (!device) {
            return AlarmDeviceShape::Unknown;
        }
        return device->singleNode ? AlarmDeviceShape::SingleNode : AlarmDeviceShape::WithChannels;
    };
    // A missing device and a missing channel both give an empty id, so the caller cannot tell them
    // apart.
    context.channelNodeId = [](const QString& deviceId, int number, int nodeType) {
        const CDevice* device = findDevice(deviceId);
        const CChannel* channel = device ? device->findChannel(number, nodeType) : nullptr;
        return channel ? channel->id : QString();
    };
    context.newLogInfo = [] { return CPlayWndManager::instance()->newLogInfo(); };
    context.sendAlarmEmail = [client](const QString& text, const QString& deviceId,
                                      const QString& channelId) {
        client->sendAlarmEmail(text, findDevice(deviceId), channelId);
    };
    // value() gives an empty path for a kind without an entry and, unlike operator[], adds none to
    // the map.
    context.soundPath = [client](int kind) { return client->alarmSoundFiles().value(kind); };
    context.now = [client] { return client->windowFiles()->now(); };
    return context;
}
