#pragma once
// CDeviceManager: the device model rebuilt from the organisation (its program-wide lookups are
// in DeviceLookups.h).

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <cstddef>
#include <memory>
#include <vector>

#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodeFields.h"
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
// The program-wide look-ups of DeviceLookups.h read the model constructed last. GUI thread only.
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
    void refreshDepartment(CDepartment* department, const OrgRecords::Department& source, int level,
                           OrgRecords& records);
    void refreshSubDepartments(CDepartment* department, const OrgRecords::Department& source,
                               int level, OrgRecords& records);
    // The department's devices, in the organisation's order: an entry refreshed last from the
    // same bytes in the same state stays untouched; the rest are refreshed or made.
    void refreshDevices(CDepartment* department, const OrgRecords::Department& source,
                        OrgRecords& records);
    // Asks memory for the node of a device entry a few ahead of the one being refreshed.
    void prefetchHeld(const OrgRecords::Device& entry) const;
    CDepartment* newDepartment(int departmentId, const QString& name, int level, CNode* parent);
    // `held`: the device was in the model before this build (what becomes of its state:
    // DeviceModelContext::deviceStateFound).
    void refreshDevice(CDevice* device, const OrgDeviceRecord& source, quint64 digest, quint64 size,
                       bool held);
    // The rebuild's state-keeping rule: the state a refreshed device keeps or takes, and the
    // changes a held device's build found (handed on by sendFoundStates).
    void keepDeviceState(CDevice* device, bool held);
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
    DeviceModelContext m_context;
    // The held devices the build found online where they were stored offline, in the order
    // met.
    QVector<QPair<QString, int>> m_foundStates;
    CRightsMaps m_rights;
    // The devices by the digest and size they were last refreshed with (kept up to date as
    // devices are refreshed and removed): a text's device element of one of these was read
    // whole before and is not read again, and the device of that digest under the same
    // department is the one it names.
    OrgDigestTable<CDevice*> m_devicesByDigest;
    // The devices the department being refreshed keeps (reused).
    std::vector<CNode*> m_keptDevices;
    CTitleNames m_titles;
    QVector<DeviceRows::ShownRights> m_shownRights;
    static CDeviceManager* m_current;
};
