// The grammar of the "rights" attribute.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "common/xml/OrganizationTree.h"

namespace {

// A row is parsed into a fresh object and then probed over codes 9000 to 9011 and channels 0 to
// 33. The sweep takes in values outside the grammar, so a flag or channel set by mistake fails the
// row just as a missing one does.
TEST(Rights, GrammarTable) {
    struct Case {
        const char* text;
        // Becomes 1 as soon as the text holds a part that is not empty, even if its code is
        // unknown: "8000:1$9011" gives 1 with no flags, while "$$" gives 0.
        int hasRights;
        std::set<int> flags;
        std::set<std::pair<int, int>> channels;  // (code, channel)
        // Format writes its own order, not that of the text: "9010:4,4,2$9003:7" comes back as
        // "9003:7$9010:2,4", with the repeated channel written once.
        const char* written;
    } cases[] = {
        {"", 0, {}, {}, ""},
        {"$$", 0, {}, {}, ""},
        {"9001:1,2,32$9005",
         1,
         {9001, 9005},
         {{9001, 1}, {9001, 2}, {9001, 32}},
         "9001:1,2,32$9005"},
        {"9001:33,0", 1, {9001}, {}, "9001"},
        {"9001", 1, {9001}, {}, "9001"},
        {"$$9002$", 1, {9002}, {}, "9002"},
        {"9001:00012", 1, {9001}, {{9001, 1}}, "9001:1"},       // fifth character dropped
        {"9001:123456", 1, {9001}, {{9001, 6}}, "9001:6"},      // 1234 taken, 5 dropped
        {"9005:1,2$9006:3", 1, {9005, 9006}, {}, "9005$9006"},  // flag-only codes
        {"8000:1$9011", 1, {}, {}, ""},                         // unknown codes
        {"9010:4,4,2$9003:7",
         1,
         {9010, 9003},
         {{9010, 2}, {9010, 4}, {9003, 7}},
         "9003:7$9010:2,4"},
        {"9007:-1,4294967297,3", 1, {9007}, {{9007, 3}}, "9007:3"},
        {"4294976297:1", 1, {}, {}, ""},  // 2^32 + 9001 does not wrap
        {"00000000000000000009002:5", 1, {9002}, {{9002, 5}}, "9002:5"},  // long code part
        {"9004:1,,2", 1, {9004}, {{9004, 1}, {9004, 2}}, "9004:1,2"},
    };
    for (const Case& c : cases) {
        CYQRights r;
        r.Parse(c.text);
        EXPECT_EQ(c.hasRights, r.hasRights) << c.text;
        for (int code = 9000; code <= 9011; ++code) {
            EXPECT_EQ(c.flags.count(code) == 1, r.Has(code)) << c.text << " code " << code;
            for (int ch = 0; ch <= 33; ++ch)
                EXPECT_EQ(c.channels.count({code, ch}) == 1, r.HasChannel(code, ch))
                    << c.text << " code " << code << " channel " << ch;
        }
        EXPECT_EQ(c.written, r.Format()) << c.text;
    }
}

TEST(Rights, FlagOrderAndMerge) {
    CYQRights a;
    a.Parse("9002:3");
    // The flags are kept in the order 9001, 9003, 9004, 9002, ...
    EXPECT_EQ(1, a.flags[3]);
    // Indexing by code minus 9001 would put 9002 here. The place belongs to 9003, which was not in
    // the text.
    EXPECT_EQ(0, a.flags[1]);
    CYQRights b;
    b.Parse("9001:1,2,5$9005");
    a.Merge(b);
    EXPECT_EQ(1, a.hasRights);
    EXPECT_EQ("9001:1,2,5$9002:3$9005", a.Format());
    // Merging is a union, so an empty set takes nothing away.
    CYQRights none;
    a.Merge(none);
    EXPECT_EQ("9001:1,2,5$9002:3$9005", a.Format());
    // Channels 33 and 0 lie outside 1 to 32, and 9005 is a code without channels, so none of the
    // three calls may change the text.
    a.SetChannel(9001, 33);
    a.SetChannel(9005, 1);
    a.SetChannel(9001, 0);
    EXPECT_EQ("9001:1,2,5$9002:3$9005", a.Format());
}

}  // namespace
