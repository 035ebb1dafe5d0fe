// The playback block buffer: how writes are cut, the fill levels that drive flow control, block
// reuse, and writes that do not fit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/media/playback/ListBuffer.h"

namespace {

// Repeats 23 characters from the seed on. A block of 8192 bytes is 356 rounds and 4 more, so
// neighbouring blocks start with different letters and swapped blocks are noticed.
std::string Bytes(int length, char seed = 'a') {
    std::string s(static_cast<size_t>(length), '\0');
    for (int i = 0; i < length; ++i) {
        s[static_cast<size_t>(i)] = static_cast<char>(seed + i % 23);
    }
    return s;
}

// Reads every block in order.
std::string Drain(CListBuffer& buffer, std::vector<int>* sizes = nullptr) {
    std::string all;
    // Peek leaves the block in place and returns null once the buffer is empty, so PopBlock is
    // what moves the loop on.
    while (const char* p = buffer.Peek()) {
        const int n = buffer.PeekLength();
        // Length and bytes are taken before the pop, because a popped block may be used again for
        // later writes.
        all.append(p, static_cast<size_t>(n));
        if (sizes) {
            sizes->push_back(n);
        }
        buffer.PopBlock();
    }
    return all;
}

}  // namespace

TEST(ListBuffer, WritesAreCutIntoBlocksAndReadInOrder) {
    // The first number limits the popped blocks kept for reuse, and the second limits the blocks
    // holding data.
    CListBuffer buffer(20, 2000);
    const std::string first = Bytes(20000), second = Bytes(5, 'x');
    ASSERT_EQ(buffer.Write(first.data(), 20000), 1);
    ASSERT_EQ(buffer.Write(second.data(), 5), 1);
    EXPECT_EQ(buffer.StoredBytes(), 20005);
    std::vector<int> sizes;
    EXPECT_EQ(Drain(buffer, &sizes), first + second);
    // 20000 is 8192 + 8192 + 3616. The 5 bytes of the second write get a block of their own and do
    // not fill up the third one.
    EXPECT_EQ(sizes, (std::vector<int>{8192, 8192, 3616, 5}));
    EXPECT_EQ(buffer.StoredBytes(), 0);
    EXPECT_EQ(buffer.Peek(), nullptr);
    EXPECT_EQ(buffer.PeekLength(), 0);
    EXPECT_EQ(buffer.Write(nullptr, 0), 1) << "an empty write stores nothing";
    EXPECT_EQ(buffer.DataBlocks(), 0u);
    // A null pointer is accepted for an empty write but refused as soon as a length comes with it.
    EXPECT_EQ(buffer.Write(nullptr, 3), 0);
}

TEST(ListBuffer, FillLevelsFollowTheBlockCount) {
    struct Row {
        int blocks;
        int level;
    };
    // The rows sit on both sides of each limit: 200 blocks still count as low and 201 do not,
    // while 1499 are middle and 1500 high.
    const Row rows[] = {{0, CListBuffer::kFillLow},      {200, CListBuffer::kFillLow},
                        {201, CListBuffer::kFillMiddle}, {1499, CListBuffer::kFillMiddle},
                        {1500, CListBuffer::kFillHigh},  {1600, CListBuffer::kFillHigh}};
    const std::string block = Bytes(CListBuffer::kBlockBytes);
    for (const Row& row : rows) {
        CListBuffer buffer(20, 2000);
        for (int i = 0; i < row.blocks; ++i) {
            // Writes exactly one full block, so the number of writes equals the number of blocks.
            ASSERT_EQ(buffer.Write(block.data(), CListBuffer::kBlockBytes), 1);
        }
        EXPECT_EQ(buffer.FillLevel(), row.level) << row.blocks << " blocks";
    }
}

TEST(ListBuffer, PoppedBlocksAreKeptUpToTheFreeCap) {
    CListBuffer buffer(20, 2000);
    const std::string data = Bytes(25 * CListBuffer::kBlockBytes);
    ASSERT_EQ(buffer.Write(data.data(), static_cast<int>(data.size())), 1);
    for (int i = 0; i < 25; ++i) {
        buffer.PopBlock();
        // Grows by one with each pop up to 20; the last five popped blocks are not kept.
        EXPECT_EQ(buffer.FreeBlocks(), static_cast<size_t>(std::min(i + 1, 20))) << i;
    }
    buffer.Clear();
    EXPECT_EQ(buffer.FreeBlocks(), 0u);
}

// A write that would pass the cap stores nothing, so retrying it whole cannot duplicate data.
TEST(ListBuffer, AWriteThatDoesNotFitStoresNothing) {
    // A cap of four data blocks, small enough to reach with two writes.
    CListBuffer buffer(20, 4);
    const std::string two = Bytes(2 * CListBuffer::kBlockBytes, 'k');
    // One byte short of three blocks still needs three, and with the two stored already that would
    // make five.
    const std::string three = Bytes(3 * CListBuffer::kBlockBytes - 1, 'p');
    ASSERT_EQ(buffer.Write(two.data(), static_cast<int>(two.size())), 1);
    EXPECT_EQ(buffer.Write(three.data(), static_cast<int>(three.size())), 0);
    EXPECT_EQ(buffer.DataBlocks(), 2u);
    EXPECT_EQ(buffer.StoredBytes(), static_cast<int>(two.size()));
    buffer.PopBlock();
    buffer.PopBlock();
    // With both old blocks popped, three fit below the cap of four.
    ASSERT_EQ(buffer.Write(three.data(), static_cast<int>(three.size())), 1);
    EXPECT_EQ(Drain(buffer), three) << "the retried write appears once";
}
