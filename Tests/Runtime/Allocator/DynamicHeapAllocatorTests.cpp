/*
 * Drives a heap that serves small requests from shared TLSF pools and passes large ones straight
 * to a system policy. Most tests allocate through the heap and then read its pool count and byte
 * counters, which must fall back to zero once the last block is freed. LimitedPolicy stands in for
 * a system that refuses memory, and its static limit and request log are shared by the tests that
 * use it. The TLSF layer is also tested directly on a plain buffer, and double frees are checked
 * in one of two ways depending on the address sanitizer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/Tlsf.h"
#include "Platform/SanitizerBuild.h"
#include "Tests/Runtime/Memory/MemoryLogCapture.h"

#if defined(ONDREL_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

using Heap = DynamicHeapAllocator<LowLevelAllocator>;

namespace
{
    constexpr size_t kPool = 1024 * 1024;

    // The system refuses every request of `limit` bytes or more.
    struct LimitedPolicy
    {
        // Static state outlives each heap, so a test that lowers the limit sets it back to
        // SIZE_MAX before it ends.
        static inline size_t limit = SIZE_MAX;
        static inline std::vector<size_t> requests;
        static void* Malloc(size_t size)
        {
            // Refused requests are logged as well, which lets a test read the whole series of
            // attempts in order.
            requests.push_back(size);
            return size >= limit ? nullptr : malloc(size);
        }
        static void* Realloc(void* p, size_t size, size_t) { return size >= limit ? nullptr : realloc(p, size); }
        static void* Calloc(size_t n, size_t size) { return calloc(n, size); }
        static void Free(void* p, size_t) { free(p); }
    };

    // The sleeper is a plain function and can capture nothing, so the waits it is given go into a
    // global that the test clears first.
    std::vector<double> g_Sleeps;
    void RecordSleep(double seconds) { g_Sleeps.push_back(seconds); }
}

// A pool lives exactly as long as it holds a block: freeing a leaves it in place for b, and
// freeing b hands it back.
TEST(DynamicHeapAllocator, PoolsComeAndGo)
{
    Heap heap(kPool, 0, true, "HEAP");
    void* a = heap.Allocate(100, 16);
    void* b = heap.Allocate(1000, 16);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedMemorySize(), kPool);
    EXPECT_GE(heap.GetAllocatedMemorySize(), 1100u);
    EXPECT_TRUE(heap.Contains(a));
    EXPECT_GE(heap.GetPtrSize(b), 1000u);
    heap.Deallocate(a);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(b);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_FALSE(heap.Contains(b));
    EXPECT_TRUE(heap.TryDeallocate(nullptr));
    int local = 0;
    EXPECT_FALSE(heap.TryDeallocate(&local));
}

// A request too large to share a new pool with others (half the pool size or more) goes to the
// system on its own, as does anything of the pool size or more.
TEST(DynamicHeapAllocator, LargeRequestsTakeTheLargePath)
{
    Heap heap(kPool, 0, true, "HEAP");
    struct Case { size_t size; size_t align; bool large; };
    // With a 1 MiB pool the switch lies at 524288 bytes: 520192 still comes from a pool, while
    // 524288 and everything above goes to the system and leaves the pool count at 0.
    const Case cases[] = {{kPool / 2 - 4096, 16, false}, {kPool / 2, 16, true}, {kPool - 1, 16, true}, {kPool, 16, true}, {3 * kPool, 64, true}};
    for (const Case& c : cases)
    {
        void* p = heap.Allocate(c.size, c.align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.align, 0u);
        memset(p, 1, c.size);
        EXPECT_EQ(heap.GetPoolCount(), c.large ? 0 : 1) << c.size;
        if (c.large)
        {
            EXPECT_EQ(heap.GetPtrSize(p), c.size);
            EXPECT_EQ(heap.GetReservedMemorySize(), c.size);
            // A large block is charged a fixed overhead that depends on its alignment alone: 23
            // bytes at 16, 71 bytes at 64.
            EXPECT_EQ(heap.GetBookKeepingMemorySize(), c.align + 7);
        }
        EXPECT_TRUE(heap.Contains(p));
        heap.Deallocate(p);
        EXPECT_EQ(heap.GetReservedMemorySize(), 0u) << c.size;
    }
}

TEST(DynamicHeapAllocator, SmallRequestsSearchOlderPools)
{
    Heap heap(64 * 1024, 0, true, "HEAP");
    std::vector<void*> blocks;
    // Fill three pools completely: the block that opens a fourth is freed again at once.
    for (;;)
    {
        // The pool count reaches 4 only when none of the three existing pools can take another
        // 4000 bytes, which is how the loop knows they are full.
        void* p = heap.Allocate(4000, 16);
        if (heap.GetPoolCount() == 4)
        {
            heap.Deallocate(p);
            break;
        }
        blocks.push_back(p);
    }
    ASSERT_EQ(heap.GetPoolCount(), 3);
    // Make room in the oldest pool only; a small request finds it there.
    void* oldest = blocks.front();
    // The only hole is now the 4000 bytes in the first pool. If the heap looked no further than
    // its newest pool, the 3000-byte request below would open a fourth one.
    heap.Deallocate(oldest);
    void* again = heap.Allocate(3000, 16);
    EXPECT_EQ(heap.GetPoolCount(), 3);
    EXPECT_EQ(again, oldest);
    // The reused address replaces the freed one, so the loop below frees each live block once.
    blocks.front() = again;
    for (void* p : blocks)
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(DynamicHeapAllocator, ReallocateGrowsInPlaceAndMovesWhenItMust)
{
    Heap heap(kPool, 0, true, "HEAP");
    char* p = static_cast<char*>(heap.Allocate(100, 16));
    strcpy(p, "payload");
    char* q = static_cast<char*>(heap.Reallocate(p, 5000, 16));
    EXPECT_EQ(q, p); // the rest of the pool is free behind it
    EXPECT_STREQ(q, "payload");
    // The blocker keeps the pool in use after the payload has moved out of it, so two allocations
    // are live until the end.
    void* blocker = heap.Allocate(100, 16);
    // Twice the pool size cannot fit in a pool, so the block has to move to the large path and
    // take its bytes along.
    char* r = static_cast<char*>(heap.Reallocate(q, 2 * kPool, 16));
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, q);
    EXPECT_STREQ(r, "payload");
    EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
    heap.Deallocate(r);
    heap.Deallocate(blocker);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, RefusedLargeAllocationsProbeFourTimes)
{
    // The request of 5 * 1048576 = 5242880 bytes lies above this limit of 4194304, so the system
    // refuses it at each attempt.
    LimitedPolicy::limit = 4 * kPool;
    g_Sleeps.clear();
    // The waits between probes are recorded instead of slept, which keeps the test fast and lets
    // it check their lengths.
    SetAllocatorProbeSleeper(&RecordSleep);
    DynamicHeapAllocator<LimitedPolicy> heap(kPool, 0, true, "HEAP");
    testing::internal::CaptureStdout();
    EXPECT_EQ(heap.Allocate(5 * kPool, 16), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    SetAllocatorProbeSleeper(nullptr);
    std::string expected;
    for (int i = 1; i <= 4; ++i)
        expected += "DynamicHeapAllocator allocation probe " + std::to_string(i) + " failed - Could not get memory for large allocation 5242880.\n";
    expected += "DynamicHeapAllocator out of memory - Could not get memory for large allocation 5242880!\n";
    EXPECT_EQ(out, expected);
    ASSERT_EQ(g_Sleeps.size(), 4u);
    // The wait grows by 0.05 s with each probe: 0.05, 0.10, 0.15 and 0.20.
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(g_Sleeps[i], (i + 1) * 0.05);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    LimitedPolicy::limit = SIZE_MAX;
}

TEST(DynamicHeapAllocator, RefusedPoolsAreHalvedDownToTheRequest)
{
    // The limit itself is refused too. Pool sizes 1048576, 524288 and 262144 therefore fail, and
    // 131072, an eighth of the full size, is the first one granted.
    LimitedPolicy::limit = kPool / 4;
    LimitedPolicy::requests.clear();
    {
        DynamicHeapAllocator<LimitedPolicy> heap(kPool, 0, true, "HEAP");
        void* p = heap.Allocate(1000, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.GetReservedMemorySize(), kPool / 8);
        heap.Deallocate(p);
        // Twice the request stays below every halved size, so the large path takes over.
        LimitedPolicy::limit = 8 * 1024;
        // Halving meets 16384 and 8192, both refused; the next half, 4096, is less than 2 * 3000 =
        // 6000. The block on its own stays under the limit and is granted.
        void* q = heap.Allocate(3000, 16);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(heap.GetPoolCount(), 0);
        EXPECT_EQ(heap.GetPtrSize(q), 3000u);
        heap.Deallocate(q);
    }
    // Only the first four entries are checked, since the second allocation appended its own
    // attempts after them.
    EXPECT_EQ(LimitedPolicy::requests[0], kPool);
    EXPECT_EQ(LimitedPolicy::requests[1], kPool / 2);
    EXPECT_EQ(LimitedPolicy::requests[2], kPool / 4);
    EXPECT_EQ(LimitedPolicy::requests[3], kPool / 8);
    LimitedPolicy::limit = SIZE_MAX;
}

TEST(DynamicHeapAllocator, SizesNearTheAddressLimitOverflow)
{
    Heap heap(kPool, 0, true, "HEAP");
    MemoryLogCapture log;
    // Adding the alignment to this size wraps around: SIZE_MAX - 8 + 16 comes out as 7, which
    // would look like a tiny request.
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 8, 16), nullptr);
    // Here the alignment alone does not wrap the sum, yet the size must still be refused with the
    // same message.
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 40, 16), nullptr);
    EXPECT_EQ(log.Count("Size overflow in allocator."), 2);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, MixedWorkloadKeepsPoolsSound)
{
    Heap heap(256 * 1024, 0, true, "HEAP");
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::pair<unsigned char*, size_t>> live;
    for (int step = 0; step < 20000; ++step)
    {
        // Below 300 live blocks about two steps in three allocate. An empty list forces an
        // allocation and a full one forces a free, so the index taken below is never reduced
        // modulo zero.
        if (live.size() < 300 && (random() % 3 != 0 || live.empty()))
        {
            size_t size = 16 + random() % 4096;
            size_t align = size_t(16) << (random() % 3);
            auto* p = static_cast<unsigned char*>(heap.Allocate(size, align));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
            ASSERT_GE(tlsf::BlockSize(p), size);
            // The fill byte comes from the block's own size. Checking the first and last byte
            // before the free shows whether a neighbour or the heap's own bookkeeping wrote into
            // the block.
            memset(p, static_cast<int>(size & 0xFF), size);
            live.emplace_back(p, size);
        }
        else
        {
            size_t i = random() % live.size();
            auto [p, size] = live[i];
            ASSERT_EQ(p[0], static_cast<unsigned char>(size & 0xFF));
            ASSERT_EQ(p[size - 1], static_cast<unsigned char>(size & 0xFF));
            heap.Deallocate(p);
            // The last entry fills the hole, so removal costs the same at any index; the order of
            // the list does not matter here.
            live[i] = live.back();
            live.pop_back();
        }
    }
    EXPECT_TRUE(heap.CheckIntegrity());
    for (auto& [p, size] : live)
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
}

TEST(Tlsf, PoolLimitsAndIntegrityCheck)
{
    // A vector of 64-bit words gives the buffer 8-byte alignment, which a plain byte array would
    // not promise.
    std::vector<uint64_t> memory(64 * 1024 / 8);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf::CreateWithPool(memory.data(), 6575), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_create: Pool size must be at least 6576 bytes.\n");
    EXPECT_EQ(tlsf::MinimumPoolSize(), 6576u);

    tlsf::Control* small = tlsf::CreateWithPool(memory.data(), 6576);
    ASSERT_NE(small, nullptr);
    // The smallest pool has room for a single 24-byte block, so the same request fails the second
    // time.
    void* only = tlsf::AlignedAllocate(small, 8, 24);
    EXPECT_NE(only, nullptr);
    EXPECT_EQ(tlsf::AlignedAllocate(small, 8, 24), nullptr);

    // Building a new control over the same buffer overwrites the small one, which must not be used
    // from here on.
    tlsf::Control* control = tlsf::CreateWithPool(memory.data(), memory.size() * 8);
    void* a = tlsf::AlignedAllocate(control, 8, 100);
    void* b = tlsf::AlignedAllocate(control, 64, 100);
    // An alignment of 48 is not a power of two, so it cannot be reached by masking address bits.
    void* c = tlsf::AlignedAllocate(control, 48, 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 48, 0u);
    tlsf::Free(control, a);
    EXPECT_EQ(tlsf::Check(control), 0);
    int blocks = 0;
    // The walker takes a plain callback, so the counter travels through its user pointer. At least
    // the freed a and the live b and c must be seen.
    tlsf::WalkPool(control, [](void*, size_t, bool, void* n) { ++*static_cast<int*>(n); }, &blocks);
    EXPECT_GE(blocks, 3);

    // Clear the free bit of the freed block: its list entry no longer matches its flags. (Under
    // the address sanitizer the header is marked as the pool's own; open it for the poke.)
#if defined(ONDREL_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(a) - 8, 8);
#endif
    // The size word sits 8 bytes before the block and carries the free flag in bit 0. Copying it
    // with memcpy reads and writes it without a typed access through a char pointer.
    uint64_t sizeWord;
    memcpy(&sizeWord, static_cast<char*>(a) - 8, 8);
    sizeWord &= ~uint64_t(1);
    memcpy(static_cast<char*>(a) - 8, &sizeWord, 8);
    EXPECT_GT(tlsf::Check(control), 0);
}

// A second free of a pool block must not link it into the free lists again (it would be handed out
// twice): it is refused with a message and the heap's counts stay as they were. Under the address
// sanitizer the pool's marks report it where it happens instead.
#if !defined(ONDREL_ADDRESS_SANITIZER)
TEST(DynamicHeapAllocator, ASecondFreeIsRefusedAndChangesNothing)
{
    Heap heap(kPool, 0, true, "HEAP");
    MemoryLogCapture log;
    // This block keeps the pool alive. Without it the first free of p would return the whole pool,
    // and the second would no longer concern a pool block.
    void* keep = heap.Allocate(64, 16);
    void* p = heap.Allocate(64, 16);
    ASSERT_NE(p, nullptr);
    heap.Deallocate(p);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
    heap.Deallocate(p);
    EXPECT_EQ(log.Count("A block was freed a second time"), 1);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
    EXPECT_TRUE(heap.CheckIntegrity());
    // Had p been linked into a free list twice, two requests of its size could both receive its
    // address.
    void* a = heap.Allocate(64, 16);
    void* b = heap.Allocate(64, 16);
    EXPECT_NE(a, b);
    heap.Deallocate(a);
    heap.Deallocate(b);
    heap.Deallocate(keep);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}
#else
// Each death statement runs in a child process, so the stray writes and the second free leave this
// process's heap untouched, and keep can be freed normally at the end.
TEST(DynamicHeapAllocatorDeathTest, PoolMemoryOutsideLiveBlocksIsReportedBySanitizer)
{
    Heap heap(kPool, 0, true, "HEAP");
    char* keep = static_cast<char*>(heap.Allocate(64, 16));
    char* p = static_cast<char*>(heap.Allocate(64, 16));
    ASSERT_NE(p, nullptr);
    p[63] = 1; // the whole block is open
    heap.Deallocate(p);
    EXPECT_DEATH(static_cast<volatile char*>(p)[0] = 1, "use-after-poison");
    EXPECT_DEATH(static_cast<volatile char*>(keep)[-8] = 1, "use-after-poison"); // its header
    EXPECT_DEATH(heap.Deallocate(p), "freed a second time");
    heap.Deallocate(keep);
}
#endif
