#include "media/WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(WorkQueueTest, CountsFixedEntriesAndDropsOldestWhenFull)
{
    WorkQueue q(3);
    EXPECT_EQ(q.GetCount(), 2);
    EXPECT_TRUE(q.IsEmpty());
    for (int i = 0; i < 5; ++i) {
        auto r = std::make_unique<MediaRecord>();
        r->info.nSequence = i;
        q.Push(std::move(r));
    }
    EXPECT_EQ(q.GetCount(), 5);
    EXPECT_EQ(q.GetDropped(), 2u);
    EXPECT_TRUE(q.GetEvent().IsSet());
    EXPECT_EQ(q.Pop()->info.nSequence, 2);
    q.Clear();
    EXPECT_EQ(q.GetCount(), 2);
    EXPECT_EQ(q.Pop(), nullptr);
}

TEST(WorkQueueTest, FifoUnderProducerConsumerStress)
{
    WorkQueue q(0); // unbounded: every entry must arrive, in order
    constexpr int kCount = 20000;
    std::atomic<bool> failed{false};
    std::thread consumer([&] {
        int expected = 0;
        while (expected < kCount) {
            q.Wait(std::chrono::milliseconds(10));
            while (auto r = q.Pop()) {
                if (r->info.nSequence != expected)
                    failed = true;
                ++expected;
            }
            q.ResetEvent();
            // An entry pushed between the last Pop and the reset still counts.
            if (!q.IsEmpty())
                q.SetEvent();
        }
    });
    for (int i = 0; i < kCount; ++i) {
        auto r = std::make_unique<MediaRecord>();
        r->info.nSequence = i;
        q.Push(std::move(r));
    }
    consumer.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(q.GetCount(), 2);
}
