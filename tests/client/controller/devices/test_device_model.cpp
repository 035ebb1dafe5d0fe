// The device model: organisations -> rows of the five views, states and icons, lookups, and
// what a rebuild keeps.
#include <QAbstractItemModelTester>
#include <QIcon>
#include <QSignalSpy>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/foundation/ItemRoles.h"
#include "common/xml/OrganizationTree.h"
#include "tests/client/controller/ControllerFixture.h"
#include "tests/client/controller/OrgTextTestSupport.h"

namespace {

using orgtext::department;
using orgtext::device;
using orgtext::organization;

// The node's row and the rows under it in the view, depth-first: "name [node type]" indented
// two blanks a level.
void outlineNode(const CNode* node, int view, int depth, QStringList& lines) {
    lines << QString(depth * 2, QLatin1Char(' ')) + node->name +
                 QStringLiteral(" [%1]").arg(node->typeCode(view));
    for (int row = 0; row < node->rowCount(view); ++row) {
        outlineNode(node->rowsIn(view)->at(row), view, depth + 1, lines);
    }
}

// The rows of a device tree model: "name [node type]" indented two blanks a level.
void outlineRows(const QAbstractItemModel& model, const QModelIndex& parent, int depth,
                 QStringList& lines) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex at = model.index(row, 0, parent);
        lines << QString(depth * 2, QLatin1Char(' ')) + at.data().toString() +
                     QStringLiteral(" [%1]").arg(at.data(itemrole::NodeType).toInt());
        outlineRows(model, at, depth + 1, lines);
    }
}

qint64 iconKey(const QModelIndex& row) {
    return qvariant_cast<QIcon>(row.data(Qt::DecorationRole)).cacheKey();
}

class DeviceModelTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // Every signal of the trees, the decoder page's two among them, checked against their rows
        // as they change.
        for (CDeviceTreeModel* tree :
             {&m_trees[0], &m_trees[1], &m_trees[2], CDeviceManager::globalModelA(),
              CDeviceManager::globalModelB()}) {
            m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
                tree, QAbstractItemModelTester::FailureReportingMode::Fatal));
        }
        newManager();
    }
    // A new model that asks m_online for states and records offline devices.
    void newManager() {
        m_manager = std::make_unique<CDeviceManager>();
        m_manager->placeTopDepartments(m_trees);
        m_manager->context().deviceStatus = [this](const QString& id) {
            return m_online.value(id, 1);
        };
        m_manager->context().deviceWentOffline = [this](CDevice* d) { m_offline << d->id; };
    }
    void TearDown() override {
        m_manager.reset();
        m_testers.clear();
        ControllerFixture::TearDown();
    }
    // The text read straight into the model, as the client reads it.
    void build(const std::string& text) {
        ASSERT_TRUE(m_manager->build(text.c_str(), text.size())) << text;
    }
    // The text read into a tree first, and the model built from the tree.
    void buildFromTree(const std::string& text) {
        CYQOrganization org;
        ASSERT_EQ(org.Parse(text.c_str()), 0) << text;
        m_manager->build(&org);
    }
    // Every view's rows and every device's and channel's fields.
    QStringList describe() const {
        QStringList lines;
        for (int v = 0; v < CNode::kViews; ++v) {
            lines << view(v);
        }
        return lines + describeNodes();
    }
    // Every device's and channel's fields.
    QStringList describeNodes() const {
        QStringList lines;
        for (CDevice* d : m_manager->context().devices) {
            lines << QStringLiteral("%1 %2 %3:%4 %5/%6 %7 %8 %9 ch%10 in%11 out%12 single%13 t%14")
                         .arg(d->id, d->name, QLatin1String(d->ip))
                         .arg(d->port)
                         .arg(QLatin1String(d->user), QLatin1String(d->password),
                              QLatin1String(d->typeText), QLatin1String(d->title))
                         .arg(d->manufacturer)
                         .arg(d->channelCount)
                         .arg(d->alarmInCount)
                         .arg(d->alarmOutCount)
                         .arg(d->singleNode)
                         .arg(d->type);
            lines << QStringLiteral("  rights %1").arg(rightsText(d->rights));
            for (CNode* child : d->children) {
                const CChannel* c = child->toChannel();
                lines << QStringLiteral("  %1 %2 #%3 kind%4 type%5 %6")
                             .arg(c->id, c->name)
                             .arg(c->number)
                             .arg(c->kind)
                             .arg(c->type)
                             .arg(rightsText(c->rights));
            }
        }
        return lines;
    }
    static QString rightsText(const QMap<int, bool>& rights) {
        QString text;
        for (auto it = rights.begin(); it != rights.end(); ++it) {
            text += QStringLiteral("%1:%2 ").arg(it.key()).arg(it.value());
        }
        return text;
    }
    QStringList view(int index) const {
        QStringList lines;
        for (CDepartment* d : m_manager->subDepartments) {
            outlineNode(d, index, 0, lines);
        }
        return lines;
    }
    // The node's row in the view: trees 0 to 2 of the fixture, 3 and 4 the decoder page's.
    QModelIndex rowOf(const CNode* node, int view) {
        CDeviceTreeModel* model = view < 3    ? &m_trees[view]
                                  : view == 3 ? CDeviceManager::globalModelA()
                                              : CDeviceManager::globalModelB();
        return model->indexOf(node);
    }

    CDeviceTreeModel m_trees[3] = {CDeviceTreeModel(0), CDeviceTreeModel(1), CDeviceTreeModel(2)};
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
    std::unique_ptr<CDeviceManager> m_manager;
    QMap<QString, int> m_online;
    QStringList m_offline;
};

const std::string kAll2 = "9001:1,2$9002:1,2$9007:1,2";

// The channels-by-id table against each id's nodes kept in registration order, through growth
// (doubling, and reserving room for many more at once) and many removals: ids met under several
// nodes (a small pool of ids) answer with the last registered of those still there, and taking
// nodes out never hides another id behind a broken probe run.
TEST(ChannelsByIdTest, AnswersTheLastRegisteredThroughGrowthAndRemovals) {
    std::mt19937 random(62);
    for (const int pool : {1, 7, 300, 5000}) {
        SCOPED_TRACE(pool);
        ChannelsById table;
        std::vector<std::unique_ptr<CChannel>> live;
        std::map<QString, std::vector<CChannel*>> byId;  // each id's nodes in registration order
        const auto expected = [&byId](const QString& id) -> CChannel* {
            const auto at = byId.find(id);
            return at == byId.end() || at->second.empty() ? nullptr : at->second.back();
        };
        const auto idOf = [](int n) { return QStringLiteral("dev%1-%2").arg(n / 16).arg(n % 16); };
        for (int step = 0; step < 6000; ++step) {
            // Mostly growing in the first half, mostly shrinking in the second.
            const bool add = live.empty() || int(random() % 10) < (step < 3000 ? 7 : 3);
            if (step % 700 == 350) {
                table.reserve(static_cast<int>(live.size() + random() % 4000));
            }
            if (add) {
                auto channel =
                    std::make_unique<CChannel>(nodetype::Channel, QString(), nullptr, nullptr);
                channel->id = idOf(int(random() % pool));
                table.insert(channel.get());
                byId[channel->id].push_back(channel.get());
                live.push_back(std::move(channel));
            } else {
                const size_t at = random() % live.size();
                table.remove(live[at].get());
                std::vector<CChannel*>& same = byId[live[at]->id];
                same.erase(std::find(same.begin(), same.end(), live[at].get()));
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
            }
            ASSERT_EQ(table.size(), static_cast<int>(live.size()));
            const QString probe = idOf(int(random() % pool));
            ASSERT_EQ(table.value(probe), expected(probe)) << qPrintable(probe) << " at " << step;
            if (step % 500 == 0) {
                for (const auto& entry : byId) {
                    ASSERT_EQ(table.value(entry.first), expected(entry.first))
                        << qPrintable(entry.first) << " at " << step;
                }
            }
        }
        EXPECT_EQ(table.value(QStringLiteral("absent")), nullptr);
    }
}

// A channel whose id lies in the node's own allocation: the id reads as given; a copy outlives
// the node, reads the same and can be changed; a node whose id was replaced stays whole until it
// goes. (Under AddressSanitizer, a touch of a freed byte fails the test.)
TEST(ChannelIdTest, AnIdHeldBesideItsNodeOutlivesTheNodeInItsCopies) {
    const QString ids[] = {QStringLiteral("bus12-3"), QStringLiteral(""),
                           QString::fromUtf16(u"\u6444\u50cf-1"), QString(45, QLatin1Char('x'))};
    for (const QString& given : ids) {
        SCOPED_TRACE(qPrintable(given));
        CChannel* kept =
            CChannel::withId(nodetype::Channel, QStringLiteral("bus12"), nullptr, nullptr, given);
        EXPECT_EQ(kept->id, given);
        EXPECT_FALSE(kept->id.isNull());
        EXPECT_EQ(kept->deviceId, QStringLiteral("bus12"));
        QString copy = kept->id;
        delete kept;
        EXPECT_EQ(copy, given);
        copy.append(QStringLiteral("-more"));
        EXPECT_EQ(copy, given + QStringLiteral("-more"));

        CChannel* renamed =
            CChannel::withId(nodetype::AlarmInput, QString(), nullptr, nullptr, given);
        const QString before = renamed->id;
        renamed->id = QStringLiteral("other");
        renamed->number = 5;
        EXPECT_EQ(renamed->number, 5);
        EXPECT_EQ(before, given);
        delete renamed;
        EXPECT_EQ(before, given);
    }
}

// One row per organisation shape: what views 0 to 4 show.
TEST_F(DeviceModelTest, OrganisationsGiveTheRowsOfEveryView) {
    struct Row {
        const char* name;
        std::string org;
        QStringList views[5];
    };
    const QStringList northOnly = {"North [0]"};
    const Row rows[] = {
        {"single node: one channel of type 0",
         organization(
             department(1, "North", device("S1", "ipc", 1, "9001:1$9002:1", {{1, "cam"}}))),
         {{"North [0]", "  ipc [3]"},
          {"North [0]", "  ipc [3]"},
          {"North [0]", "  ipc [1]", "    cam [4]"},
          northOnly,
          {"North [0]", "  ipc [3]"}}},
        {"a type-1 channel is never a single node (untyped: a decoder by its output)",
         organization(department(
             1, "North",
             device("T1", "bus", 2, kAll2, {{1, "front", 1}, {2, "rear"}}, 0, 2, 0, ""))),
         {{"North [0]", "  bus [1]", "    front [4]", "    rear [4]"},
          {"North [0]", "  bus [1]", "    front [4]", "    rear [4]"},
          {"North [0]", "  bus [1]", "    front [4]", "    rear [4]"},
          {"North [0]", "  bus [2]"},
          {"North [0]", "  bus [7]", "    front [4]", "    rear [4]"}}},
        {"rights 9001, 9002 and 9007 per channel",
         organization(department(1, "North",
                                 device("R1", "van", 2, "9001:1$9007:2", {{1, "a"}, {2, "b"}}, 2))),
         {{"North [0]", "  van [1]", "    a [4]"},
          {"North [0]", "  van [1]"},
          {"North [0]", "  van [1]", "    a [4]", "    b [4]", "    input 2 [6]"},
          northOnly,
          {"North [0]", "  van [7]", "    a [4]"}}},
        {"empty sub-department and a device without channels",
         organization(department(1, "North",
                                 department(2, "Empty", "") + device("N1", "none", 0, kAll2, {})) +
                      department(3, "South", "")),
         {{"North [0]", "South [0]"},
          {"North [0]", "South [0]"},
          {"North [0]", "South [0]"},
          {"North [0]", "South [0]"},
          {"North [0]", "South [0]"}}},
        {"a device in two departments",
         organization(department(1, "North", device("D1", "car", 2, kAll2, {{1, "x"}, {2, "y"}})) +
                      department(2, "South", device("D1", "car", 2, kAll2, {{1, "x"}, {2, "y"}}))),
         {{"North [0]", "  car [1]", "    x [4]", "    y [4]", "South [0]", "  car [1]",
           "    x [4]", "    y [4]"},
          {"North [0]", "  car [1]", "    x [4]", "    y [4]", "South [0]", "  car [1]",
           "    x [4]", "    y [4]"},
          {"North [0]", "  car [1]", "    x [4]", "    y [4]", "South [0]", "  car [1]",
           "    x [4]", "    y [4]"},
          {"North [0]", "South [0]"},
          {"North [0]", "  car [7]", "    x [4]", "    y [4]", "South [0]", "  car [7]",
           "    x [4]", "    y [4]"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        newManager();
        build(row.org);
        for (int v = 0; v < 5; ++v) {
            EXPECT_EQ(view(v), row.views[v]) << "view " << v;
        }
    }
}

// Roles, icons, colours and the check boxes of view 1; the sub-department row and the
// decoder page's models (A1, given no type by the organisation, a decoder by its output).
TEST_F(DeviceModelTest, ItemsCarryIdsTypesAndIcons) {
    m_online["B1"] = 0;
    build(organization(
        department(1, "North",
                   department(7, "Depot",
                              device("A1", "bus", 2, kAll2, {{1, "f", 1}, {2, "r"}}, 1, 1, 0, "")) +
                       device("B1", "van", 2, kAll2, {{1, "f"}, {2, "r"}}))));
    CDevice* a1 = findDevice("A1");
    CDevice* b1 = findDevice("B1");
    ASSERT_TRUE(a1 && b1);
    EXPECT_EQ(rowOf(a1, 0).data(itemrole::NodeId).toString(), QStringLiteral("A1"));
    EXPECT_EQ(rowOf(findDepartment(7), 0).data(itemrole::NodeId).toInt(), 7);
    EXPECT_EQ(iconKey(rowOf(findDepartment(7), 0)),
              m_manager->icon(nodetype::Department, 1).cacheKey());
    EXPECT_EQ(iconKey(rowOf(findDepartment(1), 0)),
              m_manager->icon(nodetype::Department, 0).cacheKey());
    EXPECT_EQ(iconKey(rowOf(a1, 0)), m_manager->icon(nodetype::Device, 1).cacheKey());
    EXPECT_EQ(iconKey(rowOf(b1, 0)), m_manager->icon(nodetype::Device, 0).cacheKey());
    EXPECT_EQ(qvariant_cast<QBrush>(rowOf(b1, 0).data(Qt::ForegroundRole)).color(),
              QColor(111, 111, 111));
    CChannel* br = findChannel("B1-2");
    ASSERT_NE(br, nullptr);
    EXPECT_EQ(iconKey(rowOf(br, 0)), m_manager->icon(nodetype::Channel, 2).cacheKey());
    EXPECT_TRUE(rowOf(br, 1).flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(rowOf(br, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(rowOf(br, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(rowOf(findChannel("A1A0"), 2).data(itemrole::NodeType).toInt(), nodetype::AlarmInput);
    // Views 3 and 4 also fill the decoder page's models.
    CDeviceTreeModel* decoders = CDeviceManager::globalModelA();
    ASSERT_EQ(decoders->rowCount(), 1);
    ASSERT_EQ(CDeviceManager::globalModelB()->rowCount(), 1);
    EXPECT_EQ(decoders->index(0, 0, decoders->index(0, 0, decoders->index(0, 0))).data(),
              QStringLiteral("bus"));

    // Lookups.
    EXPECT_EQ(getDeviceIdOfChannel("A1-2"), QStringLiteral("A1"));
    EXPECT_EQ(getChannelId("A1", 1), QStringLiteral("A1-2"));
    EXPECT_EQ(getChannelId("A1", 0), QString()) << "channel 0 of A1 is of organisation type 1";
    EXPECT_EQ(getChannelNameByNo("B1", 0), QStringLiteral("f"));
    EXPECT_EQ(getDeviceName("nope"), QStringLiteral("nope"));
    EXPECT_EQ(getDeviceStatus("B1"), 0);
    EXPECT_EQ(findDeviceByName("van"), b1);
}

// An alarm input's id is its device's id as it stands, "A" and the input's number, also when
// the device's id holds '%' followed by a digit.
TEST_F(DeviceModelTest, AlarmInputIdsKeepTheDevicesIdAsItStands) {
    build(organization(department(1, "North",
                                  device("x%2", "bus", 1, kAll2, {{1, "f"}}, 2) +
                                      device("%1%1", "van", 1, kAll2, {{1, "f"}}, 1))));
    for (const char* id : {"x%2A0", "x%2A1", "%1%1A0"}) {
        CChannel* input = findChannel(id);
        ASSERT_NE(input, nullptr) << id;
        EXPECT_EQ(rowOf(input, 2).data(itemrole::NodeId).toString(), QString::fromLatin1(id));
    }
    EXPECT_EQ(findChannel("x1A1"), nullptr);
}

// getDeviceChannelName tries the whole id before its first 16 characters.
TEST_F(DeviceModelTest, DeviceChannelNameTriesTheWholeIdFirst) {
    const std::string longId = "ABCDEFGHIJKLMNOPQRST";  // 20 characters
    build(organization(
        department(1, "North",
                   device(longId, "long", 1, "9001:1", {{1, "cam"}}) +
                       device("ABCDEFGHIJKLMN", "short", 2, kAll2, {{1, "c1"}, {2, "c2"}}))));
    bool found = false;
    EXPECT_EQ(getDeviceChannelName(QString::fromStdString(longId + "-1"), &found),
              QStringLiteral("long:cam"));
    EXPECT_TRUE(found);
    // "ABCDEFGHIJKLMN-1" is 16 characters: a longer unknown id finds it by its cut.
    EXPECT_EQ(getDeviceChannelName(QStringLiteral("ABCDEFGHIJKLMN-1xyz"), &found),
              QStringLiteral("short:c1"));
    EXPECT_TRUE(found);
    EXPECT_EQ(getDeviceChannelName(QStringLiteral("unknown-channel-id"), &found),
              QStringLiteral("unknown-channel-"));
    EXPECT_FALSE(found);
}

// Status notices: icons and colours of the device and its channels, hooks, and the nodes that
// a status of a device in two departments reaches (both; its windows and mail once).
TEST_F(DeviceModelTest, StatusChangesIconsAndReachesEveryNodeOfTheDevice) {
    const std::string car = device("D1", "car", 2, kAll2, {{1, "x"}, {2, "y"}});
    build(organization(department(1, "North", car) + department(2, "South", car)));
    CDevice* last = findDevice("D1");
    CDevice* first = m_manager->subDepartments.value(1)->children.value("D1")->toDevice();
    ASSERT_NE(last, first);
    EXPECT_EQ(last, m_manager->subDepartments.value(2)->children.value("D1")->toDevice());

    QStringList disconnected;
    m_manager->context().channelDisconnected = [&](const QString& id) { disconnected << id; };
    m_manager->updateDeviceStatus("D1", 0);
    EXPECT_EQ(last->state, 0);
    EXPECT_EQ(first->state, 0);
    EXPECT_EQ(iconKey(rowOf(last, 0)), m_manager->icon(nodetype::Device, 0).cacheKey());
    EXPECT_EQ(iconKey(rowOf(first, 0)), m_manager->icon(nodetype::Device, 0).cacheKey());
    EXPECT_EQ(iconKey(rowOf(first->videoChannels.value(1), 0)),
              m_manager->icon(nodetype::Channel, 2).cacheKey());
    EXPECT_EQ(iconKey(rowOf(last->videoChannels.value(0), 0)),
              m_manager->icon(nodetype::Channel, 2).cacheKey());
    EXPECT_EQ(disconnected, (QStringList{"D1-1", "D1-2"}));
    EXPECT_EQ(m_offline, QStringList{"D1"});
    m_manager->updateDeviceStatus("D1", 0);  // a notice of the state it has: no mail
    m_manager->updateDeviceStatus("nobody", 0);
    EXPECT_EQ(m_offline, QStringList{"D1"});
}

// With notices to follow (the controller's hook set), a rebuild leaves the node notices reach
// to them, and a device's node in a further department, which no notice reaches, takes the
// state the rebuild finds: both nodes follow the device off and on again.
TEST_F(DeviceModelTest, RebuildWithNoticesToFollowKeepsEveryNodeOfADeviceCurrent) {
    m_manager->context().deviceStateFound = [this](const QString& id, int state) {
        m_manager->updateDeviceStatus(id, state);
    };
    const std::string car = device("D1", "car", 2, kAll2, {{1, "x"}, {2, "y"}});
    const std::string text =
        organization(department(1, "North", car) + department(2, "South", car));
    build(text);
    CDevice* last = findDevice("D1");
    CDevice* first = m_manager->subDepartments.value(1)->children.value("D1")->toDevice();
    ASSERT_NE(last, first);
    // Offline: the SDK holds the state, its notice still on its way.
    m_online["D1"] = 0;
    build(text);
    EXPECT_EQ(last->state, 1) << "left to the notice";
    m_manager->updateDeviceStatus("D1", 0);
    EXPECT_EQ(m_offline, QStringList{"D1"});
    EXPECT_EQ(last->state, 0);
    EXPECT_EQ(first->state, 0);
    EXPECT_EQ(iconKey(rowOf(first, 0)), m_manager->icon(nodetype::Device, 0).cacheKey());
    // Online again, found by the rebuild before its notice.
    m_online["D1"] = 1;
    build(text);
    EXPECT_EQ(last->state, 1);
    EXPECT_EQ(first->state, 1);
    EXPECT_EQ(iconKey(rowOf(first, 0)), m_manager->icon(nodetype::Device, 1).cacheKey());
}

// A rebuild keeps a playing channel's handles and colours, sweeps what the organisation no
// longer names, and leaves a missing top-level department in place.
TEST_F(DeviceModelTest, RebuildKeepsPlayingChannelsAndSweepsTheRest) {
    const std::string a = device("A1", "bus", 2, kAll2, {{1, "x"}, {2, "y"}});
    const std::string b = device("B1", "van", 2, kAll2, {{1, "x"}, {2, "y"}});
    build(organization(department(1, "North", a + b) + department(2, "South", "")));
    CChannel* playing = findChannel("A1-1");
    ASSERT_NE(playing, nullptr);
    const HWND window = reinterpret_cast<HWND>(0x51);
    playing->addPlayHandle(100300, window);
    playing->videoParams().brightness = 90;
    EXPECT_EQ(playing->state, 2);
    EXPECT_EQ(playing->device()->playCount, 1);

    QStringList destroyed;
    m_manager->context().channelDestroyed = [&](CChannel* channel) { destroyed << channel->id; };
    build(organization(department(1, "North Depot", a)));
    m_manager->context().channelDestroyed = nullptr;
    EXPECT_EQ(destroyed, (QStringList{"B1-1", "B1-2"}));
    EXPECT_EQ(findChannel("A1-1"), playing);
    EXPECT_EQ(playing->playHandles().value(100300), window);
    EXPECT_EQ(playing->videoParams().brightness, 90);
    EXPECT_EQ(findDevice("B1"), nullptr);
    EXPECT_EQ(findChannel("B1-1"), nullptr);
    // South, no longer named, is gone with its row.
    EXPECT_EQ(view(0), (QStringList{"North Depot [0]", "  bus [1]", "    x [4]", "    y [4]"}));
    EXPECT_EQ(findDepartment(2), nullptr);

    playing->removePlayHandle(100300);
    EXPECT_EQ(playing->videoParams().brightness, 64);
    EXPECT_EQ(playing->videoParams().stream, 0);
    EXPECT_EQ(playing->state, 1);
    EXPECT_EQ(playing->device()->playCount, 0);
    playing->setState(3);
    EXPECT_EQ(playing->state, 3);
    EXPECT_EQ(iconKey(rowOf(playing, 0)), m_manager->icon(nodetype::Channel, 0).cacheKey());
}

// A top department the organisation no longer names leaves the model, the three trees and the
// decoder page's tree with its devices; one it still names keeps its rows where they were.
TEST_F(DeviceModelTest, RebuildSweepsTopDepartmentsNoLongerNamed) {
    const std::string north = department(1, "North", device("A1", "bus", 1, kAll2, {{1, "x"}}));
    const std::string south = department(2, "South", device("B1", "van", 2, kAll2, {{1, "x"}}));
    const std::string east = department(3, "East", device("C1", "car", 2, kAll2, {{1, "x"}}));
    CDeviceTreeModel(&trees)[3] = m_trees;
    const auto topRows = [](const QAbstractItemModel& model) {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            rows << model.index(row, 0).data().toString();
        }
        return rows;
    };
    build(organization(north + south + east));
    m_manager->placeTopDepartments(trees);
    ASSERT_EQ(topRows(trees[1]), (QStringList{"North", "South", "East"}));
    ASSERT_EQ(topRows(*CDeviceManager::globalModelB()), (QStringList{"North", "South", "East"}));
    const QPersistentModelIndex eastRow = trees[0].index(2, 0);
    const QPersistentModelIndex eastCar = trees[0].index(0, 0, eastRow);

    build(organization(north + east));
    m_manager->placeTopDepartments(trees);
    for (const CDeviceTreeModel& tree : trees) {
        EXPECT_EQ(topRows(tree), (QStringList{"North", "East"}));
    }
    EXPECT_EQ(topRows(*CDeviceManager::globalModelB()), (QStringList{"North", "East"}));
    EXPECT_EQ(eastRow.row(), 1);
    EXPECT_EQ(CDeviceTreeModel::nodeOf(eastRow), findDepartment(3));
    EXPECT_EQ(CDeviceTreeModel::nodeOf(eastCar), findDevice("C1"));
    EXPECT_EQ(findDepartment(2), nullptr);
    EXPECT_EQ(findDevice("B1"), nullptr);
    EXPECT_EQ(findChannel("B1-1"), nullptr);
    EXPECT_EQ(m_manager->subDepartments.keys(), (QList<int>{1, 3}));

    // An empty organisation empties every tree.
    build(organization(""));
    m_manager->placeTopDepartments(trees);
    for (const CDeviceTreeModel& tree : trees) {
        EXPECT_EQ(tree.rowCount(), 0);
    }
    EXPECT_EQ(CDeviceManager::globalModelB()->rowCount(), 0);
    EXPECT_TRUE(m_manager->subDepartments.isEmpty());
}

// An update leaves a device whose record and state are unchanged as it was, without a signal in
// the trees; a change of anything the model shows of the record, or of the device's state, gives

// The checkable tree keeps a tick given through it on the node: an update that changes another
// device leaves it, one that takes the playback right away clears it and disables the row; only
// the checkable tree takes ticks, and only on rows with a tick box.
TEST_F(DeviceModelTest, TicksOfTheCheckableTreeLiveOnTheNodes) {
    const std::string single = device("S1", "ipc", 1, "9001:1$9002:1", {{1, "cam"}});
    const std::string other = device("B1", "van", 2, kAll2, {{1, "x"}, {2, "y"}});
    build(organization(department(1, "North", single + other)));
    CDeviceTreeModel& ticks = m_trees[1];
    const QPersistentModelIndex ipc = rowOf(findDevice("S1"), 1);
    const QPersistentModelIndex x = rowOf(findChannel("B1-1"), 1);
    ASSERT_TRUE(ipc.isValid() && x.isValid());
    QSignalSpy changed(&ticks, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(ticks.setData(ipc, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(ticks.setData(x, Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex(), QModelIndex(ipc));
    EXPECT_FALSE(ticks.setData(rowOf(findDevice("B1"), 1), Qt::Checked, Qt::CheckStateRole))
        << "a device of channels has no tick box";
    EXPECT_FALSE(
        m_trees[0].setData(rowOf(findChannel("B1-2"), 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(ticks.setData(x, QStringLiteral("renamed"), Qt::EditRole));

    build(organization(department(
        1, "North", single + device("B1", "van renamed", 2, kAll2, {{1, "x"}, {2, "y"}}))));
    EXPECT_EQ(ipc.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(x.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(ipc.flags() & Qt::ItemIsEnabled);

    build(organization(
        department(1, "North", device("S1", "ipc", 1, "9001:1", {{1, "cam"}}) + other)));
    ASSERT_TRUE(ipc.isValid());
    EXPECT_EQ(ipc.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(ipc.flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(ipc.flags() & Qt::ItemIsUserCheckable);
}
// the rows a model built from the new organisation alone would have.
TEST_F(DeviceModelTest, UpdateShowsEveryChangeOfARecordAndTouchesNoUnchangedOne) {
    struct Row {
        const char* name;
        std::string changed;  // recorder A1 after the change
        int stateAfter;       // A1's online state during the update
    };
    const std::string before =
        device("A1", "bus", 2, kAll2, {{1, "x"}, {2, "y"}}, 1);  // the recorder before
    const std::string other = device("B1", "van", 2, kAll2, {{1, "x"}, {2, "y"}});
    const Row rows[] = {
        {"unchanged", before, 1},
        {"renamed", device("A1", "bus renamed", 2, kAll2, {{1, "x"}, {2, "y"}}, 1), 1},
        {"a channel renamed", device("A1", "bus", 2, kAll2, {{1, "x"}, {2, "rear"}}, 1), 1},
        {"a channel removed", device("A1", "bus", 2, kAll2, {{1, "x"}}, 1), 1},
        {"a channel added", device("A1", "bus", 3, kAll2, {{1, "x"}, {2, "y"}, {3, "z"}}, 1), 1},
        {"a channel's playback right withdrawn",
         device("A1", "bus", 2, "9001:1,2$9002:1$9007:1,2", {{1, "x"}, {2, "y"}}, 1), 1},
        {"an alarm input added", device("A1", "bus", 2, kAll2, {{1, "x"}, {2, "y"}}, 2), 1},
        {"now a single node", device("A1", "bus", 1, kAll2, {{1, "x"}}, 1, 2), 1},
        {"the same record, gone offline", before, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_online.clear();
        newManager();
        build(organization(department(1, "North", before + other)));
        // The live, playback and alarm trees and the decoder page's, each with its signals
        // counted.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QAbstractItemModel* tree :
             {static_cast<QAbstractItemModel*>(&m_trees[0]),
              static_cast<QAbstractItemModel*>(&m_trees[1]),
              static_cast<QAbstractItemModel*>(&m_trees[2]),
              static_cast<QAbstractItemModel*>(CDeviceManager::globalModelA()),
              static_cast<QAbstractItemModel*>(CDeviceManager::globalModelB())}) {
            for (auto signal :
                 {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
                spies.push_back(std::make_unique<QSignalSpy>(tree, signal));
            }
            spies.push_back(std::make_unique<QSignalSpy>(tree, &QAbstractItemModel::modelReset));
            spies.push_back(std::make_unique<QSignalSpy>(tree, &QAbstractItemModel::dataChanged));
            spies.push_back(std::make_unique<QSignalSpy>(tree, &QAbstractItemModel::rowsMoved));
        }
        const QPersistentModelIndex otherRow = rowOf(findDevice("B1"), 0);
        ASSERT_TRUE(otherRow.isValid());

        m_online["A1"] = row.stateAfter;
        build(organization(department(1, "North", row.changed + other)));
        QStringList updated[CNode::kViews];
        QStringList shown[3];
        for (int v = 0; v < CNode::kViews; ++v) {
            updated[v] = view(v);
        }
        for (int v = 0; v < 3; ++v) {
            outlineRows(m_trees[v], QModelIndex(), 0, shown[v]);
        }
        const int stateUpdated = findDevice("A1")->state;
        const bool untouched =
            std::all_of(spies.begin(), spies.end(), [](const auto& spy) { return spy->isEmpty(); });
        EXPECT_EQ(CDeviceTreeModel::nodeOf(otherRow), findDevice("B1"));
        EXPECT_EQ(otherRow, rowOf(findDevice("B1"), 0));

        newManager();
        build(organization(department(1, "North", row.changed + other)));
        for (int v = 0; v < CNode::kViews; ++v) {
            EXPECT_EQ(updated[v], view(v)) << "view " << v;
        }
        // The models that followed the update row by row show what a new model shows.
        for (int v = 0; v < 3; ++v) {
            QStringList fresh;
            outlineRows(m_trees[v], QModelIndex(), 0, fresh);
            EXPECT_EQ(shown[v], fresh) << "tree " << v;
        }
        EXPECT_EQ(stateUpdated, row.stateAfter);
        EXPECT_EQ(untouched, row.changed == before && row.stateAfter == 1);
    }
}

// The text read straight into the model gives the model its tree gives: order by key, the first
// of duplicate ids, cut fields, decoded names; after a first build and after an update.
TEST_F(DeviceModelTest, ATextReadsIntoTheModelAsItsTreeDoes) {
    const std::string longName(300, 'n');
    const std::string texts[] = {
        organization(department(7, "\xB1\xB1 &amp; North",
                                device("Z1", "z", 2, kAll2, {{2, "b"}, {1, "a"}}, 2) +
                                    device("A1", longName, 1, "9001:1$9002:1", {{1, "cam"}}) +
                                    department(3, "Sub", device("M1", "m", 2, kAll2, {{1, "x"}}))) +
                     department(2, "South",
                                device("D1", "first", 2, kAll2, {{1, "x"}, {1, "again"}}) +
                                    device("D1", "second", 2, kAll2, {{2, "y"}}))),
        organization(department(7, "North", device("Z1", "z", 2, kAll2, {{1, "a"}}, 1)) +
                     department(2, "South", device("D1", "renamed", 2, kAll2, {{2, "y"}}))),
    };
    const auto fromTree = [&](const std::string& first, const std::string* second) {
        newManager();
        buildFromTree(first);
        if (second) {
            buildFromTree(*second);
        }
        return describe();
    };
    const auto fromText = [&](const std::string& first, const std::string* second) {
        newManager();
        build(first);
        if (second) {
            build(*second);
        }
        return describe();
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(fromText(text, nullptr), fromTree(text, nullptr)) << text;
    }
    EXPECT_EQ(fromText(texts[0], &texts[1]), fromTree(texts[0], &texts[1]));
    EXPECT_EQ(fromText(texts[1], &texts[0]), fromTree(texts[1], &texts[0]));
    // A text only the tree reads is refused and changes nothing.
    newManager();
    build(texts[0]);
    const QStringList before = describe();
    EXPECT_FALSE(m_manager->build((texts[1] + "tail").c_str()));
    EXPECT_EQ(describe(), before);
}

// An update that changes one attribute of a recorder's record: the recorder's and its channels'
// fields are those of a model built from the new text alone, and every attribute the model reads
// changes them.
TEST_F(DeviceModelTest, AnUpdateSeesEachFieldOfARecordChange) {
    struct Row {
        const char* from;
        const char* to;
        bool shown;  // the model reads the attribute
    };
    const std::string before =
        organization(department(1, "North",
                                device("A1", "bus", 2, kAll2, {{1, "x"}, {2, "y"}}, 1) +
                                    device("B1", "van", 2, kAll2, {{1, "x"}, {2, "y"}})));
    const Row rows[] = {
        {"id=\"A1\"", "id=\"A2\"", true},
        {"title=\"bus\"", "title=\"bus 2\"", true},
        {"ip=\"10.0.0.7\" type=\"device.type.Bus\" manufacturer=\"0\" model=\"m\" channel=\"2\"",
         "ip=\"10.0.0.8\" type=\"device.type.Bus\" manufacturer=\"0\" model=\"m\" channel=\"2\"",
         true},
        {"port=\"34567\"", "port=\"34568\"", true},
        {"user=\"admin\"", "user=\"root\"", true},
        {"password=\"devsecret\"", "password=\"other\"", true},
        {"type=\"device.type.Bus\"", "type=\"device.type.Car\"", true},
        {"manufacturer=\"0\"", "manufacturer=\"30\"", true},
        {"channel=\"2\" alertout", "channel=\"1\" alertout", true},
        {"alertout=\"0\"", "alertout=\"1\"", true},
        {"alert=\"1\"", "alert=\"2\"", true},
        {"typeid=\"1\"", "typeid=\"2\"", true},
        {"rights=\"9001:1,2$9002:1,2$9007:1,2\"", "rights=\"9001:1,2$9002:1$9007:1,2\"", true},
        {"model=\"m\"", "model=\"n\"", false},
        {"desc=\"\"", "desc=\"d\"", false},
        {"id=\"A1-2\"", "id=\"A1-9\"", true},
        {"num=\"2\" title=\"y\"", "num=\"3\" title=\"y\"", true},
        {"title=\"y\"", "title=\"rear\"", true},
        {"camera=\"1\" type=\"0\"/><Alarm", "camera=\"1\" type=\"1\"/><Alarm", true},
        {"camera=\"1\" type=\"0\"/><Alarm", "camera=\"2\" type=\"0\"/><Alarm", false},
        {"<Alarm num=\"1\" title=\"input 1\"", "<Alarm num=\"2\" title=\"input 1\"", true},
        {"title=\"input 1\"", "title=\"door\"", true},
        {"alertgrade=\"1\"", "alertgrade=\"2\"", false},
    };
    newManager();
    build(before);
    const QStringList original = describeNodes();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.to);
        std::string after = before;
        const std::size_t at = after.find(row.from);
        ASSERT_NE(at, std::string::npos);
        after.replace(at, std::strlen(row.from), row.to);
        newManager();
        build(before);
        build(after);
        const QStringList updated = describeNodes();
        newManager();
        build(after);
        EXPECT_EQ(updated, describeNodes());
        EXPECT_EQ(updated != original, row.shown);
    }
}

// The whole tree of a model, row by row: text, id, node-type code, icon (as the node type and
// column of the manager's icon it shows), colour, check state and flags, indented a level.
void dumpRows(const QAbstractItemModel& model, CDeviceManager& manager, const QModelIndex& parent,
              int depth, QStringList& lines) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex at = model.index(row, 0, parent);
        QString icon = QStringLiteral("none");
        const qint64 key = iconKey(at);
        const QMap<int, QVector<QIcon>>& icons = manager.context().icons;
        for (auto it = icons.begin(); it != icons.end(); ++it) {
            for (int column = 0; column < it.value().size(); ++column) {
                if (key != 0 && it.value()[column].cacheKey() == key) {
                    icon = QStringLiteral("%1/%2").arg(it.key()).arg(column);
                }
            }
        }
        const QVariant check = at.data(Qt::CheckStateRole);
        lines << QStringLiteral("%1%2 id=%3 type=%4 icon=%5 color=%6 check=%7 flags=%8")
                     .arg(QString(depth * 2, QLatin1Char(' ')), at.data().toString(),
                          at.data(itemrole::NodeId).toString())
                     .arg(at.data(itemrole::NodeType).toInt())
                     .arg(icon, qvariant_cast<QBrush>(at.data(Qt::ForegroundRole)).color().name())
                     .arg(check.isValid() ? check.toInt() : -1)
                     .arg(int(at.flags()));
        dumpRows(model, manager, at, depth + 1, lines);
    }
}

// An update that renames, removes or renumbers, changes a device's channels or alarm inputs, or
// adds devices after the rows already there gives every view the rows a fresh build of the new
// organisation gives. (The rebuild appends a new department or device after the rows already
// there, and settles a device's place in the decoder page's trees when it is created, so an
// update that adds rows before others, or changes a device's maker or decoder channels, can
// differ from a fresh build.)
TEST_F(DeviceModelTest, AnUpdateGivesTheRowsOfAFreshBuildWhereTheRebuildKeepsTheirPlace) {
    const auto car = [](const std::string& id, const std::string& title, int maker = 0,
                        int frontType = 0, int alarms = 0) {
        return device(id, title, 2, kAll2, {{1, "front", frontType}, {2, "rear"}}, alarms, 1,
                      maker);
    };
    const std::string ipc = device("ipc-1", "ipc", 1, kAll2, {{1, "cam"}});
    const auto north = [](const std::string& body) { return department(1, "North", body); };
    // The device's text with its channel `from` given the id of its channel `to`.
    const auto sharedId = [](std::string text, const std::string& from, const std::string& to) {
        const std::string id = "id=\"" + from + "\"";
        return text.replace(text.find(id), id.size(), "id=\"" + to + "\"");
    };
    struct Row {
        const char* name;
        std::string before;
        std::string after;
    };
    const Row rows[] = {
        {"decoder devices added after the others, one device gone",
         north(car("car-1", "c1", 0, 1) + ipc),
         north(car("car-1", "c1", 0, 1) + car("car-5", "c5", 0, 1) + car("car-7", "c7", 0, 1))},
        {"a device removed", north(car("car-1", "c1") + car("car-9", "c9") + ipc),
         north(car("car-1", "c1") + ipc)},
        {"a device renamed", north(car("car-1", "c1") + car("car-9", "c9") + ipc),
         north(car("car-1", "c1") + car("car-9", "c9 renamed") + ipc)},
        {"channels renumbered", north(car("car-1", "c1")),
         north(device("car-1", "c1", 2, kAll2, {{2, "front"}, {1, "rear"}}))},
        {"a channel removed", north(car("car-1", "c1") + ipc),
         north(device("car-1", "c1", 2, kAll2, {{2, "rear"}}) + ipc)},
        {"a channel added in the middle",
         north(device("car-1", "c1", 3, kAll2, {{1, "front"}, {3, "back"}})),
         north(device("car-1", "c1", 3, kAll2, {{1, "front"}, {2, "mid"}, {3, "back"}}))},
        {"now a single node", north(car("car-1", "c1") + car("car-9", "c9")),
         north(device("car-1", "c1", 1, kAll2, {{1, "cam"}}, 0, 2) + car("car-9", "c9"))},
        {"alarm inputs added", north(car("car-1", "c1") + ipc),
         north(car("car-1", "c1", 0, 0, 2) + ipc)},
        // The first channel of an id is kept, as a fresh build keeps it.
        {"a channel given the id of another of its device",
         north(device("car-1", "c1", 3, kAll2, {{1, "front"}, {2, "mid"}, {3, "back"}})),
         north(sharedId(device("car-1", "c1", 3, kAll2, {{1, "front"}, {2, "mid"}, {3, "back"}}),
                        "car-1-3", "car-1-1"))},
        // Its department goes before the department it moves to is read: a tree's device has
        // the same digest under either.
        {"a device moved out of a department that goes",
         north(department(11, "Depot", car("car-9", "c9")) + car("car-1", "c1")) +
             department(2, "South", car("car-2", "c2")),
         north(car("car-1", "c1")) +
             department(2, "South", car("car-2", "c2") + car("car-9", "c9"))},
    };
    // Every view's whole tree, as its model shows it.
    const auto trees = [this] {
        QStringList lines;
        QAbstractItemModel* models[5] = {&m_trees[0], &m_trees[1], &m_trees[2],
                                         CDeviceManager::globalModelA(),
                                         CDeviceManager::globalModelB()};
        for (int v = 0; v < 5; ++v) {
            lines << QStringLiteral("view %1").arg(v);
            dumpRows(*models[v], *m_manager, QModelIndex(), 1, lines);
        }
        return lines;
    };
    for (const Row& row : rows) {
        for (const bool fromText : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (fromText ? " (text)" : " (tree)"));
            newManager();
            build(organization(row.before));
            const QStringList first = trees();
            if (fromText) {
                build(organization(row.after));
            } else {
                buildFromTree(organization(row.after));
            }
            const QStringList updated = trees();
            newManager();
            build(organization(row.after));
            const QStringList fresh = trees();
            EXPECT_EQ(updated.join(QLatin1Char('\n')).toStdString(),
                      fresh.join(QLatin1Char('\n')).toStdString());
            EXPECT_NE(first, fresh) << "the case changes no row";
        }
    }
}

}  // namespace
