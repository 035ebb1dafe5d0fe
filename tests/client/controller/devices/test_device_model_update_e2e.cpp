// The device model's updates through the real SDK against the simulated platform: status pushes
// and an organisation change touch only the rows that changed, and what the tree's filter,
// selection and expanded rows hold (persistent indexes) survives them.
#include <gtest/gtest.h>

#include <QIcon>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>

#include <string>

#include "client/controller/Client.h"
#include "client/controller/ClientPrivate.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/foundation/ItemRoles.h"
#include "client/widgets/DeviceFilterModels.h"
#include "sdk/include/Sendral.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/WaitUntil.h"

namespace {

using cliente2e::ClientE2eTest;
using cliente2e::kRights;
using sendral::test::QtWaitUntil;
using sendral::test::WaitUntil;

// The organisation after the change: car-1 renamed and without its rear camera, a new car in
// North, ipc-1 and South's van as they were.
std::string changedOrganisation() {
    return orgtext::organization(
        orgtext::department(
            1, "North",
            orgtext::device("car-1", "car renamed", 2, kRights, {{1, "front"}}, 1) +
                orgtext::device("ipc-1", "ipc", 1, "9001:1$9002:1", {{1, "lens"}}) +
                orgtext::device("car-9", "car new", 2, kRights, {{1, "left"}, {2, "right"}})) +
        orgtext::department(2, "South",
                            orgtext::device("van-1", "van", 2, kRights, {{1, "x", 1}, {2, "y"}})));
}

// The texts of the rows under the index, in order.
QStringList rowTexts(const QAbstractItemModel& model, const QModelIndex& parent) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        texts << model.index(row, 0, parent).data().toString();
    }
    return texts;
}

// Structural changes of a model, as "inserted <parent text> <first>-<last>" and "removed ...".
class StructureLog {
public:
    explicit StructureLog(QAbstractItemModel* model) {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex& parent, int first, int last) {
                             add("inserted", parent, first, last);
                         });
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &m_context,
                         [this](const QModelIndex& parent, int first, int last) {
                             add("removed", parent, first, last);
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, &m_context,
                         [this] { m_entries << QStringLiteral("reset"); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &m_context,
                         [this] { m_entries << QStringLiteral("layout"); });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex& first, const QModelIndex& last) {
                             m_changed << first.data(itemrole::NodeId).toString();
                             m_changedRanges += first == last ? 0 : 1;
                         });
    }
    QStringList entries() const { return m_entries; }
    // The ids of the rows whose data changed, once per change.
    QStringList changed() const { return m_changed; }
    int changedRanges() const { return m_changedRanges; }

private:
    void add(const char* what, const QModelIndex& parent, int first, int last) {
        m_entries << QStringLiteral("%1 %2 %3-%4")
                         .arg(QLatin1String(what), parent.data().toString())
                         .arg(first)
                         .arg(last);
    }
    QObject m_context;
    QStringList m_entries;
    QStringList m_changed;
    int m_changedRanges = 0;
};

class DeviceModelUpdateTest : public ClientE2eTest {
protected:
    // The live tree as the live page shows it: filtered by device text, one row selected.
    void showTree(CClient* client) {
        m_model = client->getDeviceModel();
        m_filter.setSourceModel(m_model);
        m_filter.setFilterRegularExpression(
            QRegularExpression(QStringLiteral("car"), QRegularExpression::CaseInsensitiveOption));
        m_selection.setModel(&m_filter);
    }
    QModelIndex sourceOf(const QString& id) const {
        const QModelIndexList found = m_model->match(m_model->index(0, 0), itemrole::NodeId, id, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    QModelIndex shownOf(const QString& id) const { return m_filter.mapFromSource(sourceOf(id)); }

    CDeviceTreeModel* m_model = nullptr;
    CMyFilterProxyModel m_filter;
    QItemSelectionModel m_selection;
};

TEST_F(DeviceModelUpdateTest, OrganisationChangeTouchesOnlyTheChangedRows) {
    CClient* client = loggedIn();
    showTree(client);
    const QModelIndex north = m_filter.index(0, 0);
    ASSERT_EQ(north.data().toString(), QStringLiteral("North"));
    EXPECT_EQ(rowTexts(m_filter, north), QStringList({QStringLiteral("car")}));
    // What a view keeps of the operator's work: expanded rows and the selection, held as
    // persistent indexes.
    const QPersistentModelIndex expandedNorth(north);
    const QPersistentModelIndex expandedCar(shownOf(QStringLiteral("car-1")));
    const QPersistentModelIndex expandedSouth(m_filter.index(1, 0));
    m_selection.setCurrentIndex(shownOf(QStringLiteral("car-1-1")),
                                QItemSelectionModel::ClearAndSelect);
    const QPersistentModelIndex front(sourceOf(QStringLiteral("car-1-1")));
    StructureLog log(m_model);

    m_platform->Cms().SetOrganisation(1, changedOrganisation());
    QSignalSpy updated(client, &CClient::expand);
    ASSERT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return updated.count() >= 1; }));

    // Only the removed camera and the new car moved: nothing else was taken out or reset.
    EXPECT_EQ(log.entries(), QStringList({QStringLiteral("removed car renamed 1-1"),
                                          QStringLiteral("inserted North 2-2")}));
    EXPECT_EQ(rowTexts(*m_model, sourceOf(QStringLiteral("car-1"))),
              QStringList({QStringLiteral("front")}));
    EXPECT_EQ(rowTexts(*m_model, sourceOf(QStringLiteral("car-9"))),
              QStringList({QStringLiteral("left"), QStringLiteral("right")}));
    EXPECT_EQ(findChannel(QStringLiteral("car-1-2")), nullptr);
    EXPECT_EQ(CDeviceTreeModel::nodeOf(front), findChannel(QStringLiteral("car-1-1")));
    EXPECT_EQ(front, sourceOf(QStringLiteral("car-1-1")));
    // The filter still shows the cars only, the renamed one under its new name.
    EXPECT_EQ(rowTexts(m_filter, north),
              QStringList({QStringLiteral("car renamed"), QStringLiteral("car new")}));
    // Expanded rows and the selection still name the same rows.
    EXPECT_TRUE(expandedNorth.isValid());
    EXPECT_EQ(expandedCar, shownOf(QStringLiteral("car-1")));
    EXPECT_EQ(expandedSouth.data().toString(), QStringLiteral("South"));
    EXPECT_EQ(m_selection.currentIndex(), shownOf(QStringLiteral("car-1-1")));
    EXPECT_TRUE(m_selection.isSelected(shownOf(QStringLiteral("car-1-1"))));
}

// An organisation that does not fit the first print is printed again once its length is known,
// and arrives whole.
TEST_F(DeviceModelUpdateTest, OrganisationLargerThanTheFirstPrintArrivesWhole) {
    CClient* client = loggedIn();
    showTree(client);
    client->setFirstOrganizationPrintBytes(16);
    m_platform->Cms().SetOrganisation(1, changedOrganisation());
    QSignalSpy updated(client, &CClient::expand);
    ASSERT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return updated.count() >= 1; }));
    EXPECT_EQ(rowTexts(*m_model, sourceOf(QStringLiteral("car-9"))),
              QStringList({QStringLiteral("left"), QStringLiteral("right")}));
    EXPECT_EQ(rowTexts(*m_model, sourceOf(QStringLiteral("car-1"))),
              QStringList({QStringLiteral("front")}));
}

// A login prints the organisation ahead for the first rebuild; once the SDK has announced a
// reload since, that print is not used (the notice may still wait in the GUI thread's queue):
// the rebuild prints again and shows the reloaded organisation.
TEST_F(DeviceModelUpdateTest, FirstRebuildAfterAReloadNoticeShowsTheReloadedOrganisation) {
    CClient* client = CClient::instance();
    client->init();
    ASSERT_EQ(client->login(QStringLiteral("127.0.0.1"), QString::number(m_platform->Cms().Port()),
                            QStringLiteral("admin"), QStringLiteral("admin")),
              0);
    m_platform->Cms().SetOrganisation(1, changedOrganisation());
    ASSERT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
    // The SDK's threads reload it; the GUI thread runs no event meanwhile.
    ASSERT_TRUE(WaitUntil([] {
        std::string text(size_t{1} << 16, '\0');
        return P_Client_GetDevices(text.data(), static_cast<int>(text.size())) > 0 &&
               text.find("car-9") != std::string::npos;
    }));
    // The reload's notice as the SDK sends it (the SDK's own may still be on its way).
    CClientPrivate::statusCallBack(P_CLIENT_STATUS_DEVICES_CHANGED, 0, nullptr, 0, 0, nullptr,
                                   client->findChild<CClientPrivate*>());
    client->updateDeviceInfo();
    showTree(client);
    EXPECT_EQ(rowTexts(*m_model, sourceOf(QStringLiteral("car-9"))),
              QStringList({QStringLiteral("left"), QStringLiteral("right")}));
    EXPECT_EQ(rowTexts(*m_model, sourceOf(QStringLiteral("car-1"))),
              QStringList({QStringLiteral("front")}));
}

TEST_F(DeviceModelUpdateTest, StatusPushesChangeOnlyTheirDevicesRows) {
    CClient* client = loggedIn();
    showTree(client);
    const QPersistentModelIndex car(shownOf(QStringLiteral("car-1")));
    m_selection.setCurrentIndex(shownOf(QStringLiteral("car-1-2")),
                                QItemSelectionModel::ClearAndSelect);
    StructureLog log(m_model);

    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("van-1", 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return getDeviceStatus(QStringLiteral("van-1")) == 0; }));
    ASSERT_EQ(m_platform->Dms().PushDeviceStatus("van-1", 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return getDeviceStatus(QStringLiteral("van-1")) == 1; }));

    EXPECT_TRUE(log.entries().isEmpty()) << log.entries().join(QLatin1String(",")).toStdString();
    // The van and its cameras changed, each more than once (offline, online); nothing else.
    const QStringList changed = log.changed();
    EXPECT_EQ(QSet<QString>(changed.begin(), changed.end()),
              QSet<QString>(
                  {QStringLiteral("van-1"), QStringLiteral("van-1-1"), QStringLiteral("van-1-2")}));
    EXPECT_EQ(log.changedRanges(), 0);
    EXPECT_EQ(car, shownOf(QStringLiteral("car-1")));
    EXPECT_EQ(m_selection.currentIndex(), shownOf(QStringLiteral("car-1-2")));
    EXPECT_EQ(
        qvariant_cast<QIcon>(sourceOf(QStringLiteral("van-1")).data(Qt::DecorationRole)).cacheKey(),
        client->deviceManager()->icon(nodetype::Device, 1).cacheKey());
}

}  // namespace
