// Reference counts, send-row recycling, locks and the in-process event.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sdk/protocol/base/DataRow.h"
#include "sdk/protocol/base/SyncPrimitives.h"

namespace {

// Counts its destructions in an int owned by the test, because the object itself can no longer be
// asked after its last release. The int must outlive the object.
class Tracked : public PQ_IAddRefAble {
public:
    explicit Tracked(int* destroyed) : m_destroyed(destroyed) {}
    ~Tracked() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

// A new object has count 0 and belongs to nobody, so the creator must take a reference first.
// AddRef and Release return the new count, and the Release that returns 0 has already run the
// destructor.
TEST(RefCount, LastReleaseDestroysAndCountsStartAtZero) {
    int destroyed = 0;
    auto* object = new Tracked(&destroyed);
    EXPECT_EQ(object->GetRefCount(), 0);
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCount, CountIsExactUnderConcurrentAddRefRelease) {
    int destroyed = 0;
    auto* object = new Tracked(&destroyed);
    // This reference is held until the threads are done. Without it the count could fall to 0
    // between a thread's pairs and the object would be destroyed while the others still use it.
    object->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < 10000; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(destroyed, 0);
    // 40000 balanced pairs must leave the one reference of the test. A count that is not atomic
    // would lose updates here.
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(DataRowPool, ReleasedRowReturnsToPoolAndIsHandedOutAgain) {
    DataRowPool pool;
    DataRow* row = pool.Get();
    ASSERT_NE(row, nullptr);
    // The row carries its pool, which is how its last Release finds the way back to the free rows.
    EXPECT_EQ(row->pool, &pool);
    EXPECT_EQ(row->GetRefCount(), 0);
    row->AddRef();
    row->AddRef();
    EXPECT_EQ(row->Release(), 1);
    EXPECT_EQ(pool.FreeCount(), 0u);
    EXPECT_EQ(row->Release(), 0);
    EXPECT_EQ(pool.FreeCount(), 1u);
    DataRow* again = pool.Get();
    // The same address proves recycling. The count is 0 again as for a fresh row, so the next user
    // takes its own first reference.
    EXPECT_EQ(again, row);
    EXPECT_EQ(again->GetRefCount(), 0);
    EXPECT_EQ(pool.FreeCount(), 0u);
    again->AddRef();
    again->Release();  // back to the pool, freed with it

    // A row without a pool is destroyed by its last release (ASan would report a leak).
    auto* loose = new DataRow();
    loose->AddRef();
    EXPECT_EQ(loose->Release(), 0);
}

// Destroying and closing may be repeated: the second Destroy answers false, and the second Close
// leaves the closed mark at 1 and the handle null.
TEST(Locks, DestroyAndCloseDoTheirWorkOnce) {
    CSectionLock lock;
    EXPECT_TRUE(lock.Destroy());
    EXPECT_FALSE(lock.Destroy());
    EXPECT_TRUE(lock.IsDestroyed());

    CEventHandle event;
    ASSERT_EQ(CreateNullDaclEvent(&event, true), 0);
    ASSERT_NE(event.handle, nullptr);
    event.Close();
    EXPECT_EQ(event.handle, nullptr);
    EXPECT_EQ(event.closed, 1);
    event.Close();
    EXPECT_EQ(event.closed, 1);
}

TEST(Locks, ThreadMutexIsReentrantAndExcludesOtherThreads) {
    auto* mutex = new CThreadMutex();
    // This reference keeps the mutex alive for both threads; it is dropped only after the join,
    // when the other thread has left Unlock.
    mutex->AddRef();
    EXPECT_EQ(mutex->Lock(), 0);
    EXPECT_EQ(mutex->Lock(), 0);  // the holder may enter again
    std::atomic<bool> entered{false};
    std::thread other([&] {
        mutex->Lock();
        entered = true;
        mutex->Unlock();
    });
    // Two locks need two unlocks, so the mutex is still held after this one. The check that
    // follows cannot fail just because the other thread is slow, since the flag is then false too.
    mutex->Unlock();
    EXPECT_FALSE(entered.load()) << "another thread entered while the lock was still held";
    mutex->Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
    mutex->Release();

    CNullMutex none;
    EXPECT_EQ(none.Lock(), 0);
    EXPECT_EQ(none.Unlock(), 0);
}

// The flag given at creation picks the kind: true makes an event that stays set until Reset, false
// one whose successful wait clears it. Both start unset.
TEST(Event, ManualAndAutoResetSemantics) {
    CEventHandle manual;
    CEventHandle autoReset;
    ASSERT_EQ(CreateNullDaclEvent(&manual, true), 0);
    ASSERT_EQ(CreateNullDaclEvent(&autoReset, false), 0);
    EXPECT_FALSE(manual.handle->Wait(0));
    manual.handle->Set();
    EXPECT_TRUE(manual.handle->Wait(0));
    EXPECT_TRUE(manual.handle->Wait(0)) << "a manual-reset event stays set";
    manual.handle->Reset();
    EXPECT_FALSE(manual.handle->Wait(0));

    autoReset.handle->Set();
    EXPECT_TRUE(autoReset.handle->Wait(0));
    EXPECT_FALSE(autoReset.handle->Wait(0)) << "an auto-reset event is reset by the wait";

    // The set may come before the wait begins or during it. The event keeps it until a wait takes
    // it, so both orders end the same way.
    std::thread setter([&] { autoReset.handle->Set(); });
    EXPECT_TRUE(autoReset.handle->Wait(-1));
    setter.join();
}

}  // namespace
