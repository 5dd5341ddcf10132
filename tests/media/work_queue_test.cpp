#include "media/WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::unique_ptr<MediaRecord> Numbered(int n)
{
    auto r = std::make_unique<MediaRecord>();
    r->info.nSequence = n;
    return r;
}

} // namespace

TEST(WorkQueueTest, CountsFixedEntriesAndDropsOldestWhenFull)
{
    WorkQueue q(3);
    EXPECT_EQ(q.GetCount(), 2);
    EXPECT_TRUE(q.IsEmpty());
    for (int i = 0; i < 5; ++i)
        q.Push(Numbered(i));
    EXPECT_EQ(q.GetCount(), 5);
    EXPECT_EQ(q.GetDropped(), 2u);
    // Waiting entries are taken at once, oldest first, with the count before the take.
    int count = 0;
    auto r = q.PopWait(1h, &count);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->info.nSequence, 2);
    EXPECT_EQ(count, 5);
    q.Clear();
    EXPECT_EQ(q.GetCount(), 2);
    EXPECT_EQ(q.Pop(), nullptr);
}

TEST(WorkQueueTest, WaitEndsWithTheFirstEntryOrAWake)
{
    WorkQueue q;
    // A consumer blocked on an empty queue gets the first entry pushed.
    auto waiting = std::async(std::launch::async, [&] { return q.PopWait(1h); });
    q.Push(Numbered(7));
    auto r = waiting.get();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->info.nSequence, 7);

    // A wake ends a wait without an entry, whether it comes before or during it.
    q.Wake();
    EXPECT_EQ(q.PopWait(1h), nullptr);
    waiting = std::async(std::launch::async, [&] { return q.PopWait(1h); });
    q.Wake();
    EXPECT_EQ(waiting.get(), nullptr);
    // A wake is used up by one wait: the next one waits for an entry again.
    EXPECT_EQ(q.PopWait(0ms), nullptr);
    q.Push(Numbered(8));
    EXPECT_EQ(q.PopWait(1h)->info.nSequence, 8);
}

TEST(WorkQueueTest, FifoUnderProducerConsumerStress)
{
    WorkQueue q(0); // unbounded: every entry must arrive, in order
    constexpr int kCount = 20000;
    std::atomic<bool> failed{false};
    std::thread consumer([&] {
        for (int expected = 0; expected < kCount;) {
            auto r = q.PopWait(1h);
            if (!r)
                continue;
            if (r->info.nSequence != expected)
                failed = true;
            ++expected;
        }
    });
    for (int i = 0; i < kCount; ++i)
        q.Push(Numbered(i));
    consumer.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(q.GetCount(), 2);
}
