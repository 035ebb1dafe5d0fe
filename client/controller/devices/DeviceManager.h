#pragma once
// CDeviceManager: the device model rebuilt from the organisation, and its program-wide lookups.

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <cstddef>
#include <memory>
#include <vector>

#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "common/xml/OrganizationRecords.h"

// The client's device model: departments, devices (vehicle recorders), camera channels and
// alarm inputs, rebuilt from the organisation each time the SDK reports a changed device list.
// Each node has its rows in five views (0 live tree, 1 checkable tree, 2 alarm tree, 3 and 4
// the decoder page's two trees), which CDeviceTreeModels show; rights and node kinds decide
// where a node shows. A rebuild keeps the nodes the new organisation still names, with their
// play handles, video parameters and states, and their rows where they were: an unchanged row is
// not taken out of its tree (so the views keep it expanded, selected and filtered), a changed
// one is updated in place.
// The program-wide lookups below read the model constructed last. GUI thread only.
class CDeviceManager : public QObject, public CDepartment {
    Q_OBJECT

public:
    CDeviceManager();
    ~CDeviceManager() override;

    // Rebuilds the tree from a parsed organisation (mark and sweep below the top level). The
    // top rows of views 0 to 2 are the top departments in id order; those of the decoder page's
    // trees the top departments with rows there, in the organisation's order.
    void build(const CYQOrganization* organization);
    // The same from the organisation's text, read straight into the nodes: a device whose
    // element has the bytes (under the same departments) and the state it was last refreshed
    // with is neither decoded nor touched. False, with nothing changed, for a text that only the
    // tree reads (CYQOrganization::Parse, then the build above, decides what it means).
    bool build(const char* organizationText);
    // The same from a text whose length the caller knows (`organizationText[size]` is its
    // terminating zero, the first in it): the text is not walked once more to measure it.
    bool build(const char* organizationText, std::size_t size);
    // The same from a text's index (read with nothing known: every device element read whole).
    void build(OrgRecords& records);
    // Makes the three tree models (views 0 to 2) show this model; models that show it already
    // have followed every build row by row.
    void placeTopDepartments(CDeviceTreeModel (&trees)[3]);

    DeviceModelContext& context() { return m_context; }
    QIcon icon(int nodeType, int column) const { return m_context.icon(nodeType, column); }

    // The decoder page's two trees (views 3 and 4), one pair per process; they show the model
    // built last.
    static CDeviceTreeModel* globalModelA();
    static CDeviceTreeModel* globalModelB();

    // The model the program-wide lookups read, or null.
    static CDeviceManager* current();

public slots:
    // A device's online state from the SDK's notice; state 0 also sends the offline mail.
    void updateDeviceStatus(QString deviceId, int state);

private:
    void loadIcons();
    void refreshDepartment(CDepartment* department, const OrgRecords::Department& source, int level,
                           OrgRecords& records);
    CDepartment* newDepartment(int departmentId, const QString& name, int level, CNode* parent);
    // `held`: the device was in the model before this build (what becomes of its state:
    // DeviceModelContext::deviceStateFound).
    void refreshDevice(CDevice* device, const OrgDeviceRecord& source, quint64 digest, quint64 size,
                       bool held);
    // Hands the state changes the build found on (DeviceModelContext::deviceStateFound).
    void sendFoundStates();
    // The device's camera channels in the organisation's order; `previous` holds those the
    // device had before, by number.
    QList<CChannel*> refreshChannels(CDevice* device, const OrgDeviceRecord& source,
                                     const ChannelsByNumber& previous);
    // The device's alarm inputs in the organisation's order.
    QList<CChannel*> refreshAlarmInputs(CDevice* device, const OrgDeviceRecord& source);
    // Takes out a device's channels or a department's sub-departments that the build did not
    // refresh.
    void sweep(CNode* node);
    // Takes out the department's devices that the build did not keep (not in m_keptDevices).
    void sweepDevices(CDepartment* department);
    // Takes the device's entry out of m_devicesByDigest, or those of every device below the
    // department (before they go).
    void forgetDigest(CDevice* device);
    void forgetDigests(CDepartment* department);
    void placeDeviceRows(CDevice* device, const QList<CChannel*>& channels);
    void placeAlarmTreeRows(CDevice* device, const QList<CChannel*>& channels,
                            const QList<CChannel*>& inputs);

    // The rights maps of the builds, shared by every device and channel of equal rights (the
    // maps are implicitly shared): most of a fleet has one rights text.
    struct SharedRights {
        QMap<int, bool> device;
        QVector<QMap<int, bool>> channels;  // by channel number; empty until asked
    };
    // The name as the text of the build's set (one copy of each name).
    QString interned(const QString& name);
    // A channel's or alarm input's title field decoded as the text of the build's set; the
    // bytes of a recent title find their text without decoding or hashing it again.
    QString titleName(const char* title, int size);
    SharedRights& sharedRights(const CYQRights& rights);
    QMap<int, bool> channelRightsOf(SharedRights& shared, const CYQRights& rights, int number);

    DeviceModelContext m_context;
    // The held devices the build found online where they were stored offline, in the order
    // met.
    QVector<QPair<QString, int>> m_foundStates;
    QHash<QByteArray, SharedRights> m_rights;
    // The rights record asked for last and its entry in m_rights (devices in a row mostly have
    // equal rights); null after m_rights is cleared.
    CYQRights m_lastRightsKey;
    SharedRights* m_lastRights = nullptr;
    // The devices by the digest and size they were last refreshed with (kept up to date as
    // devices are refreshed and removed): a text's device element of one of these was read
    // whole before and is not read again, and the device of that digest under the same
    // department is the one it names.
    OrgDigestTable<CDevice*> m_devicesByDigest;
    // The devices the department being refreshed keeps (reused).
    std::vector<CNode*> m_keptDevices;
    // The channels' and alarm inputs' names of one build, each text once: a fleet's channels
    // share a few names, and the nodes share their texts.
    QSet<QString> m_names;
    // Recent titles' bytes and their texts in m_names, by a hash of the bytes (a fleet's
    // channels repeat a few titles).
    struct RecentTitle {
        QByteArray bytes;
        QString text;
    };
    // A title may sit in either of two places (by two parts of its hash), so that the few
    // titles of a fleet seldom push each other out.
    static constexpr int kRecentTitles = 128;
    RecentTitle m_recentTitles[kRecentTitles];
    // The rights a device's channel at each place of its list showed last in views 0, 1 and 4
    // (bit 0 live, bit 1 playback), beside the rights map they were read from: channels of one
    // number share their map from device to device, so a map met again is not looked into.
    struct ShownRights {
        QMap<int, bool> rights;
        quint8 shown = 0;
    };
    QVector<ShownRights> m_shownRights;
    static CDeviceManager* m_current;
};

// Program-wide lookups on the current device model; ids are texts.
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
QString getChannelName(const QString& channelId);
QString getChannelNameByNo(const QString& deviceId, int number);
// "device:channel" for a channel id: the whole id is looked up first, then its first 16
// characters; else the (cut) id with found false. found may be null.
QString getDeviceChannelName(const QString& channelId, bool* found = nullptr);
QString getDeviceNameOfChannel(const QString& channelId);
