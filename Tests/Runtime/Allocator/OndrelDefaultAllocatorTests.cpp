/*
 * Tests an allocator that gives small blocks to per-thread heaps and sends larger ones to a system
 * policy, recording them in lookup tables that are released as they empty. A header before each
 * block holds its size and the gap back to the raw address, and the tests read it to check layout,
 * resizing and ownership. The policies defined between the tests count reallocs, report usable
 * room, spread blocks over distant regions or track tables. The threaded tests use atomics to hold
 * threads at known points, because counters can be compared exactly only while no thread is
 * changing them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Allocator/AllocationHeader.h"
#include "Runtime/Allocator/OndrelDefaultAllocator.h"

using DefaultAllocator = OndrelDefaultAllocator<LowLevelAllocator>;

// A block is laid out as gap, then 8 header bytes, then the user's bytes. The gap absorbs whatever
// the alignment needs, and the header directly before p leads back to the raw address.
TEST(OndrelDefaultAllocator, AlignedBlockHasGapFillAndHeader)
{
    DefaultAllocator allocator("TEST");
    for (size_t align : {16, 48, 64, 256})
    {
        unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(100, align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << align;
        EXPECT_EQ(allocation_header::Size(p), 100u);
        EXPECT_EQ(allocator.GetPtrSize(p), 100u);
        size_t gap = allocation_header::Gap(p);
        unsigned char* raw = static_cast<unsigned char*>(allocation_header::Raw(p));
        EXPECT_EQ(raw + gap + 8, p);
        // The fill is checked up to the last four bytes of the gap, so a gap of 8 has bytes 0 to 3
        // compared. Writing i + 4 < gap also avoids the unsigned wrap that gap - 4 would give for
        // a shorter gap.
        for (size_t i = 0; i + 4 < gap; ++i)
            EXPECT_EQ(raw[i], 0xAA) << "align " << align << " byte " << i;
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), 100u);
        allocator.Deallocate(p);
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    // The loop frees each block before taking the next, so the peak is one block's 100 bytes and
    // not the sum of four.
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 100u);
}

// Going from alignment 16 to 64 and back can change the distance between the raw address and the
// data, so keeping the raw bytes in place is not enough: the data may have to shift inside the new
// block.
TEST(OndrelDefaultAllocator, ReallocateKeepsDataWhenTheGapChanges)
{
    DefaultAllocator allocator("TEST");
    char* p = static_cast<char*>(allocator.Allocate(64, 16));
    for (int i = 0; i < 64; ++i)
        p[i] = static_cast<char>(i);
    char* q = static_cast<char*>(allocator.Reallocate(p, 4000, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(q[i], static_cast<char>(i));
    char* r = static_cast<char*>(allocator.Reallocate(q, 10, 16));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(r[i], static_cast<char>(i));
    // If the block shrank in place, q is still live, so the check falls back to null, which the
    // allocator never contains.
    EXPECT_FALSE(allocator.Contains(q == r ? nullptr : q));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 10u);
    allocator.Deallocate(r);
}

namespace
{
    // The system heap, counting the resizes it is asked for.
    struct CountingReallocPolicy
    {
        // The counter is static and keeps its value between tests, so each test either resets it
        // or compares it with an earlier reading.
        static inline int reallocs = 0;
        static void* Malloc(size_t size) { return malloc(size); }
        static void* Realloc(void* p, size_t size, size_t) { return ++reallocs, realloc(p, size); }
        static void* Calloc(size_t count, size_t size) { return calloc(count, size); }
        static void Free(void* p, size_t) { free(p); }
    };
}

// A system heap block that stays one is resized by the system's realloc: the kept bytes, the
// asked alignment (also when a block of a larger one shrinks into a smaller one), its record and
// the statistics follow; a block that becomes or was small is copied as before.
TEST(OndrelDefaultAllocator, LargeBlocksAreResizedByTheSystemWithTheirBytesAndRecord)
{
    OndrelDefaultAllocator<CountingReallocPolicy> allocator("TEST");
    CountingReallocPolicy::reallocs = 0;
    struct Step
    {
        size_t size, align;
        bool bySystem;
    };
    // The steps change size and alignment together: 70000 at 4096 followed by 5000 at 16 shrinks
    // both. The step to 100 bytes enters the small range and the step to 9000 leaves it, and
    // neither may call the system's realloc.
    const Step steps[] = {
        {8192, 16, true}, {1 << 20, 32, true}, {70000, 4096, true}, {5000, 16, true}, {3000 << 10, 64, true}, {100, 16, false},
        {9000, 16, false}, {9001, 32, true},
    };
    size_t size = 6000;
    unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(size, 16));
    // Since 13 is odd, i * 13 takes 256 different byte values before it repeats, so data shifted
    // by fewer than 256 bytes shows up as wrong.
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(i * 13);
    for (const Step& step : steps)
    {
        // Every other step through the owner-checking form, which must behave the same.
        const bool checked = (&step - steps) % 2 == 1;
        const int before = CountingReallocPolicy::reallocs;
        bool owned = false;
        unsigned char* q = static_cast<unsigned char*>(
            checked ? allocator.TryReallocate(p, step.size, step.align, owned) : allocator.Reallocate(p, step.size, step.align));
        ASSERT_NE(q, nullptr) << step.size;
        // Only the checked form receives the flag, so after a plain Reallocate it must still hold
        // its initial false.
        EXPECT_EQ(owned, checked) << step.size;
        EXPECT_EQ(CountingReallocPolicy::reallocs - before, step.bySystem ? 1 : 0) << step.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % step.align, 0u) << step.size;
        // A resize promises only the bytes that fit both sizes: going from 70000 to 5000, the
        // first 5000 are compared.
        const size_t kept = size < step.size ? size : step.size;
        // Counting the mismatches gives one message per step instead of thousands when a whole
        // block is wrong.
        size_t wrong = 0;
        for (size_t i = 0; i < kept; ++i)
            wrong += q[i] != static_cast<unsigned char>(i * 13) ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << step.size << " bytes at " << step.align;
        // A grown tail holds unspecified bytes. Filling it with the pattern lets the next step
        // check the block over its full new size.
        for (size_t i = kept; i < step.size; ++i)
            q[i] = static_cast<unsigned char>(i * 13);
        EXPECT_TRUE(allocator.Contains(q)) << step.size;
        // The system may resize in place, so the old address can be tested as unknown only when
        // the block really moved.
        if (q != p)
        {
            EXPECT_FALSE(allocator.Contains(p)) << step.size;
        }
        EXPECT_EQ(allocator.GetPtrSize(q), step.size);
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), step.size);
        EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
        p = q;
        size = step.size;
    }

    // Blocks that are not this allocator's (another heap's, the inside of one of its own, a
    // thread-heap slot already freed) are reported as such and left alone.
    unsigned char* foreign = static_cast<unsigned char*>(calloc(1, 9000));
    foreign[0] = 7;
    unsigned char* small = static_cast<unsigned char*>(allocator.Allocate(64, 16));
    allocator.Deallocate(small);
    // p + 16 lies inside a live block and small still has an intact address in a thread heap, so
    // both would pass a test that looked only at the address range.
    for (void* other : {static_cast<void*>(foreign), static_cast<void*>(p + 16), static_cast<void*>(small)})
    {
        // The flag starts as true so that the false expected below proves the call wrote it.
        bool owned = true;
        EXPECT_EQ(allocator.TryReallocate(other, 20000, 16, owned), nullptr);
        EXPECT_FALSE(owned);
    }
    EXPECT_EQ(foreign[0], 7);
    free(foreign);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);

    allocator.Deallocate(p);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    // Zero here means that the tables went along with the last large block, as well as the
    // per-block overhead.
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    // The block resized last, once freed, is no longer taken for one of the allocator's own.
    bool owned = true;
    EXPECT_EQ(allocator.TryReallocate(p, 20000, 16, owned), nullptr);
    EXPECT_FALSE(owned);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

namespace
{
    // The same, with the system's usable-size query.
    struct RoomReportingPolicy : CountingReallocPolicy
    {
        // CountingReallocPolicy has no such query, and with it even the growth from 9000 to 9001
        // bytes goes to realloc. The counter is inherited, so both policies add to the same one.
        static size_t UsableSize(void* p) { return malloc_usable_size(p); }
    };
}

// A large block whose raw block already has the room stays where it is without the system: growth
// up to the room, and a shrink that leaves less than the slack unused. Past either, the system
// resizes it. Bytes, size, record and counters follow every step, through each of the three entries.
TEST(OndrelDefaultAllocator, LargeBlocksResizeWithinTheirRoomWithoutTheSystem)
{
    using Allocator = OndrelDefaultAllocator<RoomReportingPolicy>;
    Allocator allocator("TEST");
    // The slack is made signed because the steps below subtract it; negating it as a size_t would
    // give a huge positive value.
    const ptrdiff_t slack = static_cast<ptrdiff_t>(Allocator::kInPlaceSlack);
    enum Entry { kPlain, kChecked, kLastBlock };
    struct Step
    {
        const char* what;
        ptrdiff_t fromRoom; // the new size less the largest one the raw block holds at the block's gap
        Entry entry;
        bool inPlace;
    };
    // The order matters. ResizeLastInPlace accepts only the block resized last, so a plain and a
    // checked resize come before its first use. The two shrinks mark the limit: leaving slack - 1
    // bytes unused stays in place, leaving exactly the slack goes to the system.
    const Step steps[] = {
        {"a new block grows to fill its room", 0, kPlain, true},
        {"grows one byte past the room", 1, kChecked, false},
        {"shrinks leaving one byte less than the slack", 1 - slack, kLastBlock, true},
        {"grows back to fill the room", 0, kLastBlock, true},
        {"shrinks leaving the slack", -slack, kChecked, false},
        {"grows within the room again", 0, kLastBlock, true},
        {"shrinks a little", -100, kPlain, true},
        {"grows one byte past the room again", 1, kPlain, false},
    };
    size_t size = 20000;
    unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(size, 32));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(i * 7);
    size_t peak = size;
    RoomReportingPolicy::reallocs = 0;
    for (const Step& step : steps)
    {
        unsigned char* raw = static_cast<unsigned char*>(allocation_header::Raw(p));
        // The room is read again at each step because a system resize changes it. If the raw block
        // has 20056 usable bytes and p starts 40 into it, the room is 20016, and a step of 1 asks
        // for 20017. A negative step converts to unsigned and wraps back to the right sum.
        const size_t newSize = malloc_usable_size(raw) - static_cast<size_t>(p - raw) + step.fromRoom;
        const int before = RoomReportingPolicy::reallocs;
        bool owned = false;
        unsigned char* q = nullptr;
        if (step.entry == kLastBlock)
            q = static_cast<unsigned char*>(allocator.ResizeLastInPlace(p, newSize, 32));
        else if (step.entry == kChecked)
            q = static_cast<unsigned char*>(allocator.TryReallocate(p, newSize, 32, owned));
        else
            q = static_cast<unsigned char*>(allocator.Reallocate(p, newSize, 32));
        ASSERT_NE(q, nullptr) << step.what;
        EXPECT_EQ(owned, step.entry == kChecked) << step.what;
        EXPECT_EQ(RoomReportingPolicy::reallocs - before, step.inPlace ? 0 : 1) << step.what;
        if (step.inPlace)
        {
            EXPECT_EQ(q, p) << step.what;
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 32, 0u) << step.what;
        const size_t kept = size < newSize ? size : newSize;
        size_t wrong = 0;
        for (size_t i = 0; i < kept; ++i)
            wrong += q[i] != static_cast<unsigned char>(i * 7) ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << step.what;
        for (size_t i = kept; i < newSize; ++i)
            q[i] = static_cast<unsigned char>(i * 7);
        // The peak is the largest single size reached. A resize must not count the old and the new
        // size at the same time, even when the system moves the block.
        peak = newSize > peak ? newSize : peak;
        EXPECT_TRUE(allocator.Contains(q)) << step.what;
        EXPECT_EQ(allocator.GetPtrSize(q), newSize) << step.what;
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), newSize) << step.what;
        // The overhead per block is a constant, so it stays the same however much of the raw block
        // is left unused.
        EXPECT_EQ(allocator.GetReservedMemorySize(), newSize + Allocator::kBookKeepingPerBlock) << step.what;
        EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), peak) << step.what;
        EXPECT_EQ(allocator.GetNumberOfAllocations(), 1) << step.what;
        p = q;
        size = newSize;
    }

    // The last-block entry declines (changing nothing) another alignment, a block it did not resize
    // last, a thread-heap block and a block already freed; the other entries take the first two.
    EXPECT_EQ(allocator.ResizeLastInPlace(p, size - 16, 64), nullptr);
    void* other = allocator.Allocate(30000, 32);
    void* small = allocator.Allocate(100, 16);
    // Shrinking by 16 bytes would fit easily; the call is declined only because p, not this block,
    // was resized last.
    EXPECT_EQ(allocator.ResizeLastInPlace(other, 30000 - 16, 32), nullptr);
    EXPECT_EQ(allocator.ResizeLastInPlace(small, 4000, 32), nullptr);
    // A declined call must leave the recorded sizes as they were, for the block named and for the
    // one resized last.
    EXPECT_EQ(allocator.GetPtrSize(p), size);
    EXPECT_EQ(allocator.GetPtrSize(other), 30000u);
    p = static_cast<unsigned char*>(allocator.Reallocate(p, size - 16, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    // The variable size still holds the old value, so the shrunk block's last byte is at index
    // size - 17.
    EXPECT_EQ(p[size - 17], static_cast<unsigned char>((size - 17) * 7));
    allocator.Deallocate(small);
    allocator.Deallocate(other);
    allocator.Deallocate(p);
    // The freed address was the last one resized, so a remembered hint must not outlive its block.
    EXPECT_EQ(allocator.ResizeLastInPlace(p, 20000, 64), nullptr);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
}

// Threads resizing their own large blocks by turns take the last-block hint from one another:
// every block keeps its bytes and, with all of them held, the counters add up exactly.
TEST(OndrelDefaultAllocator, ThreadsResizingTheirOwnBlocksKeepBytesAndCounters)
{
    DefaultAllocator allocator("TEST");
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    // The threads add to held once their resizing is done and then keep their blocks until release
    // is set. In between nothing changes the counters, so the main thread can compare them
    // exactly.
    std::atomic<int> held{0};
    std::atomic<bool> release{false};
    std::atomic<size_t> wrong{0};
    std::vector<size_t> finalSizes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own non-zero fill, so a byte from another thread's block is
            // recognised as foreign.
            const unsigned char fill = static_cast<unsigned char>(t + 1);
            size_t size = 40000 + static_cast<size_t>(t) * 1000;
            unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(size, 32));
            memset(p, fill, size);
            // The value (r * 37) % 11 runs through 0, 4, 8, 1, 5 and so on, so sizes jump up by
            // 2800 bytes or down by 4900 rather than creeping.
            for (int r = 0; r < kRounds; ++r)
            {
                // Between the first size and 7 KB more: growths and shrinks, within the room and past it.
                const size_t next = 40000 + static_cast<size_t>(t) * 1000 + static_cast<size_t>((r * 37) % 11) * 700;
                bool owned = false;
                unsigned char* q = static_cast<unsigned char*>(
                    r % 2 ? allocator.TryReallocate(p, next, 32, owned) : allocator.Reallocate(p, next, 32));
                // Only the first and the last kept byte are compared, which is cheap enough for
                // 20000 rounds and still catches a lost end or a swapped block.
                if (!q || q[0] != fill || q[(size < next ? size : next) - 1] != fill)
                    wrong.fetch_add(1);
                if (!q)
                    break;
                // The new tail must be filled before the next round, which may check a byte inside
                // it.
                if (next > size)
                    memset(q + size, fill, next - size);
                p = q;
                size = next;
            }
            // Each thread writes its own element of a vector that is already full size, and does
            // so before adding to held, so the main thread sees the value once its wait is over.
            finalSizes[t] = allocator.GetPtrSize(p);
            held.fetch_add(1);
            while (!release.load())
                std::this_thread::yield();
            allocator.Deallocate(p);
        });
    while (held.load() < kThreads)
        std::this_thread::yield();
    size_t total = 0;
    for (size_t s : finalSizes)
        total += s;
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), total);
    EXPECT_EQ(allocator.GetReservedMemorySize(), total + kThreads * DefaultAllocator::kBookKeepingPerBlock);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), kThreads);
    // The blocks may be freed only after the totals have been read, or the sums above would depend
    // on timing.
    release.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(OndrelDefaultAllocator, TablesAreReleasedAsTheyEmpty)
{
    DefaultAllocator allocator("TEST");
    // Asking about an address in a region never seen claims nothing.
    EXPECT_FALSE(allocator.Contains(reinterpret_cast<void*>(uintptr_t(0x5000) << 32)));
    EXPECT_EQ(allocator.GetRegionCount(), 0);
    // Blocks above the thread heaps' largest class, so that every one is in the tables.
    std::vector<void*> blocks;
    // Sizes run from 5000 to 5000 + 199 * 8 = 6592 bytes.
    for (int i = 0; i < 200; ++i)
        blocks.push_back(allocator.Allocate(5000 + i * 8, 16));
    // Taking off the fixed overhead of the 200 blocks leaves the bytes of the tables alone. One
    // recorded block already needs a table on each of the four levels, which gives the lower bound
    // below.
    size_t tables = allocator.GetBookKeepingMemorySize() - 200 * DefaultAllocator::kBookKeepingPerBlock;
    EXPECT_GE(tables, DefaultAllocator::kRootTableSize + DefaultAllocator::kSecondTableSize + DefaultAllocator::kThirdTableSize + DefaultAllocator::kLeafTableSize);
    // Reserved memory counts the blocks and their overhead but not the tables, which appear only
    // in the bookkeeping figure.
    EXPECT_EQ(allocator.GetReservedMemorySize(), allocator.GetAllocatedMemorySize() + 200 * DefaultAllocator::kBookKeepingPerBlock);

    void* foreign = calloc(1, 64);
    EXPECT_FALSE(allocator.Contains(foreign));
    // Only the exact start of a block counts as contained, so an address 16 bytes in is refused
    // although its memory belongs to the allocator.
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(blocks[0]) + 16));
    EXPECT_FALSE(allocator.Contains(nullptr));
    free(foreign);

    for (void* p : blocks)
    {
        EXPECT_TRUE(allocator.Contains(p));
        allocator.Deallocate(p);
        EXPECT_FALSE(allocator.Contains(p));
    }
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetRegionCount(), 0);
    allocator.Deallocate(nullptr);
}

namespace
{
    // Hands out each block in a 4 GiB region of its own, far from the ordinary heap.
    struct SpreadPolicy
    {
        // The number only goes up, so a region is never tried twice, even after its block has been
        // unmapped.
        static inline int next = 0;
        static void* Malloc(size_t size)
        {
            for (int attempt = 0; attempt < 64; ++attempt)
            {
                // Shifting by 32 puts each number at the start of its own 4 GiB region: number 1
                // gives address 0x300100000000.
                uintptr_t address = (uintptr_t(0x3000) + uintptr_t(next++)) << 32;
                void* p = mmap(reinterpret_cast<void*>(address), size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
                if (p != MAP_FAILED && p == reinterpret_cast<void*>(address))
                    return p;
                // A kernel that does not know MAP_FIXED_NOREPLACE takes the address as a mere hint
                // and may map elsewhere. Such a mapping is given back and the next region is
                // tried.
                if (p != MAP_FAILED)
                    munmap(p, size);
            }
            return nullptr;
        }
        static void* Realloc(void*, size_t, size_t) { return nullptr; }
        static void* Calloc(size_t count, size_t size) { return calloc(count, size); }
        static void Free(void* p, size_t size)
        {
            if (!p)
                return;
            // Zeroed memory from Calloc comes back through this function too. The address tells
            // the two apart: regions 0x3000 to 0x30FF were mapped here, and anything else belongs
            // to the ordinary heap.
            uintptr_t region = reinterpret_cast<uintptr_t>(p) >> 32;
            if (region >= 0x3000 && region < 0x3100)
                munmap(p, size);
            else
                free(p);
        }
    };
}

TEST(OndrelDefaultAllocator, EveryRegionIsRecognisedBeyondTheFirstFive)
{
    OndrelDefaultAllocator<SpreadPolicy> allocator("SPREAD");
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i)
    {
        // At 5000 bytes the block is too large for the thread heaps, so each request reaches the
        // policy and lands in a new region.
        void* p = allocator.Allocate(5000, 16);
        if (!p)
            GTEST_SKIP() << "no free 4 GiB regions to map into";
        blocks.push_back(p);
    }
    EXPECT_EQ(allocator.GetRegionCount(), 9);
    for (void* p : blocks)
        EXPECT_TRUE(allocator.Contains(p));
    for (void* p : blocks)
        allocator.Deallocate(p);
    // A region is forgotten with its last block, and here each one held a single block.
    EXPECT_EQ(allocator.GetRegionCount(), 0);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
}

TEST(OndrelDefaultAllocator, SmallBlocksAreExactAndCountedOnTheThreadHeap)
{
    DefaultAllocator allocator("TEST");
    std::vector<char*> blocks;
    // The sizes include neighbours such as 8 and 9 or 255 and 256, and the recorded size must be
    // the one asked for, not one rounded up to a slot.
    for (size_t size : {1, 8, 9, 24, 100, 255, 256, 1000, 4000, 4088})
    {
        char* p = static_cast<char*>(allocator.Allocate(size, 16));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(allocator.GetPtrSize(p), size);
        // Small blocks have no gap: the raw address is just the 8 header bytes before the data.
        EXPECT_EQ(allocation_header::Raw(p), p - 8);
        memset(p, 0x5C, size);
        EXPECT_TRUE(allocator.Contains(p));
        EXPECT_FALSE(allocator.Contains(p + 16)) << size; // inside, or the next slot (still free)
        EXPECT_FALSE(allocator.Contains(p + 8)) << size;
        EXPECT_FALSE(allocator.Contains(p - 8)) << size;
        // An address inside a slot must be refused without side effects, since the real block is
        // still used and freed below.
        EXPECT_FALSE(allocator.TryDeallocate(p + 8)) << size;
        blocks.push_back(p);
    }
    EXPECT_EQ(allocator.GetThreadHeapCount(), 1);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 10);
    size_t total = 1 + 8 + 9 + 24 + 100 + 255 + 256 + 1000 + 4000 + 4088;
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), total);
    EXPECT_EQ(allocator.GetReservedMemorySize(), total + 10 * DefaultAllocator::kBookKeepingPerBlock);
    // The figure is exactly the per-block overhead, so small blocks take no space in the lookup
    // tables.
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 10 * DefaultAllocator::kBookKeepingPerBlock);
    for (char* p : blocks)
    {
        EXPECT_TRUE(allocator.TryDeallocate(p));
        EXPECT_FALSE(allocator.Contains(p));
        // The slot's memory is still there after the free, so the refusal has to come from its
        // recorded state and not from an unknown address.
        EXPECT_FALSE(allocator.TryDeallocate(p)) << "a second free is refused";
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), total);
    // A freed block of a class is the next one handed out.
    void* again = allocator.Allocate(1000, 16);
    // Index 7 holds the 1000-byte block. Getting the same address back shows that the freed slot
    // is reused before a new one.
    EXPECT_EQ(again, blocks[7]);
    allocator.Deallocate(again);
}

namespace
{
    std::set<uintptr_t> ChunksOf(const std::vector<void*>& blocks)
    {
        std::set<uintptr_t> chunks;
        // Masking an address with kChunkMask gives the start of its chunk. Collected in a set,
        // blocks can be compared by the chunks they occupy, whatever their order.
        for (void* p : blocks)
            chunks.insert(reinterpret_cast<uintptr_t>(p) & default_heaps::kChunkMask);
        return chunks;
    }
}

TEST(OndrelDefaultAllocator, BlocksFreedOnAnotherThreadGoBackToTheirHeap)
{
    DefaultAllocator allocator("TEST");
    constexpr int kCount = 3000; // several chunks of one class
    std::vector<void*> first(kCount);
    // The phases pass control back and forth: 1 means the first blocks exist, 2 that the main
    // thread has freed them, 3 that the second blocks exist, 4 that the owner may exit. Each
    // vector is read only after the phase that completes it.
    std::atomic<int> phase{0};
    std::vector<void*> second(kCount);
    std::thread owner([&] {
        for (void*& p : first)
            p = allocator.Allocate(64, 16);
        phase.store(1);
        while (phase.load() != 2)
            std::this_thread::yield();
        for (void*& p : second)
            p = allocator.Allocate(64, 16);
        phase.store(3);
        // The owner stays alive until the main thread has compared the chunks and counted the
        // heaps, so the results concern a running thread's heap.
        while (phase.load() != 4)
            std::this_thread::yield();
    });
    while (phase.load() != 1)
        std::this_thread::yield();
    EXPECT_EQ(allocator.GetNumberOfAllocations(), kCount);
    for (void* p : first)
    {
        ASSERT_TRUE(allocator.Contains(p));
        ASSERT_TRUE(allocator.TryDeallocate(p));
        ASSERT_FALSE(allocator.Contains(p));
        // The owner is still waiting and has not taken anything back yet, so a second free must be
        // recognised from the block alone.
        ASSERT_FALSE(allocator.TryDeallocate(p));
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    phase.store(2);
    while (phase.load() != 3)
        std::this_thread::yield();
    // The owner took the blocks back instead of growing: no chunk it did not have before.
    EXPECT_EQ(ChunksOf(second), ChunksOf(first));
    EXPECT_EQ(allocator.GetThreadHeapCount(), 1) << "freeing gives the freeing thread no heap";
    phase.store(4);
    owner.join();
    for (void* p : second)
        allocator.Deallocate(p);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    // The second batch starts only after the first is fully freed, so the peak is one batch, 3000
    // * 64 = 192000 bytes.
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), kCount * 64u);
}

TEST(OndrelDefaultAllocator, BlocksFreedAfterTheirThreadExitedAreReusedByTheNextThread)
{
    DefaultAllocator allocator("TEST");
    std::vector<void*> blocks(500);
    // Joining at once makes sure that the thread has ended before its blocks are counted and
    // freed.
    std::thread([&] {
        for (void*& p : blocks)
            p = allocator.Allocate(200, 16);
    }).join();
    EXPECT_EQ(allocator.GetThreadHeapCount(), 1);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 500);
    // The heap's thread is gone, yet ownership checks and frees must still work on its blocks.
    for (void* p : blocks)
    {
        EXPECT_TRUE(allocator.Contains(p));
        allocator.Deallocate(p);
        EXPECT_FALSE(allocator.Contains(p));
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    std::set<uintptr_t> chunks = ChunksOf(blocks);
    std::thread([&] {
        for (void*& p : blocks)
            p = allocator.Allocate(200, 16);
        // The comparison runs inside the second thread because that thread overwrites the vector
        // and then frees its blocks.
        EXPECT_EQ(ChunksOf(blocks), chunks) << "the blocks came back from the exited thread's chunks";
        for (void* p : blocks)
            allocator.Deallocate(p);
    }).join();
    EXPECT_EQ(allocator.GetThreadHeapCount(), 1) << "the exited thread's heap was handed on";
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

TEST(OndrelDefaultAllocator, EightThreadsFreeingAQuarterOnTheNextThreadLoseNothing)
{
    DefaultAllocator allocator("TEST");
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<void*> slots[kThreads] = {};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                void* blocks[4];
                for (int k = 0; k < 4; ++k)
                {
                    // Sizes spread over 16 to 16 + 1008 = 1024 bytes and differ between the blocks
                    // of a round, so several size classes are in use at once.
                    size_t size = 16 + static_cast<size_t>((round * 7 + k * 131 + t) % 1009);
                    blocks[k] = allocator.Allocate(size, 16);
                    if (!blocks[k])
                        failures.fetch_add(1);
                    else
                        memset(blocks[k], t, size);
                }
                if (void* old = slots[(t + 1) % kThreads].exchange(blocks[0]))
                    if (!allocator.TryDeallocate(old))
                        failures.fetch_add(1);
                for (int k = 1; k < 4; ++k)
                    if (!allocator.TryDeallocate(blocks[k]))
                        failures.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The last block stored in each slot is still live when the threads end. It has to be freed
    // here before the counters can reach zero.
    for (std::atomic<void*>& slot : slots)
    {
        void* p = slot.exchange(nullptr);
        EXPECT_TRUE(p == nullptr || allocator.TryDeallocate(p));
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
}

namespace
{
    // The system heap, keeping the zeroed blocks (the allocator's own tables) it has handed out.
    struct TableTrackingPolicy
    {
        static inline std::set<void*> tables;
        static void* Malloc(size_t size) { return malloc(size); }
        static void* Realloc(void* p, size_t size, size_t) { return realloc(p, size); }
        static void* Calloc(size_t count, size_t size)
        {
            void* p = calloc(count, size);
            // Only zeroed memory enters the set. Free can therefore erase any address it is given,
            // since erasing one that is not in the set does nothing.
            tables.insert(p);
            return p;
        }
        static void Free(void* p, size_t)
        {
            tables.erase(p);
            free(p);
        }
    };
}

// At exit some owners outlive the allocator with their blocks still recorded: the allocator's
// own tables still go with it, whatever it still records.
TEST(OndrelDefaultAllocator, GoingAwayWithBlocksStillRecordedFreesItsTables)
{
    TableTrackingPolicy::tables.clear();
    std::vector<void*> outliving;
    {
        OndrelDefaultAllocator<TableTrackingPolicy> allocator("TABLES");
        // The sizes are all above the small range, so each block is recorded in the tables and
        // keeps some of them in use when the allocator is destroyed.
        for (size_t size : {5000, 70000, 1 << 20, 3 << 20})
        {
            void* p = allocator.Allocate(size, 16);
            ASSERT_NE(p, nullptr);
            outliving.push_back(p);
        }
        EXPECT_GT(allocator.GetBookKeepingMemorySize(), 0u);
        EXPECT_FALSE(TableTrackingPolicy::tables.empty());
    }
    // The blocks themselves are deliberately still allocated here; the set holds table addresses
    // only, so they do not count as left behind.
    EXPECT_TRUE(TableTrackingPolicy::tables.empty()) << TableTrackingPolicy::tables.size() << " tables left behind";
    // The header lies in the block's own memory and outlives the allocator, so the raw address
    // that malloc returned can still be found and freed.
    for (void* p : outliving)
        free(allocation_header::Raw(p));
}
