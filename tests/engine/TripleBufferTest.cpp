/*
 * Checks TripleBuffer's handover. takeNew gives null until a write and then only the newest value,
 * which also becomes current. A writer thread's large records reach a reader whole and in rising
 * order.
 */
#include "engine/TripleBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace vrn
{
namespace
{

TEST(TripleBuffer, HandsOverOnlyNewValuesAndTheNewestOfThem)
{
    TripleBuffer<int> box(7);
    EXPECT_EQ(box.current(), 7);
    // Nothing has been written yet, so nothing is new, even though current holds the initial 7.
    EXPECT_EQ(box.takeNew(), nullptr);

    box.write(1);
    box.write(2);
    // Two writes come before this take, so the 1 is never handed over.
    const int* taken = box.takeNew();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 2);
    EXPECT_EQ(box.current(), 2);
    EXPECT_EQ(box.takeNew(), nullptr);

    box.write(3);
    EXPECT_EQ(*box.takeNew(), 3);
}

// A value large enough that a torn copy would show: every element equals the first.
struct Record
{
    std::array<long, 256> values{};
    bool consistent() const
    {
        for (long v : values)
            if (v != values[0])
                return false;
        return true;
    }
};

TEST(TripleBuffer, ReaderSeesWholeRecordsInOrderWhileTheWriterRuns)
{
    TripleBuffer<Record> box;
    constexpr long count = 200000;
    std::thread writer([&] {
        Record r;
        for (long i = 1; i <= count; ++i)
        {
            r.values.fill(i);
            box.write(r);
        }
    });

    long last = 0, received = 0;
    // Spins until the final record arrives. Records may be skipped, but the ASSERT_GT below fails
    // if one repeats or comes out of order.
    while (last < count)
    {
        if (const Record* r = box.takeNew())
        {
            ASSERT_TRUE(r->consistent());
            ASSERT_GT(r->values[0], last);
            last = r->values[0];
            ++received;
        }
    }
    writer.join();
    EXPECT_GT(received, 0);
    EXPECT_EQ(last, count);
}

}  // namespace
}  // namespace vrn
