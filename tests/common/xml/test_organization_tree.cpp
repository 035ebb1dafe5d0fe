// The organisation tree: child maps, cursors, clone, copy and merge.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/xml/OrganizationTree.h"
#include "common/xml/XmlText.h"

namespace {

// Returns a heap node that the caller owns until an Add call accepts it. The id stored here and
// the key given to AddDevice are separate arguments, so callers pass the same text twice to keep
// them equal.
CYQDevice* MakeDevice(const char* id, const char* title, const char* rights) {
    auto* d = new CYQDevice;
    xmltext::CopyField(d->id, id);
    xmltext::CopyField(d->title, title);
    d->rights.Parse(rights);
    return d;
}

CYQDepartment* MakeDepartment(uint32_t id) {
    auto* d = new CYQDepartment;
    d->id = id;
    return d;
}

// Walks with the cursor kept inside the node, which is why the reference is not const. The walk
// leaves that cursor at the end, so a caller in the middle of its own walk would lose its place.
std::vector<std::string> DeviceIds(CYQXmlNode& node) {
    std::vector<std::string> ids;
    for (CYQDevice* d = node.GetFirstDevice(); d; d = node.GetNextDevice()) ids.push_back(d->id);
    return ids;
}

TEST(OrganizationTree, AddRefusesDuplicatesAndNullsAndLeavesTheNodeToTheCaller) {
    CYQOrganization org;
    CYQDevice* first = MakeDevice("A1", "first", "");
    ASSERT_EQ(0, org.AddDevice("A1", first));
    EXPECT_EQ(&org, first->GetParent());

    // A refused node stays with the caller, so the unique_ptr has to free it. Had the add been
    // accepted, the tree and the pointer would both own it.
    std::unique_ptr<CYQDevice> second(MakeDevice("A1", "second", ""));
    EXPECT_EQ(-1, org.AddDevice("A1", second.get()));
    EXPECT_EQ(nullptr, second->GetParent());
    EXPECT_EQ(first, org.FindDevice("A1"));
    EXPECT_STREQ("first", org.FindDevice("A1")->title);

    // A null key and a null node are refused with the same -1 as a duplicate, and the count below
    // shows that none of these attempts left an entry behind.
    EXPECT_EQ(-1, org.AddDevice(nullptr, second.get()));
    EXPECT_EQ(-1, org.AddDevice("B", nullptr));
    EXPECT_EQ(-1, org.AddDepartment(4, nullptr));
    EXPECT_EQ(nullptr, org.FindDevice(nullptr));
    EXPECT_EQ(1, org.GetDeviceCount());
}

TEST(OrganizationTree, EnumerationOrderAndCursorEnd) {
    CYQOrganization org;
    // The keys go in out of order, so the sorted result cannot come from insertion order.
    for (const char* id : {"9", "10", "\xB2\xE2", "A"})
        ASSERT_EQ(0, org.AddDevice(id, MakeDevice(id, "", "")));
    // Byte order: "10" before "9", high bytes after ASCII.
    EXPECT_EQ((std::vector<std::string>{"10", "9", "A", "\xB2\xE2"}), DeviceIds(org));
    // DeviceIds has already run the cursor to the end. Asking again keeps giving null instead of
    // wrapping round, and GetFirstDevice rewinds it: first "10", then "9".
    EXPECT_EQ(nullptr, org.GetNextDevice());
    EXPECT_EQ(nullptr, org.GetNextDevice());
    ASSERT_NE(nullptr, org.GetFirstDevice());
    EXPECT_STREQ("9", org.GetNextDevice()->id);

    // Department keys compare as unsigned numbers, so 9 comes before 10, the reverse of the device
    // texts. 4000000000 lies above the largest signed 32-bit value; read as signed it would be
    // -294967296 and sort first.
    for (uint32_t id : {10u, 9u, 4000000000u})
        ASSERT_EQ(0, org.AddDepartment(id, MakeDepartment(id)));
    std::vector<uint32_t> ids;
    for (CYQDepartment* d = org.GetFirstDepartment(); d; d = org.GetNextDepartment())
        ids.push_back(d->id);
    EXPECT_EQ((std::vector<uint32_t>{9, 10, 4000000000u}), ids);

    CYQOrganization empty;
    EXPECT_EQ(nullptr, empty.GetFirstServer());
    EXPECT_EQ(nullptr, empty.GetNextServer());
}

TEST(OrganizationTree, CursorSurvivesRemovalOfItsMember) {
    CYQOrganization org;
    for (const char* id : {"a", "b", "c"}) org.AddDevice(id, MakeDevice(id, "", ""));
    ASSERT_STREQ("a", org.GetFirstDevice()->id);
    ASSERT_STREQ("b", org.GetNextDevice()->id);
    // The cursor stands on "b" when "b" is removed. The next step must still reach "c", so a loop
    // may remove the member it has just been given. The second removal finds nothing and returns
    // -1.
    EXPECT_EQ(0, org.RemoveDevice("b"));
    EXPECT_EQ(-1, org.RemoveDevice("b"));
    EXPECT_STREQ("c", org.GetNextDevice()->id);
    EXPECT_EQ(nullptr, org.GetNextDevice());
}

TEST(OrganizationTree, IndexMapsRemoveAndClear) {
    CYQDevice device;
    for (int i : {2, 0, 1}) {
        auto* ch = new CYQChannel;
        ch->index = i;
        ASSERT_EQ(0, device.AddChannel(i, ch));
        EXPECT_EQ(&device, ch->GetParent());
    }
    // Index 1 is taken by the loop above, so the twin is refused and remains owned here.
    std::unique_ptr<CYQChannel> twin(new CYQChannel);
    EXPECT_EQ(-1, device.AddChannel(1, twin.get()));
    EXPECT_EQ(-1, device.RemoveChannel(7));
    EXPECT_EQ(0, device.RemoveChannel(1));
    EXPECT_EQ(nullptr, device.FindChannel(1));
    std::vector<int> left;
    // Removing 1 leaves a gap: the remaining channels keep their keys 0 and 2 and are not
    // renumbered.
    for (CYQChannel* c = device.GetFirstChannel(); c; c = device.GetNextChannel())
        left.push_back(c->index);
    EXPECT_EQ((std::vector<int>{0, 2}), left);
    device.ClearChannels();
    EXPECT_EQ(0, device.GetChannelCount());
}

// A device with every kind of content, for clone and copy checks.
CYQDevice* RichDevice(const char* id) {
    CYQDevice* d = MakeDevice(id, "\xB2\xE2 bus", "9001:1,3$9006");
    xmltext::CopyField(d->ip, "fe80::1");
    d->port = 8000;
    d->typeId = 5;
    d->channelCount = 2;
    // Camera and type differ between the two channels, so a clone that repeated one channel or
    // swapped them would be noticed.
    for (int i = 0; i < 2; ++i) {
        auto* ch = new CYQChannel;
        ch->index = i;
        ch->type = i;
        xmltext::CopyField(ch->camera, i ? "rear" : "front");
        d->AddChannel(i, ch);
    }
    auto* alarm = new CYQAlarm;
    alarm->index = 4;
    // Grade 2, type 3 and the alarm output's 6 are distinct, so a copy that mixes up these fields
    // fails the checks on the clone.
    alarm->alertGrade = 2;
    alarm->alertType = 3;
    d->AddAlarm(4, alarm);
    auto* out = new CYQAlarmout;
    out->index = 1;
    out->alertDev = 6;
    d->AddAlarmout(1, out);
    auto* domain = new CYQDomain;
    xmltext::CopyField(domain->id, "dom");
    d->AddDomain("dom", domain);
    return d;
}

TEST(OrganizationTree, CloneIsAFieldByFieldDeepCopy) {
    std::unique_ptr<CYQDevice> original(RichDevice("D1"));
    CYQOrganization owner;
    std::unique_ptr<CYQDevice> clone(original->Clone());
    ASSERT_NE(original.get(), clone.get());
    // A clone belongs to the caller and hangs under no parent until it is added somewhere.
    EXPECT_EQ(nullptr, clone->GetParent());
    EXPECT_EQ(CYQXmlNode::kDevice, clone->GetKind());
    // Compares the raw bytes of the plain field block, which includes whatever follows the
    // terminating zero in a text field. A clone that copied texts only up to their zero could fail
    // here.
    EXPECT_EQ(0, std::memcmp(static_cast<CYQDeviceFields*>(original.get()),
                             static_cast<CYQDeviceFields*>(clone.get()), sizeof(CYQDeviceFields)));
    ASSERT_EQ(2, clone->GetChannelCount());
    EXPECT_STREQ("rear", clone->FindChannel(1)->camera);
    // Equal content at a different address shows that the child was duplicated. A shared child
    // would be freed twice once both devices are destroyed.
    EXPECT_NE(original->FindChannel(1), clone->FindChannel(1));
    ASSERT_NE(nullptr, clone->FindAlarm(4));
    EXPECT_EQ(2, clone->FindAlarm(4)->alertGrade);
    EXPECT_EQ(3, clone->FindAlarm(4)->alertType);
    EXPECT_EQ(6, clone->FindAlarmout(1)->alertDev);
    ASSERT_NE(nullptr, clone->FindDomain("dom"));
    EXPECT_NE(original->FindDomain("dom"), clone->FindDomain("dom"));
}

TEST(OrganizationTree, CopyChildrenAndCopyFrom) {
    CYQOrganization source;
    source.grade = 4;
    source.modifiedTime = 77;
    source.id = 9;
    source.AddDevice("D1", RichDevice("D1"));
    // The device sits inside a department, so the copy has to descend from organisation to
    // department to device to channels, not just one level.
    CYQDepartment* dept = MakeDepartment(3);
    dept->AddDevice("D2", RichDevice("D2"));
    source.AddDepartment(3, dept);

    CYQOrganization target;
    // This device serves two checks: a failed CopyChildren(nullptr) must leave it in place, and a
    // successful CopyFrom must drop it, because copying replaces the old children instead of
    // adding to them.
    target.AddDevice("old", MakeDevice("old", "", ""));
    EXPECT_EQ(-1, target.CopyChildren(nullptr));
    EXPECT_NE(nullptr, target.FindDevice("old"));

    ASSERT_EQ(0, target.CopyFrom(&source));
    EXPECT_EQ(4, target.grade);
    EXPECT_EQ(77u, target.modifiedTime);
    EXPECT_EQ(9u, target.id);
    EXPECT_EQ(nullptr, target.FindDevice("old"));
    ASSERT_NE(nullptr, target.FindDepartment(3));
    ASSERT_NE(nullptr, target.FindDepartment(3)->FindDevice("D2"));
    EXPECT_EQ(2, target.FindDepartment(3)->FindDevice("D2")->GetChannelCount());
    EXPECT_EQ(-1, target.CopyFrom(nullptr));
    // Emptying the target must not touch the source, which holds only if the copied children are
    // separate nodes.
    target.ClearChildren();
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_FALSE(source.IsEmpty());
}

TEST(OrganizationTree, MergeTakesUnionRightsAndOnlyKnownDepartments) {
    CYQOrganization target;
    target.grade = 5;
    target.modifiedTime = 100;
    CYQDepartment* t3 = MakeDepartment(3);
    // Device "D" exists on both sides, so this is the case where two nodes are combined: the
    // target keeps its own title, and only the rights grow.
    t3->AddDevice("D", MakeDevice("D", "target title", "9001:1"));
    target.AddDepartment(3, t3);
    auto* keptDomain = new CYQDomain;
    target.AddDomain("x", keptDomain);

    CYQOrganization source;
    source.grade = 2;
    source.modifiedTime = 0;
    CYQDepartment* s3 = MakeDepartment(3);
    s3->AddDevice("D", MakeDevice("D", "source title", "9001:2$9002:5"));
    s3->AddDevice("E", MakeDevice("E", "new", "9005"));
    source.AddDepartment(3, s3);
    // The target has no department 8, so this one is skipped together with its device "F". Device
    // "E" is new too, but its department 3 is known, so it is taken over.
    CYQDepartment* s8 = MakeDepartment(8);
    s8->AddDevice("F", MakeDevice("F", "", ""));
    source.AddDepartment(8, s8);
    source.AddDomain("y", new CYQDomain);
    auto* server = new CYQServer;
    server->rights.Parse("9010");
    source.AddServer("S", server);

    ASSERT_EQ(0, mergeOrganization(&target, &source));
    // The source's grade 2 and time 0 do not displace 5 and 100. The second merge below brings 9
    // and 200, and both are taken.
    EXPECT_EQ(5, target.grade);
    EXPECT_EQ(100u, target.modifiedTime);
    const CYQDevice* d = target.FindDepartment(3)->FindDevice("D");
    EXPECT_STREQ("target title", d->title);
    // The union works per right: 9001 has channel 1 in the target and 2 in the source, giving
    // 9001:1,2, and 9002:5 is added whole.
    EXPECT_EQ("9001:1,2$9002:5", d->rights.Format());
    EXPECT_NE(nullptr, target.FindDepartment(3)->FindDevice("E"));
    EXPECT_EQ(nullptr, target.FindDepartment(8));
    // Domains are not merged: "y" stays out, and "x" is still the very same node.
    EXPECT_EQ(nullptr, target.FindDomain("y"));
    EXPECT_EQ(keptDomain, target.FindDomain("x"));
    ASSERT_NE(nullptr, target.FindServer("S"));
    EXPECT_NE(server, target.FindServer("S"));  // a clone
    // The source must come out unchanged, since the union is written to the target's device alone.
    EXPECT_EQ("9001:2$9002:5", source.FindDepartment(3)->FindDevice("D")->rights.Format());

    source.grade = 9;
    source.modifiedTime = 200;
    ASSERT_EQ(0, mergeOrganization(&target, &source));
    EXPECT_EQ(9, target.grade);
    EXPECT_EQ(200u, target.modifiedTime);
    EXPECT_EQ(-1, mergeOrganization(nullptr, &source));
    EXPECT_EQ(-1, mergeNode(&target, nullptr));
}

}  // namespace
