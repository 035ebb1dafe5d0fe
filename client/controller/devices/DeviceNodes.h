#pragma once
// The nodes of the device model (departments, devices, channels) and what they share.

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QMultiMap>
#include <QString>

#include <functional>

#include "sdk/include/Sendral.h"

class QStandardItem;
class CNode;
class CDepartment;
class CDevice;
class CChannel;

// What the nodes of one device model share: the lookups by id, the icons, and the hooks into
// the controller. Owned by the CDeviceManager; GUI thread only.
struct DeviceModelContext {
    // Devices and channels by id: an id met under several departments has one entry per node; a
    // lookup returns the node registered last. Devices enumerate in id order; channels, a fleet's
    // largest set, are only looked up.
    QMultiMap<QString, CDevice*> devices;
    QMultiHash<QString, CChannel*> channels;
    QMap<int, CDepartment*> departments;

    // Icons by node-type code and state (or department level).
    QMap<int, QVector<QIcon>> icons;
    QIcon icon(int type, int column) const;

    // The SDK's online state of a device (1 online); asked during a rebuild.
    std::function<int(const QString& deviceId)> deviceStatus;
    // A device's channel lost or regained its device (the offline wait of its windows).
    std::function<void(const QString& channelId)> channelDisconnected;
    std::function<void(const QString& channelId)> channelReconnected;
    // A status notice changed a device's stored state (the system log; notices that repeat the
    // state, as every login and device-list change sends, change nothing).
    std::function<void(CDevice* device, int state)> deviceStateChanged;
    // A device went from online to offline through a status notice (the offline mail).
    std::function<void(CDevice* device)> deviceWentOffline;
    // A camera channel or alarm input is being destroyed (a rebuild swept it, or the model
    // ends): nothing may keep pointers into it afterwards.
    std::function<void(CChannel* channel)> channelDestroyed;
    // A device is being destroyed (a rebuild swept it, or the model ends); it is still
    // registered by its id, its channels are not yet gone.
    std::function<void(CDevice* device)> deviceDestroyed;
    // Default fluency of the local settings, given to every channel's video parameters.
    int defaultFluency = 1;
};

// The video parameters of a channel while it plays; these are the values at creation and
// after every reset (the fluency is the default fluency of the local settings).
struct ChannelVideoParams {
    int stream = 0;
    int colorSet = 0;
    int brightness = 64;
    int contrast = 64;
    int saturation = 64;
    int hue = 64;
    int fluency = 1;
};

// A node of the device model: a department, a device or a channel, with its items in the five
// views (index = view; null where the node is not shown in that view). A node owns its items
// and its children; destroying it takes its items out of every view.
class CNode {
public:
    static constexpr int kViews = 5;

    CNode(int type, DeviceModelContext* context, CNode* parent);
    virtual ~CNode();
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;

    CDepartment* toDepartment();
    CDevice* toDevice();
    CChannel* toChannel();
    bool isDevice() const;
    bool isChannel() const;
    bool isAlarmChannel() const;

    // The display name and the text of every item the node has.
    void setName(const QString& text);
    // False when a child with that id is present; else adds and registers it.
    bool addChild(CNode* node);
    // Destroys the child of that id, when present.
    void removeChild(const QString& childId);

    int type;
    int childCount = 0;
    int state = 0;
    QStandardItem* items[kViews] = {};
    QString id;
    QString name;
    int manufacturer = -1;
    CNode* parent;
    QMap<int, bool> rights;
    bool refreshed = false;
    QMap<QString, CNode*> children;  // owned

protected:
    void registerNode();
    void unregisterNode();
    // Takes the rows out from under the item (they stay with their nodes).
    static void takeRows(QStandardItem* item);

    DeviceModelContext* m_context;
    // The registry entry, kept from registration: the base destructor must not cast this.
    CDevice* m_registeredDevice = nullptr;
    CChannel* m_registeredChannel = nullptr;
};

class CDepartment : public CNode {
public:
    CDepartment(int departmentId, DeviceModelContext* context, CNode* parent);
    ~CDepartment() override;

    int departmentId;
    QMap<int, CDepartment*> subDepartments;  // owned
};

class CDevice : public CNode {
public:
    CDevice(DeviceModelContext* context, CNode* parent);
    ~CDevice() override;

    int getManufacturer() const { return manufacturer; }
    bool isAutoRegister() const;
    CChannel* findChannel(int number, int nodeType) const;
    // The child camera channel or alarm input of that id.
    CChannel* channelById(const QString& channelId) const;
    void setStatus(int newState);
    void setGps(const void* position, const void* info, const void* status);

    char ip[64] = {};
    int port = 0;
    char user[64] = {};
    char password[64] = {};
    int channelCount = 0;
    int alarmInCount = 0;
    int alarmOutCount = 0;
    bool singleNode = false;
    char typeText[32] = {};
    char title[256] = {};
    bool talking = false;
    int talkHandle = 0;
    unsigned char gpsPosition[88] = {};
    char gpsInfo[92] = {};
    char gpsStatus[36] = {};
    QMap<int, CChannel*> videoChannels;  // by number; children
    QMap<int, CChannel*> alarmInputs;    // by number; children
    int playCount = 0;
    int type5Count = 0;
    // Digest of the organisation record the device was last refreshed from (its element's bytes
    // and department path, or for a tree the fields a refresh reads; see OrgRecords): an update
    // that brings an equal record leaves the device as it is.
    quint64 sourceDigest = 0;
};

class CChannel : public CNode {
public:
    CChannel(int nodeType, const QString& deviceId, DeviceModelContext* context, CNode* parent);
    ~CChannel() override;

    CDevice* device() const;
    void addPlayHandle(int handle, HWND window);
    void removePlayHandle(int handle);
    void setWaiting();
    void setState(int newState);
    void resetVideoParams();

    int number = 0;
    int kind = 0;
    QString deviceId;
    QMap<int, HWND> playHandles;  // play handle -> window
    ChannelVideoParams videoParams;
    // The playback or download running on the channel, set by the play-window registry.
    int playbackHandle = 0;
    HWND playbackWindow = nullptr;  // null for a download
    void* playbackState = nullptr;
};

// Icon columns of the node types (DeviceModelContext::icon).
namespace nodeicon {
constexpr int Offline = 0;  // devices, single nodes and alarm inputs
constexpr int Online = 1;
constexpr int Waiting = 2;  // single-node device waiting for data
constexpr int CameraIdle = 0;
constexpr int CameraPlaying = 1;
constexpr int CameraDeviceOffline = 2;
}  // namespace nodeicon
