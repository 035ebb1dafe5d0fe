#pragma once
// The nodes of the device model (departments, devices, channels) and what they share.

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

#include "sdk/include/Sendral.h"

class CDeviceTreeModel;
class CNode;
class CDepartment;
class CDevice;
class CChannel;

// The channels of a device model by their ids: an open-addressing table of the nodes themselves,
// keyed by each node's own id (no copied key, no entry of its own). An id met under several
// nodes has one slot per node; a lookup returns the one registered last, and taking one out
// leaves the last registered of the rest. Linear probing with backward-shift deletion keeps the
// slots of one id in registration order along their probe run, so nothing needs a tombstone.
// A node's id does not change while it is in the table (its slot is found by it). The table
// hashes an id once, when its node enters, and keeps the hash on the node: growing and the
// shifts of a removal read no id.
class ChannelsById {
public:
    ChannelsById() = default;
    ChannelsById(const ChannelsById&) = delete;
    ChannelsById& operator=(const ChannelsById&) = delete;

    void insert(CChannel* channel);
    // As insert, with the hash of the channel's id already made (hashOf(channel->id)).
    void insert(CChannel* channel, quint32 hash);
    // Asks the cache for the slot an id of this hash is placed from, ahead of its insert.
    void prefetch(quint32 hash) const {
        if (m_slots) {
            __builtin_prefetch(&m_slots[home(hash)], 1);
        }
    }
    // Makes room for that many channels in all, so that inserting up to them does not grow the
    // table again.
    void reserve(int count);
    // Takes out this node's slot (not another node's of the same id).
    void remove(CChannel* channel);
    CChannel* value(const QString& id) const;
    int size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // The hash the table keys an id by.
    static quint32 hashOf(QStringView id);

private:
    quint32 home(quint32 hash) const { return m_shift >= 32 ? 0 : hash >> m_shift; }
    // Doubles the table, or more, to the slot count given (a power of two).
    void grow(quint32 newSize = 0);
    void place(CChannel* channel);

    std::unique_ptr<CChannel*[]> m_slots;
    quint32 m_mask = 0;  // slot count - 1; the slot count is a power of two
    int m_count = 0;
    int m_shift = 32;  // 32 - log2(slot count): a hash's top bits index the table
};

// What the nodes of one device model share: the lookups by id, the icons, and the hooks into
// the controller. Owned by the CDeviceManager; GUI thread only.
struct DeviceModelContext {
    // Devices and channels by id: an id met under several departments has one entry per node; a
    // lookup returns the node registered last. Devices enumerate in id order; channels, a fleet's
    // largest set, are only looked up.
    QMultiMap<QString, CDevice*> devices;
    ChannelsById channels;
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
    // Set where every state the SDK learns comes with a status notice (the controller): a
    // device a rebuild already held keeps its stored state through the build, and one found
    // online where it was stored offline is handed here after it, to go the way of a notice;
    // one found offline keeps its state (the SDK reads offline also for a state it does not
    // know yet, and the notice of a state it learns follows). Unset: a rebuild writes every
    // state as it finds it.
    std::function<void(const QString& deviceId, int state)> deviceStateFound;
    // A camera channel or alarm input is being destroyed (a rebuild swept it, or the model
    // ends): nothing may keep pointers into it afterwards.
    std::function<void(CChannel* channel)> channelDestroyed;
    // A device is being destroyed (a rebuild swept it, or the model ends); it is still
    // registered by its id, its channels are not yet gone.
    std::function<void(CDevice* device)> deviceDestroyed;
    // Default fluency of the local settings, given to every channel's video parameters.
    int defaultFluency = 1;
    // The model that shows each view (index = view), null where none does; a model enters
    // itself here when it is given the model's root.
    CDeviceTreeModel* models[5] = {};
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

// A node's children by id, in id order: a sorted list of (id, node) pairs, which costs a fleet's
// many small devices far less than a map's entry per child. Iterating gives the nodes.
class NodesById {
public:
    struct Entry {
        QString id;
        CNode* node;
    };
    class const_iterator {
    public:
        explicit const_iterator(QVector<Entry>::const_iterator at) : m_at(at) {}
        CNode* operator*() const { return m_at->node; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        QVector<Entry>::const_iterator m_at;
    };

    // The child of that id, else null.
    CNode* value(const QString& id) const;
    // The same, also giving where a child of that id would go (valid until the list changes).
    CNode* find(QStringView id, int* place) const;
    bool contains(const QString& id) const { return value(id) != nullptr; }
    // Adds the node under the id, in place of one of the same id.
    void insert(const QString& id, CNode* node);
    // Adds the node under the id unless a child has that id (false then).
    bool insertNew(const QString& id, CNode* node);
    // The same at the place find gave for the id, with no change to the list since.
    void insertAt(int place, const QString& id, CNode* node);
    // Takes the child of that id out, else null.
    CNode* take(const QString& id);
    QStringList keys() const;
    void clear() { m_entries.clear(); }
    void reserve(int count) { m_entries.reserve(count); }
    void squeeze() { m_entries.squeeze(); }
    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const_iterator begin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator end() const { return const_iterator(m_entries.cend()); }

private:
    // The first place whose id is not below the id.
    int lowerBound(QStringView id) const;

    QVector<Entry> m_entries;
};
Q_DECLARE_TYPEINFO(NodesById::Entry, Q_MOVABLE_TYPE);

// A node of the device model: a department, a device or a channel, with its place and look in
// the five views (index = view: 0 live tree, 1 checkable tree, 2 alarm tree, 3 and 4 the decoder
// page's two trees). A parent keeps its rows of each view; the views' models (CDeviceTreeModel)
// read the nodes. Destroying a node takes it and its rows out of every view.
class CNode {
public:
    static constexpr int kViews = 5;
    // Text colours of a row (DeviceColors.h).
    enum Color : quint8 { NoColor = 0, TextColor = 1, OfflineColor = 2 };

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

    // The display name, the text of the node's row in every view.
    void setName(const QString& text);
    // False when a child with that id is present; else adds and registers it.
    bool addChild(CNode* node);
    // The same for a channel whose id children.find placed, with no change to the children
    // since; idHash is ChannelsById::hashOf of its id.
    void addChildAt(int place, CChannel* channel, quint32 idHash);
    // Destroys the child of that id, when present.
    void removeChild(const QString& childId);

    // The rows below the node in the view, in order; null when it has none.
    const QVector<CNode*>* rowsIn(int view) const {
        return m_rows && !m_rows[view].isEmpty() ? &m_rows[view] : nullptr;
    }
    int rowCount(int view) const { return m_rows ? m_rows[view].size() : 0; }
    // Whether the node is a row of its parent in the view.
    bool inView(int view) const { return row[view] >= 0; }
    // The row's icon in the view: an icon of DeviceModelContext::icon, or none (type -1).
    void setIcon(int view, int iconType, int column);
    QIcon icon(int view) const;
    void setColor(int view, Color color);
    // View 1's tick box: none, or unticked/ticked; a ticked row stays ticked.
    void setCheckable(bool on);
    void setCheckState(Qt::CheckState state);
    void setTickEnabled(bool on);
    // The node-type code its row carries in the view (itemrole::NodeType).
    int typeCode(int view) const;
    // The node's row changed in the view: the model that shows it tells its views.
    void changed(int view);
    DeviceModelContext* modelContext() const { return m_context; }

    int type;
    int childCount = 0;
    int state = 0;
    int manufacturer = -1;
    // The node's row under its parent in each view, -1 where it is not shown there.
    int row[kViews] = {-1, -1, -1, -1, -1};
    // Per view: the icon (0 none, else 1 + type * 4 + column) and the text colour.
    quint8 iconCode[kViews] = {};
    quint8 color[kViews] = {};
    // View 1: whether the row has a tick box, its state and whether the row is enabled.
    bool checkable = false;
    quint8 checkState = Qt::Unchecked;
    bool tickEnabled = true;
    bool refreshed = false;
    // Whether the node is in its context's devices or channels by id (beside the flags above,
    // where it takes no room of its own).
    bool registered = false;
    // A channel's id hashed as ChannelsById keys it, taken when it entered the table (in the
    // room the flags above leave before the next field).
    quint32 idHash = 0;
    QString id;
    QString name;
    CNode* parent;
    QMap<int, bool> rights;
    NodesById children;  // owned

protected:
    friend class CDeviceTreeModel;
    friend struct DeviceRows;
    void registerNode();
    // Takes a device or channel out of its context's lookups; its own destructor calls this
    // while the node is still of its type.
    void unregisterNode();
    // Takes the node out of its parent's rows in every view, and its own rows out of the views
    // (they stay with their nodes, which are no longer shown).
    void leaveViews();
    QVector<CNode*>& rowsOf(int view);

    DeviceModelContext* m_context;
    // The rows below the node, one list per view; allocated with the first row.
    std::unique_ptr<QVector<CNode*>[]> m_rows;
};

// What a channel holds while it plays or is played back, made with its first use: most of a
// fleet's channels never play, and their nodes stay small without it.
struct ChannelPlay {
    QMap<int, HWND> playHandles;  // play handle -> window
    ChannelVideoParams videoParams;
    int playbackHandle = 0;
    HWND playbackWindow = nullptr;  // null for a download
    void* playbackState = nullptr;
};

// A device's camera channels or alarm inputs by their numbers (CChannel::number), in number order:
// a small sorted list, as a device holds a few. Iterating gives the channels.
class ChannelsByNumber {
public:
    using const_iterator = QVector<CChannel*>::const_iterator;

    // The channel of that number, else null.
    CChannel* value(int number) const;
    // Adds the channel under its number, in place of one of the same number.
    void insert(CChannel* channel);
    void remove(int number);
    void clear() { m_channels.clear(); }
    void reserve(int count) { m_channels.reserve(count); }
    void squeeze() { m_channels.squeeze(); }
    int size() const { return m_channels.size(); }
    bool isEmpty() const { return m_channels.isEmpty(); }
    const_iterator begin() const { return m_channels.cbegin(); }
    const_iterator end() const { return m_channels.cend(); }

private:
    // The first place whose channel's number is not below the number.
    int lowerBound(int number) const;

    QVector<CChannel*> m_channels;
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
    // A video decoder of the TV wall: a device the organisation types "decoder"; one without a
    // type, by its outputs (channels of type 1) and a maker of 0 or 30.
    bool isDecoder() const;
    CChannel* findChannel(int number, int nodeType) const;
    // The child camera channel or alarm input of that id.
    CChannel* channelById(const QString& channelId) const;
    // Whether a state change reaches the windows of the device's channels (the channel hooks
    // of the context): once per device id, where it is listed under several departments.
    enum class ChannelHooks { Call, Skip };
    void setStatus(int newState, ChannelHooks hooks = ChannelHooks::Call);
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
    ChannelsByNumber videoChannels;  // children
    ChannelsByNumber alarmInputs;    // children
    int playCount = 0;
    int type5Count = 0;
    // Digest and size of the organisation record the device was last refreshed from (its
    // element's bytes and department path, or for a tree the fields a refresh reads; see
    // OrgRecords): an update that brings an equal record leaves the device as it is.
    quint64 sourceDigest = 0;
    quint64 sourceSize = 0;
};

class CChannel : public CNode {
public:
    CChannel(int nodeType, const QString& deviceId, DeviceModelContext* context, CNode* parent);
    ~CChannel() override;

    // A channel of that id whose id text lies in the node's own allocation, in front of the
    // node: one allocation a channel instead of two. The id is an ordinary shared text; a copy
    // that outlives the node keeps the allocation (not the node: its bytes are poisoned for
    // AddressSanitizer) until the copy goes.
    static CChannel* withId(int nodeType, const QString& deviceId, DeviceModelContext* context,
                            CNode* parent, QStringView id);
    // Every channel's allocation starts with room for withId's text (none for a plain new).
    static void* operator new(std::size_t size);
    static void operator delete(void* node, std::size_t size);

    CDevice* device() const;
    void addPlayHandle(int handle, HWND window);
    void removePlayHandle(int handle);
    void setWaiting();
    void setState(int newState);
    void resetVideoParams();

    // Play handle -> window, of the live sessions on the channel.
    const QMap<int, HWND>& playHandles() const;
    // The channel's video parameters, made with their first use at the values a reset gives;
    // a window may keep their address while the channel lives.
    ChannelVideoParams& videoParams();
    // The same to read, without making them: the values a reset gives until they are made.
    const ChannelVideoParams& videoParams() const;
    // The playback or download running on the channel, set by the play-window registry.
    int playbackHandle() const { return m_play ? m_play->playbackHandle : 0; }
    HWND playbackWindow() const { return m_play ? m_play->playbackWindow : nullptr; }
    void* playbackState() const { return m_play ? m_play->playbackState : nullptr; }
    // Sets all three (the window null for a download); clearing makes nothing.
    void setPlayback(int handle, HWND window, void* state);
    void setPlaybackState(void* state);

    int number = 0;
    int kind = 0;
    QString deviceId;

private:
    ChannelPlay& play();

    std::unique_ptr<ChannelPlay> m_play;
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
