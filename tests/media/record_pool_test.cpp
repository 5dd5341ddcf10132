#include "media/RecordPool.h"

#include <gtest/gtest.h>

#include <set>

TEST(RecordPoolTest, RecordsComeBackEmptiedWithTheirRoomAndAreNeverHandedOutTwice)
{
    RecordPool pool(2);
    auto a = pool.Take();
    auto b = pool.Take();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), b.get());
    a->info.nSequence = 7;
    a->header.nTime = 9;
    a->data.assign(5000, 0xAB);
    MediaRecord* const first = a.get();
    pool.Give(std::move(a));
    EXPECT_EQ(pool.Kept(), 1u);

    auto again = pool.Take();
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(pool.Kept(), 0u);
    EXPECT_EQ(again->info.nSequence, 0);
    EXPECT_EQ(again->header.nTime, 0u);
    EXPECT_TRUE(again->data.empty());
    EXPECT_GE(again->data.capacity(), 5000u); // filling it again allocates nothing
    // With the pool empty the next one is new, not the one just handed out.
    auto other = pool.Take();
    EXPECT_NE(other.get(), first);

    // At most `keep` records wait in the pool; the rest are freed.
    pool.Give(std::move(again));
    pool.Give(std::move(other));
    pool.Give(std::move(b));
    pool.Give(nullptr);
    EXPECT_EQ(pool.Kept(), 2u);
    std::set<MediaRecord*> out{pool.Take().release(), pool.Take().release()};
    EXPECT_EQ(out.size(), 2u);
    for (MediaRecord* r : out)
        delete r;
}
