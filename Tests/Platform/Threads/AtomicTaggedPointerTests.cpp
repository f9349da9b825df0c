/*
 * Runs the same compare-exchange checks on two implementations of the tagged-pointer operations,
 * handed to the tests as function pointers, and covers exchange and lock-freedom on their own. A
 * variant's load and compare-exchange are used together on one local word, first from one thread
 * and then from four. The checks rest on the pointer and the tag changing as one unit.
 */
#include "Platform/Threads/AtomicTaggedPointer.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
using CompareExchangeFunction = bool (*)(AtomicTaggedPointer*, AtomicTaggedPointer*, AtomicTaggedPointer);
using LoadFunction = AtomicTaggedPointer (*)(AtomicTaggedPointer*);

struct Variant
{
    const char* name;
    CompareExchangeFunction compareExchange;
    LoadFunction load;
};

class AtomicTaggedPointerVariants : public ::testing::TestWithParam<Variant>
{
};

// Just the addresses matter: two distinct non-null pointers that outlive the words holding them.
// The ints are not read.
int g_Cells[2];

TEST_P(AtomicTaggedPointerVariants, CompareExchangeSucceedsOnlyOnBothHalvesEqual)
{
    const Variant& v = GetParam();
    AtomicTaggedPointer word{&g_Cells[0], 7};

    // A matching pointer with a stale tag must fail and report the current word.
    AtomicTaggedPointer expected{&g_Cells[0], 6};
    EXPECT_FALSE(v.compareExchange(&word, &expected, AtomicTaggedPointer{&g_Cells[1], 8}));
    // The failed call has written the current word {cell 0, 7} into expected, and the next call
    // relies on that instead of loading again.
    EXPECT_EQ(expected, (AtomicTaggedPointer{&g_Cells[0], 7}));
    EXPECT_EQ(v.load(&word), (AtomicTaggedPointer{&g_Cells[0], 7}));

    EXPECT_TRUE(v.compareExchange(&word, &expected, AtomicTaggedPointer{&g_Cells[1], 8}));
    EXPECT_EQ(v.load(&word), (AtomicTaggedPointer{&g_Cells[1], 8}));
}

TEST_P(AtomicTaggedPointerVariants, ConcurrentIncrementsAreNeverLost)
{
    const Variant& v = GetParam();
    AtomicTaggedPointer word{nullptr, 0};
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i)
            {
                // One load per increment is enough, because a failed exchange refreshes expected
                // and the new value is computed from it again. With tag 5 the thread tries {6, 6};
                // if another thread got there first, expected becomes {6, 6} and the next try is
                // {7, 7}.
                AtomicTaggedPointer expected = v.load(&word);
                // The pointer half carries the same count so a torn update would show.
                while (!v.compareExchange(&word, &expected,
                    AtomicTaggedPointer{reinterpret_cast<void*>(expected.tag + 1), expected.tag + 1}))
                {
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    const AtomicTaggedPointer result = v.load(&word);
    // 4 threads times 20000 gives 80000; a lost update would leave the tag lower.
    EXPECT_EQ(result.tag, uint64_t(kThreads * kIncrements));
    EXPECT_EQ(reinterpret_cast<uint64_t>(result.pointer), result.tag);
}

INSTANTIATE_TEST_SUITE_P(AtomicTaggedPointer, AtomicTaggedPointerVariants,
    ::testing::Values(Variant{"Native", AtomicCompareExchangeTaggedPointer, AtomicLoadTaggedPointer},
        Variant{"Locked", AtomicCompareExchangeTaggedPointerLocked, AtomicLoadTaggedPointerLocked}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

TEST(AtomicTaggedPointer, ExchangeReturnsPreviousWord)
{
    AtomicTaggedPointer word{&g_Cells[0], 3};
    EXPECT_EQ(AtomicExchangeTaggedPointer(&word, AtomicTaggedPointer{nullptr, 9}), (AtomicTaggedPointer{&g_Cells[0], 3}));
    EXPECT_EQ(AtomicLoadTaggedPointer(&word), (AtomicTaggedPointer{nullptr, 9}));
}

#if defined(__x86_64__)
TEST(AtomicTaggedPointer, IsLockFreeOnX86_64)
{
    EXPECT_TRUE(AtomicTaggedPointerIsLockFree());
}
#endif
}
