// The organisation side of the data store and the device-list exports, from two servers'
// organisation documents.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/core/bus/LogicMdl.h"
#include "sdk/core/bus/SDKContext.h"
#include "sdk/core/store/DataStore.h"
#include "tests/sdk/core/OrgTestSupport.h"

using orgfixture::Channel;
using orgfixture::Device;
using orgfixture::kLongChannel;
using orgfixture::kLongDevice;
using orgfixture::Parse;
using orgfixture::ServerOne;
using orgfixture::ServerTwo;

namespace {

// A store loaded with server 1 (and server 2 when asked), indexed.
void Load(CDataStore& store, bool both) {
    // An ASSERT in this helper ends only the helper, so after a failed load the calling test still
    // runs on against an empty or half-filled store. The text stays in a local because its size is
    // passed on after parsing.
    std::string one = ServerOne();
    auto first = Parse(one);
    ASSERT_NE(first, nullptr);
    // The store takes over the parsed tree and is told the length of the text it came from; these
    // lengths add up in orgTextLength, which the two-server test compares with the sum of both
    // texts.
    ASSERT_EQ(store.AddServerOrganization(1, std::move(first), static_cast<int>(one.size())), 0);
    if (both) {
        std::string two = ServerTwo();
        auto second = Parse(two);
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(store.AddServerOrganization(2, std::move(second), static_cast<int>(two.size())),
                  0);
    }
    // Indexing comes after the last server is added, so one pass covers the merged tree.
    store.BuildIndex();
}

// Slots are numbered from 0 while the document's "num" starts at 1, so num 3 lands at index 2.
// Indexes 0 to 31 are held and a channel beyond that cannot be looked up.
TEST(DataStoreOrg, IndexHoldsDevicesAndChannelsUpToIndex31) {
    CDataStore store;
    Load(store, false);
    // The comparison is order-sensitive: ids come back sorted, not in document order. The decoder
    // dec-1 is absent from the list although IsDecoder knows it.
    EXPECT_EQ(store.DeviceIds(),
              (std::vector<std::string>{kLongDevice, "bus-01", "cam-09", "wide"}));

    DeviceRecord bus;
    ASSERT_EQ(store.GetDevice("bus-01", &bus), 0);
    EXPECT_EQ(bus.vendor, 2);
    EXPECT_EQ(bus.deviceType, 2);
    // The count may exceed the filled slots: it says 4 here, yet slot 3 is empty because bus-01-cx
    // has no usable index.
    EXPECT_EQ(bus.channelCount, 4);
    // There are 32 slots of 32 bytes, so an id has room for 31 characters and its terminator.
    char ids[32][32];
    ChannelIdsOf(bus, ids);
    EXPECT_STREQ(ids[0], "bus-01-c1");
    EXPECT_STREQ(ids[2], "bus-01-c3");
    EXPECT_STREQ(ids[3], "");
    ASSERT_NE(bus.node, nullptr);
    EXPECT_STREQ(bus.node->password, "secret");

    struct ChannelCase {
        const char* id;
        int found;
        int index;
        int cameraKind;
        const char* device;
    };
    // The edge is at wide-32: num 32 gives index 31, the last slot. wide-33 would need index 32,
    // so GetChannel answers -1 as if the channel did not exist. In rows with found at -1 the
    // remaining columns are placeholders and are not compared.
    const ChannelCase channels[] = {
        {"bus-01-c1", 0, 0, 1, "bus-01"}, {"bus-01-c2", 0, 1, 2, "bus-01"},
        {"bus-01-c3", 0, 2, 0, "bus-01"}, {"bus-01-cx", -1, 0, 0, ""},  // no "num": index -1
        {"wide-1", 0, 0, 0, "wide"},      {"wide-32", 0, 31, 0, "wide"},
        {"wide-33", -1, 0, 0, ""},        {"wide-40", -1, 0, 0, ""},
    };
    for (const ChannelCase& c : channels) {
        ChannelRecord record;
        ASSERT_EQ(store.GetChannel(c.id, &record), c.found) << c.id;
        if (c.found == 0) {
            EXPECT_EQ(record.index, c.index) << c.id;
            EXPECT_EQ(record.cameraKind, c.cameraKind) << c.id;
            EXPECT_STREQ(record.deviceId, c.device) << c.id;
        }
    }
    DeviceRecord wide;
    ASSERT_EQ(store.GetDevice("wide", &wide), 0);
    ChannelIdsOf(wide, ids);
    EXPECT_STREQ(ids[31], "wide-32");
    EXPECT_EQ(wide.vendor, 1);
    EXPECT_TRUE(store.IsDecoder("dec-1"));
    EXPECT_FALSE(store.IsDecoder("bus-01"));
    // IsDevice answers 0 for an id that is no device, unlike GetDevice, where 0 means found.
    EXPECT_EQ(store.IsDevice("dec-1"), 0);
}

// The same device or channel id in two departments: the one indexed last (the later department)
// answers, and indexing again over a held index gives the same answers.
TEST(DataStoreOrg, AnIdFoundTwiceAnswersWithTheOneIndexedLast) {
    // Two collisions are set up. The device "twin" is in both departments with different titles,
    // counts and channels, and the channel "twin-c1" belongs to "twin" in department A but to
    // "other" in department B. "shared" is channel 2 of the first twin and channel 3 of the
    // second.
    const std::string text =
        "<Organization grade=\"1\" id=\"1\">"
        "<Department id=\"1\" name=\"A\" type=\"1\">" +
        Device("twin", "title=\"first\" channel=\"2\" manufacturer=\"1\" rights=\"\"",
               Channel(1, "twin-c1", "one") + Channel(2, "shared", "first's")) +
        "</Department><Department id=\"2\" name=\"B\" type=\"1\">" +
        Device("twin", "title=\"second\" channel=\"3\" manufacturer=\"2\" rights=\"\"",
               Channel(3, "shared", "second's")) +
        Device("other", "title=\"o\" channel=\"1\" manufacturer=\"1\" rights=\"\"",
               Channel(1, "twin-c1", "other's")) +
        "</Department></Organization>";
    CDataStore store;
    ASSERT_EQ(store.AddServerOrganization(1, Parse(text), static_cast<int>(text.size())), 0);
    // The second round indexes over an index that is already filled. Entries must be replaced
    // rather than added, or DeviceIds would list an id twice.
    for (int round = 0; round < 2; ++round) {
        store.BuildIndex();
        EXPECT_EQ(store.DeviceIds(), (std::vector<std::string>{"other", "twin"}));
        DeviceRecord twin;
        ASSERT_EQ(store.GetDevice("twin", &twin), 0);
        // The later twin declares channel="3" but carries one channel element, so the count
        // follows the attribute and not the number of elements.
        EXPECT_EQ(twin.channelCount, 3);
        char ids[32][32];
        ChannelIdsOf(twin, ids);
        // Slot 0 must be empty: the first twin had twin-c1 there, and the winning record must not
        // inherit channels from the one it replaced. Num 3 of the second twin fills slot 2.
        EXPECT_STREQ(ids[0], "");
        EXPECT_STREQ(ids[2], "shared");
        ASSERT_NE(twin.node, nullptr);
        EXPECT_STREQ(twin.node->title, "second");
        ChannelRecord channel;
        ASSERT_EQ(store.GetChannel("shared", &channel), 0);
        EXPECT_STREQ(channel.deviceId, "twin");
        EXPECT_EQ(channel.index, 2);
        ASSERT_EQ(store.GetChannel("twin-c1", &channel), 0);
        EXPECT_STREQ(channel.deviceId, "other");
        // Ids must match over their whole length. The 44-character id must not be cut down to
        // something that matches, and the five-byte string with an embedded zero must not be read
        // as the C string "twin". The loop below does the same for prefixes and extensions. A null
        // record pointer is accepted for a pure existence check.
        EXPECT_EQ(store.GetDevice("twin" + std::string(40, 'x'), nullptr), -1);
        EXPECT_EQ(store.GetDevice(std::string("twin\0", 5), nullptr), -1);
        for (const char* prefixOrLonger : {"", "t", "twi", "twins", "otherx"}) {
            EXPECT_EQ(store.GetDevice(prefixOrLonger, nullptr), -1) << prefixOrLonger;
        }
        EXPECT_EQ(store.GetChannel("twin-c", nullptr), -1);
        EXPECT_EQ(store.GetChannel("twin-c12", nullptr), -1);
    }
}

TEST(DataStoreOrg, LiveAndPlaybackRights) {
    CDataStore store;
    Load(store, false);
    // Status 1 counts as online and 0 as offline. The device owning kLongChannel deliberately gets
    // no entry, to cover the case of a missing status.
    store.SetDeviceStatus("bus-01", 1);
    store.SetDeviceStatus("cam-09", 1);
    store.SetDeviceStatus("wide", 0);
    // isDevice tells the checks how to read the id: 1 as a device id, 0 as a channel id. An id of
    // the other kind is unknown, not refused.
    struct Case {
        const char* id;
        int isDevice;
        RightCheck live;
        RightCheck playback;
    };
    // Playback does not depend on the device being online. "wide" has status 0, so live gives
    // kRightOffline while playback is still allowed; wide-1 is refused playback for its rights and
    // not for its status.
    const Case cases[] = {
        {"bus-01-c1", 0, kRightAllowed, kRightRefused},  // 9001 lists 1 and 3, 9002 lists 2
        {"bus-01-c2", 0, kRightRefused, kRightAllowed},
        {"bus-01-c3", 0, kRightAllowed, kRightRefused},
        {"bus-01", 1, kRightAllowed, kRightAllowed},  // device-wide flags
        {"cam-09", 1, kRightAllowed, kRightAllowed},
        {"wide-1", 0, kRightOffline, kRightRefused},  // 9002 without a list: no channel
        {"wide", 1, kRightOffline, kRightAllowed},
        {kLongChannel.c_str(), 0, kRightOffline, kRightRefused},  // no status entry: offline
        {"nobody", 0, kRightUnknown, kRightUnknown},
        {"nobody", 1, kRightUnknown, kRightUnknown},
        {"bus-01-c1", 1, kRightUnknown, kRightUnknown},  // a channel id is no device id
        {"bus-01", 0, kRightUnknown, kRightUnknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.CheckLiveRight(c.id, c.isDevice), c.live) << c.id << "/" << c.isDevice;
        EXPECT_EQ(store.CheckPlaybackRight(c.id, c.isDevice), c.playback)
            << c.id << "/" << c.isDevice;
    }
}

TEST(DataStoreOrg, ServerOnlyDevicesAndResolution) {
    CDataStore store;
    Load(store, false);
    // The question is asked with a channel id, so "wide" itself gives false although its channel
    // wide-3 gives true.
    EXPECT_TRUE(store.IsServerOnlyDevice("wide-3"));
    EXPECT_FALSE(store.IsServerOnlyDevice("bus-01-c1"));
    EXPECT_FALSE(store.IsServerOnlyDevice("wide"));  // a device id is not a channel id
    EXPECT_FALSE(store.IsServerOnlyDevice("nobody"));

    DeviceRecord device;
    // Starting at 9 makes an index that was never written show up. The first call must set 2, and
    // the device form must then set it back to 0 instead of leaving the 2 in place.
    int index = 9;
    EXPECT_EQ(store.ResolveDevice("bus-01-c3", 0, &device, &index), 0);
    EXPECT_STREQ(device.id, "bus-01");
    EXPECT_EQ(index, 2);
    EXPECT_EQ(store.ResolveDevice("cam-09", 1, &device, &index), 0);
    EXPECT_STREQ(device.id, "cam-09");
    EXPECT_EQ(index, 0);
    // The flag decides which lookup is used, with no fallback: cam-09 is a device, so resolving it
    // as a channel fails.
    EXPECT_EQ(store.ResolveDevice("cam-09", 0, &device, &index), -1);
    std::string owner;
    EXPECT_EQ(store.GetChannelDeviceId("wide-7", &owner), 0);
    EXPECT_EQ(owner, "wide");
    // A channel left out of the index has no owner to report, even though its device is known.
    EXPECT_EQ(store.GetChannelDeviceId("wide-33", &owner), -1);
}

TEST(DataStoreOrg, ChannelNamesByIndex) {
    CDataStore store;
    Load(store, false);
    struct Case {
        const char* device;
        int index;
        int result;
        std::string name;
    };
    // Each failure has its own code: -1 for a null device, -2 for an unknown one, -3 for an index
    // out of range. The range applies to a device with channels: bus-01 accepts 3, where no
    // channel sits, but rejects 16 and -1. cam-09 has no channels, so even 99 yields its title.
    const Case cases[] = {
        {"bus-01", 0, 0, "Front"},
        {"bus-01", 2, 0, std::string(31, 'T')},  // cut to 31 and terminated
        {"bus-01", 3, 0, ""},                    // no channel 4: an empty name
        {"bus-01", 16, -3, ""},
        {"bus-01", -1, -3, ""},
        {"cam-09", 99, 0, "Gate camera"},  // no channels: the device's title
        {"nobody", 0, -2, ""},
        {nullptr, 0, -1, ""},
    };
    for (const Case& c : cases) {
        char name[32];
        memset(name, 'x', sizeof name);  // what a caller's stack holds: no terminator
        EXPECT_EQ(GetChannelNameByIndex(name, c.device, store, c.index), c.result)
            << (c.device ? c.device : "null") << " " << c.index;
        // Building the string reads up to the first terminator, so this also proves that the
        // failing calls write an empty name into the buffer before they return.
        EXPECT_EQ(std::string(name), c.name);
    }
}

TEST(DataStoreOrg, TwoServersMergeIntoOneTreeWithUnionRights) {
    CDataStore store;
    Load(store, true);
    // Server 1 brings four devices and server 2 adds bus-77. bus-01 is known to both servers and
    // is counted once.
    EXPECT_EQ(store.DeviceCount(), 5);
    EXPECT_EQ(store.OrganizationPieceCount(), 2u);
    store.SetDeviceStatus("bus-01", 1);
    // Server 1 granted live video on channels 1 and 3, server 2 on channel 2.
    for (const char* id : {"bus-01-c1", "bus-01-c2", "bus-01-c3"}) {
        EXPECT_EQ(store.CheckLiveRight(id, 0), kRightAllowed) << id;
    }
    {
        // Organization() is read under the store's lock, held in a scope of its own so that it is
        // released before the next store call. Server 1 alone gives grade 2, as the next test
        // shows.
        std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
        EXPECT_EQ(store.Organization().grade, 5);
    }
    EXPECT_EQ(store.orgTextLength.load(),
              static_cast<int>(ServerOne().size() + ServerTwo().size()));

    // Server 2 leaves: the tree is rebuilt from server 1 alone.
    EXPECT_EQ(store.RemoveOrganizationPiece(2), 0);
    EXPECT_EQ(store.RemoveOrganizationPiece(2), -1);
    store.ClearOrganization();
    EXPECT_EQ(store.DeviceCount(), 0);
    EXPECT_EQ(store.RebuildOrganization(), 0);
    store.BuildIndex();
    EXPECT_EQ(store.IsDevice("bus-77"), 0);
    // Channel 2 was granted by server 2 alone, so its live right must vanish with that server.
    // bus-01 is still a known device, which is why the answer is refused and not unknown.
    EXPECT_EQ(store.CheckLiveRight("bus-01-c2", 0), kRightRefused);
    store.ClearOrganizationPieces();
    // With no piece left there is nothing to build from, which is reported as 1 and not as 0.
    EXPECT_EQ(store.RebuildOrganization(), 1);
}

// One server's tree becomes the merged tree itself; emptying the tree gives the nodes back to
// the kept piece, and every later use of the piece sees it as it was read.
TEST(DataStoreOrg, OneServersTreeIsTakenWithoutACopyAndStaysItsPiece) {
    CDataStore store;
    std::string one = ServerOne();
    auto first = Parse(one);
    ASSERT_NE(first, nullptr);
    // The address is taken before ownership moves to the store. Moving the unique pointer leaves
    // the nodes where they are, so comparing this address with the indexed node shows whether the
    // tree was copied.
    const CYQDevice* bus = first->FindDepartment(10)->FindDepartment(11)->FindDevice("bus-01");
    ASSERT_NE(bus, nullptr);
    ASSERT_EQ(store.AddServerOrganization(1, std::move(first), static_cast<int>(one.size())), 0);
    store.BuildIndex();
    DeviceRecord record;
    ASSERT_EQ(store.GetDevice("bus-01", &record), 0);
    EXPECT_EQ(record.node, bus);
    EXPECT_EQ(store.OrganizationPieceCount(), 1u);

    // One full cycle of emptying, rebuilding and indexing. It uses EXPECT because a gtest ASSERT
    // cannot be used in a function that returns a value.
    const auto reloaded = [&store] {
        store.ClearOrganization();
        EXPECT_EQ(store.DeviceCount(), 0);
        EXPECT_EQ(store.RebuildOrganization(), 0);
        store.BuildIndex();
        return store.DeviceIds();
    };
    const std::vector<std::string> ids = {kLongDevice, "bus-01", "cam-09", "wide"};
    // The cycle runs twice on purpose: the first clear must hand the nodes back intact, and so
    // must the clear of a tree that was itself rebuilt from the piece.
    EXPECT_EQ(reloaded(), ids);
    EXPECT_EQ(reloaded(), ids);
    {
        std::lock_guard<std::recursive_mutex> lock(store.OrganizationLock());
        EXPECT_EQ(store.Organization().grade, 2);
    }

    // A second server merges into the tree; the first piece keeps its own rights.
    std::string two = ServerTwo();
    ASSERT_EQ(store.AddServerOrganization(2, Parse(two), static_cast<int>(two.size())), 0);
    store.BuildIndex();
    store.SetDeviceStatus("bus-01", 1);
    // The right on channel 2 comes from server 2 through the merge. After piece 2 is removed and
    // the tree reloaded, the same check must be refused; it would still be allowed if the merge
    // had written server 2's rights into the first piece.
    EXPECT_EQ(store.CheckLiveRight("bus-01-c2", 0), kRightAllowed);
    EXPECT_EQ(store.RemoveOrganizationPiece(2), 0);
    EXPECT_EQ(reloaded(), ids);
    EXPECT_EQ(store.CheckLiveRight("bus-01-c2", 0), kRightRefused);

    // Without its piece the tree keeps its nodes until it is emptied.
    EXPECT_EQ(store.RemoveOrganizationPiece(1), 0);
    EXPECT_EQ(store.DeviceCount(), 4);
    store.ClearOrganization();
    EXPECT_EQ(store.RebuildOrganization(), 1);
}

TEST(DataStoreOrg, ReplacingACruiseListStopsItsRunningCruise) {
    CDataStore store;
    auto list = std::make_unique<XMLCruiseConfigParser>();
    // The cruise lives inside the list. Handing the list to the store moves only its ownership, so
    // this pointer stays valid until the list is replaced below.
    CruiseRunInfo* cruise = list->AddCruise(1, "gate");
    ASSERT_NE(cruise, nullptr);
    store.SetCruiseList("ch", std::move(list));
    store.SetRunningCruise("ch", cruise);
    EXPECT_EQ(store.GetRunningCruise("ch"), cruise);
    // Even an empty list counts as a replacement: the channel still has a list, but the running
    // cruise, which pointed into the old one, is forgotten.
    store.SetCruiseList("ch", std::make_unique<XMLCruiseConfigParser>());
    EXPECT_EQ(store.GetRunningCruise("ch"), nullptr) << "no pointer into the freed list";
    EXPECT_TRUE(store.HasCruiseList("ch"));
    store.ClearCruises();
    EXPECT_FALSE(store.HasCruiseList("ch"));
}

// A load's answer replaces a channel's list only when the list has not changed since the load
// was asked for: two live opens of one channel, or an edit while a load is on its way, keep the
// newer list (and a cruise running on it).
TEST(DataStoreOrg, LoadAnswersNeverReplaceANewerList) {
    // What may happen to the channel between asking for a load and getting its answer. kCreated
    // and kEdited run the same edit and differ only in whether a list existed before.
    enum Between { kNothing, kCreated, kEdited, kLoadedAgain };
    struct Case {
        bool listBefore;  // the channel had a list when the load was asked for
        Between between;  // what happened before the answer came
        bool installed;
    } cases[] = {
        {false, kNothing, true}, {false, kCreated, false}, {false, kLoadedAgain, false},
        {true, kNothing, true},  {true, kEdited, false},   {true, kLoadedAgain, false},
    };
    // Each list holds a single cruise with id 1, whose name tells which list the store currently
    // holds.
    auto named = [](const char* name) {
        auto list = std::make_unique<XMLCruiseConfigParser>();
        list->AddCruise(1, name);
        return list;
    };
    auto nameOf = [](CDataStore& store) {
        std::string name;
        // The callback may be given a null list when the channel has none, and the result is then
        // an empty name. The name is copied inside the callback, so no pointer into the list
        // outlives the read.
        store.ReadCruiseList("ch", [&](XMLCruiseConfigParser* list) {
            CruiseRunInfo* cruise = list ? list->FindCruise(1) : nullptr;
            name = cruise ? cruise->GetName() : "";
            return 0;
        });
        return name;
    };
    for (const Case& c : cases) {
        CDataStore store;
        if (c.listBefore) {
            store.SetCruiseList("ch", named("before"));
        }
        int32_t ticket = 0;
        // A load is needed only while the channel has no list. The ticket is then taken again
        // directly, so that the rows with an existing list hold a valid one too.
        EXPECT_EQ(store.CruiseLoadNeeded("ch", &ticket), !c.listBefore);
        // The ticket must be taken before the step in between, since it marks the state the load
        // was asked for in. Taken later, it would make the late answer look current.
        ticket = store.CruiseLoadTicket();
        if (c.between == kCreated || c.between == kEdited) {
            // kCreate lets the edit start from an absent list, so one call serves both rows.
            // Cruise 1 is removed first so that "edited" takes the place of "before".
            store.EditCruiseList("ch", CDataStore::AbsentList::kCreate,
                                 [](XMLCruiseConfigParser* list) {
                                     list->RemoveCruise(1);
                                     return list->AddCruise(1, "edited") ? 0 : -1;
                                 });
        } else if (c.between == kLoadedAgain) {
            // This second load takes its own fresh ticket and is installed, which leaves the
            // earlier ticket out of date.
            EXPECT_TRUE(store.PutLoadedCruiseList("ch", store.CruiseLoadTicket(), named("newer")));
        }
        // Read just before the late answer arrives. For a list that was edited, this is "edited";
        // the answer is then turned down and the name must still be "edited".
        const std::string kept = nameOf(store);
        EXPECT_EQ(store.PutLoadedCruiseList("ch", ticket, named("answer")), c.installed)
            << c.listBefore << " " << c.between;
        EXPECT_EQ(nameOf(store), c.installed ? "answer" : kept) << c.listBefore << " " << c.between;
    }
}

// The device-list exports over a logged-in store.
class DeviceExportsTest : public ::testing::Test {
protected:
    // The library must be initialised before its logic module is fetched. No server is contacted:
    // the store is filled directly, and setting loggedIn stands in for a login so that the list
    // exports answer.
    void SetUp() override {
        ASSERT_EQ(P_Client_Init(nullptr, nullptr), 0);
        m_core = CSDKContext::Instance().GetLogicMdl();
        Load(m_core->Store(), true);
        m_core->Store().loggedIn.store(1);
    }
    void TearDown() override {
        // The fixture's share of the module is given up before the library is cleaned up, so the
        // test does not keep the module alive past that point.
        m_core.reset();
        P_Client_ClearUp();
    }
    std::shared_ptr<CLogicMdl> m_core;
};

TEST_F(DeviceExportsTest, OrganisationTextAndItsLength) {
    std::vector<char> big(1 << 16);
    int printed = P_Client_GetDevices(big.data(), static_cast<int>(big.size()));
    ASSERT_GT(printed, 0);
    // The length reported covers the servers' texts and the library's own print of the tree.
    const int received = static_cast<int>(ServerOne().size() + ServerTwo().size());
    // The reported length is the larger of the two, so it is an upper bound for a buffer and may
    // exceed what is printed.
    EXPECT_EQ(P_Client_GetDevicesLen(), std::max(printed, received));
    EXPECT_EQ(static_cast<size_t>(printed), strlen(big.data()));
    EXPECT_NE(std::string(big.data()).find("id=\"bus-77\""), std::string::npos);
    // The returned count leaves out the terminator, so printed + 1 bytes is the smallest buffer
    // that works. With exactly printed bytes the call fails with -1 instead of cutting the text.
    std::vector<char> exact(static_cast<size_t>(printed) + 1);
    EXPECT_EQ(P_Client_GetDevices(exact.data(), printed + 1), printed);
    EXPECT_EQ(P_Client_GetDevices(exact.data(), printed), -1);
    EXPECT_EQ(P_Client_GetDevices(nullptr, 100), -1);
}

TEST_F(DeviceExportsTest, DeviceListFillsAtMostWhatTheCallerHolds) {
    int count = -1;
    ASSERT_EQ(P_Client_GetDeviceCount(&count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(P_Client_GetDeviceCount(nullptr), P_CLIENT_ERR_BAD_ARGUMENT);

    // Six elements for five devices, prefilled with a known byte, so that a write past the
    // reported count or into a field that should be left alone can be seen.
    std::vector<OrvDevice_Info> list(6);
    memset(list.data(), 0x5A, sizeof(OrvDevice_Info) * list.size());
    // The capacity goes in as the room the caller has and comes back as the number of elements
    // filled: 2 in gives 2 out, while 6 in gives 5 out below.
    int capacity = 2;
    ASSERT_EQ(P_Client_GetDeviceList(list.data(), &capacity), 0);
    EXPECT_EQ(capacity, 2);
    EXPECT_EQ(std::string(list[0].deviceId), kLongDevice) << "31 characters, terminated";
    EXPECT_EQ(std::string(list[0].channelIds[0]), kLongChannel);
    EXPECT_STREQ(list[1].deviceId, "bus-01");
    EXPECT_EQ(static_cast<unsigned char>(list[2].deviceId[0]), 0x5A) << "third element untouched";

    capacity = 6;
    ASSERT_EQ(P_Client_GetDeviceList(list.data(), &capacity), 0);
    EXPECT_EQ(capacity, 5);
    const OrvDevice_Info& bus = list[1];
    EXPECT_EQ(bus.vendor, 2);
    EXPECT_EQ(bus.deviceType, 2);
    EXPECT_EQ(bus.channelCount, 4);
    EXPECT_EQ(bus.alarmInCount, 2);
    EXPECT_EQ(bus.alarmOutCount, 1);
    EXPECT_STREQ(bus.title, "Bus 01");
    EXPECT_STREQ(bus.channelIds[1], "bus-01-c2");
    EXPECT_STREQ(bus.channelIds[3], "");
    // The list follows id order across servers: bus-77 from server 2 stands right after bus-01,
    // ahead of server 1's cam-09.
    EXPECT_STREQ(list[2].deviceId, "bus-77");
    EXPECT_EQ(static_cast<unsigned char>(list[5].deviceId[0]), 0x5A);
    EXPECT_EQ(static_cast<unsigned char>(bus.reserved[0]), 0x5A) << "the tail is not written";

    // No room is not an error: the call succeeds and reports zero elements.
    capacity = 0;
    ASSERT_EQ(P_Client_GetDeviceList(list.data(), &capacity), 0);
    EXPECT_EQ(capacity, 0);
}

TEST_F(DeviceExportsTest, ChannelInfoAndDeviceStatus) {
    OrvChannel_Info info;
    memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(P_Client_GetChannelInfo("wide-33", &info), -1);
    EXPECT_EQ(static_cast<unsigned char>(info.channelId[0]), 0x5A) << "left untouched";
    ASSERT_EQ(P_Client_GetChannelInfo("bus-01-c3", &info), 0);
    EXPECT_STREQ(info.channelId, "bus-01-c3");
    EXPECT_EQ(info.index, 2);
    EXPECT_STREQ(info.deviceId, "bus-01");
    // This export returns the whole 40-character title, while GetChannelNameByIndex cuts the same
    // one to 31.
    EXPECT_EQ(std::string(info.title), std::string(40, 'T'));

    m_core->Store().SetDeviceStatus("bus-01", 1);
    // A stored status of 3 is reported as 0, the same as cam-09, which has no status at all. An id
    // that is no device, including a channel id, gives -53, and null gives -52.
    m_core->Store().SetDeviceStatus("wide", 3);
    struct Case {
        const char* id;
        int result;
    };
    for (Case c : {Case{"bus-01", 1}, Case{"wide", 0}, Case{"cam-09", 0}, Case{"nobody", -53},
                   Case{"bus-01-c1", -53}, Case{nullptr, -52}}) {
        EXPECT_EQ(P_Client_GetDeviceStatus(c.id), c.result) << (c.id ? c.id : "null");
    }
}

TEST_F(DeviceExportsTest, LosingTheSessionClosesTheListsButNotTheLookups) {
    // Only the flag changes and the loaded organisation stays in the store, so channel and status
    // lookups can still answer.
    m_core->Store().loggedIn.store(0);
    int count = 0;
    EXPECT_EQ(P_Client_GetDevicesLen(), P_CLIENT_ERR_NOT_LOGGED_IN);
    EXPECT_EQ(P_Client_GetDeviceCount(&count), P_CLIENT_ERR_NOT_LOGGED_IN);
    OrvChannel_Info info;
    EXPECT_EQ(P_Client_GetChannelInfo("bus-01-c1", &info), 0);
    // The 0 means a known device with no status set; an unknown one would give -53.
    EXPECT_EQ(P_Client_GetDeviceStatus("bus-01"), 0);
}

}  // namespace
