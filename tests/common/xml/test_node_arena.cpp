// Node memory in blocks: nodes made while a text is read outlive the read, move between trees
// and are freed one by one on any thread, like nodes from the heap.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/xml/NodeArena.h"
#include "common/xml/OrganizationTree.h"
#include "tools/platform-sim/cms/SimSampleOrg.h"

#if defined(__SANITIZE_ADDRESS__)
#define ARENA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_TEST_ASAN 1
#endif
#endif
#ifdef ARENA_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

bool Aligned(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

TEST(NodeArena, AllocationsInAndOutsideABatchAreAlignedDistinctAndFreedInAnyOrder) {
    std::vector<void*> nodes;
    nodes.push_back(nodearena::Allocate(40));  // from the heap: no batch runs
    {
        const nodearena::Batch outer;
        // Enough to fill several blocks, in sizes from a channel's to past the carved ones.
        for (std::size_t size : {24, 400, 1800, 70000}) {
            for (int i = 0; i < 300; ++i) {
                void* p = nodearena::Allocate(size);
                std::memset(p, 0xA5, size);
                nodes.push_back(p);
            }
        }
        const nodearena::Batch inner;
        nodes.push_back(nodearena::Allocate(100));
    }
    nodes.push_back(nodearena::Allocate(40));
    for (void* p : nodes) EXPECT_TRUE(Aligned(p));
    // Every other one here, the rest on another thread, last ones first.
    for (std::size_t i = 0; i < nodes.size(); i += 2) nodearena::Release(nodes[i]);
    std::thread([&nodes] {
        for (std::size_t i = nodes.size(); i-- > 0;) {
            if (i % 2 == 1)
                nodearena::Release(nodes[i]);
        }
    }).join();
    nodearena::Release(nullptr);
}

// Nodes carved from one block are fenced from each other as heap nodes are: a byte past a node,
// a header, the room not yet carved and a freed node are poisoned; the node itself is not.
TEST(NodeArena, UnderAddressSanitizerOnlyLiveNodesOfABlockMayBeTouched) {
#ifndef ARENA_TEST_ASAN
    GTEST_SKIP() << "built without AddressSanitizer";
#else
    auto poisoned = [](const void* p) { return __asan_address_is_poisoned(p) != 0; };
    const nodearena::Batch batch;
    char* first = static_cast<char*>(nodearena::Allocate(21));
    char* second = static_cast<char*>(nodearena::Allocate(40));
    char* third = static_cast<char*>(nodearena::Allocate(40));
    ASSERT_GT(second, first);  // carved one after another from the same block
    ASSERT_LT(second - first, 128);
    EXPECT_EQ(nullptr, __asan_region_is_poisoned(first, 21));
    EXPECT_EQ(nullptr, __asan_region_is_poisoned(second, 40));
    EXPECT_TRUE(poisoned(first + 21));  // the byte after the node
    EXPECT_TRUE(poisoned(second - 1));  // the next node's header
    EXPECT_TRUE(poisoned(third + 40));  // the room not yet carved
    EXPECT_TRUE(poisoned(third + 40 + 4096));
    nodearena::Release(second);
    EXPECT_TRUE(poisoned(second));  // freed, though its block lives on
    EXPECT_FALSE(poisoned(first));
    EXPECT_FALSE(poisoned(third));
    nodearena::Release(first);
    nodearena::Release(third);
#endif
}

TEST(NodeArena, ParsedNodesMoveBetweenTreesAndAreFreedOneByOneOnAnotherThread) {
    const std::string text = BuildOrganizationOfSize(250);
    auto piece = std::make_unique<CYQOrganization>(OrgDialect::kSdk);
    ASSERT_EQ(0, piece->Parse(text.c_str()));
    CYQOrganization merged(OrgDialect::kSdk);
    merged.TakeFrom(*piece);
    piece.reset();
    const int departments = merged.GetDepartmentCount();
    ASSERT_GT(departments, 1);
    CYQOrganization copy(OrgDialect::kSdk);
    ASSERT_EQ(0, copy.CopyFrom(&merged));

    // One department goes on its own, the rest with the tree on another thread; the copy stays.
    ASSERT_EQ(0, merged.RemoveDepartment(merged.GetFirstDepartment()->id));
    std::thread([&merged] { merged.ClearChildren(); }).join();
    EXPECT_TRUE(merged.IsEmpty());
    EXPECT_EQ(departments, copy.GetDepartmentCount());
}

}  // namespace
