// The data store's locked table: put, get, take, remove and the walks, alone and from threads
// that put and remove the same keys at once.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sdk/core/store/LockedTable.h"

namespace {

// A record that is torn when its two halves differ.
struct Pair {
    int first = 0;
    int second = 0;
};

TEST(LockedTable, PutReplacesAndGetCopiesOut) {
    CLockedTable<std::string, int> table;
    EXPECT_FALSE(table.Get("a", nullptr));
    EXPECT_EQ(table.GetOr("a", 7), 7);
    table.Put("a", 1);
    const int* where = table.Find("a");
    table.Put("a", 2);
    int value = 0;
    EXPECT_TRUE(table.Get("a", &value));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(table.Find("a"), where) << "a replaced value stays where it was";
    EXPECT_TRUE(table.Get("a", nullptr));
    EXPECT_TRUE(table.Remove("a"));
    EXPECT_FALSE(table.Remove("a"));
    EXPECT_EQ(table.Find("a"), nullptr);
}

TEST(LockedTable, TakeMovesTheValueOutAndRemovesIt) {
    CLockedTable<int, std::vector<int>> table;
    table.Put(3, {1, 2, 3});
    std::vector<int> taken;
    EXPECT_TRUE(table.Take(3, &taken));
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(table.Take(3, &taken));
    EXPECT_FALSE(table.Get(3, nullptr));
}

TEST(LockedTable, WithChangesInPlaceAndSkipsAnAbsentKey) {
    CLockedTable<int, int> table;
    bool ran = false;
    EXPECT_FALSE(table.With(1, [&](int&) { ran = true; }));
    EXPECT_FALSE(ran);
    table.Put(1, 10);
    EXPECT_TRUE(table.With(1, [](int& v) { v += 5; }));
    EXPECT_EQ(table.GetOr(1, 0), 15);
}

TEST(LockedTable, ForEachWalksInKeyOrder) {
    CLockedTable<int, int> table;
    for (int key : {5, 1, 3}) {
        table.Put(key, key * 10);
    }
    std::vector<int> keys;
    table.ForEach([&](int key, int value) {
        EXPECT_EQ(value, key * 10);
        keys.push_back(key);
    });
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 5}));
    table.Clear();
    keys.clear();
    table.ForEach([&](int key, int) { keys.push_back(key); });
    EXPECT_TRUE(keys.empty());
}

// Two writers put, change and remove the same keys while a reader copies and walks: no reader
// ever sees a torn record, and every entry left at the end is whole.
TEST(LockedTable, ConcurrentPutAndRemoveNeverTearARecord) {
    constexpr int kKeys = 16;
    constexpr int kRounds = 2000;
    CLockedTable<int, Pair> table;
    std::atomic<int> torn{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&table, w] {
            for (int round = 0; round < kRounds; ++round) {
                const int key = (round + w) % kKeys;
                table.Put(key, Pair{round, round});
                table.With(key, [](Pair& p) { p.second = ++p.first; });
                if (round % 3 == w) {
                    table.Remove(key);
                }
            }
        });
    }
    std::thread reader([&] {
        while (writing.load()) {
            for (int key = 0; key < kKeys; ++key) {
                Pair copy;
                if (table.Get(key, &copy) && copy.first != copy.second) {
                    ++torn;
                }
            }
            table.ForEach([&](int, const Pair& p) {
                if (p.first != p.second) {
                    ++torn;
                }
            });
        }
    });
    for (std::thread& writer : writers) {
        writer.join();
    }
    writing = false;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    table.ForEach([](int key, const Pair& p) { EXPECT_EQ(p.first, p.second) << key; });
}

}  // namespace
