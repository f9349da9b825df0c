/*
 * Exercises the low-level parts of the 2D physics engine directly, without a world or bodies: its
 * two allocators, timer, matrix, sweep and box math, and tuning constants. The allocator tests
 * read the counters of the kMemPhysics2D heap before and after a step and compare the two
 * readings, so they rely on nothing else using that heap in between. The math tests mostly feed a
 * result back into the original equation rather than compare it with stored output. Each test
 * builds its own objects, so no order between tests is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Modules/Physics2D/Engine/b2BlockAllocator.h"
#include "Modules/Physics2D/Engine/b2Math.h"
#include "Modules/Physics2D/Engine/b2StackAllocator.h"
#include "Modules/Physics2D/Engine/b2Timer.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

namespace physics2d
{
namespace MemoryAndMathTestsDetail
{
// Snapshot of the heap totals. Only differences between two snapshots are meaningful, because the
// heap may already hold other allocations when a test starts.
struct Physics2DHeapCounters
{
    int allocations;
    size_t bytes;
};

Physics2DHeapCounters ReadPhysics2DHeap()
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPhysics2D);
    return {allocator->GetNumberOfAllocations(), allocator->GetAllocatedMemorySize()};
}

bool IsAligned16(const void* p)
{
    // A multiple of 16 has its low four bits clear: 0x1010 & 15 is 0, while 0x1018 & 15 is 8.
    return (reinterpret_cast<uintptr_t>(p) & 15u) == 0;
}
} // namespace MemoryAndMathTestsDetail

TEST(b2BlockAllocator, ClassesChunksAndLargeRequests)
{
    // Read before the inner scope opens, so that the comparison after it also covers what the
    // allocator's constructor and destructor do to the heap.
    MemoryAndMathTestsDetail::Physics2DHeapCounters start = MemoryAndMathTestsDetail::ReadPhysics2DHeap();
    {
        b2BlockAllocator allocator;
        EXPECT_EQ(allocator.GetChunkSpace(), 128);
        EXPECT_EQ(allocator.Allocate(0), nullptr);

        struct Row
        {
            int32 request;
            int32 block;
        };
        // The pairs sit on class edges: 16 still fits the 16-byte class while 17 moves up to 32.
        // The classes are not all powers of two, since 65 maps to 96 and 257 to 320.
        const Row rows[] = {{1, 16}, {16, 16}, {17, 32}, {65, 96}, {257, 320}, {600, 640}, {640, 640}};
        for (const Row& row : rows)
            EXPECT_EQ(b2BlockAllocator::GetBlockSize(row.request), row.block) << row.request;

        // Blocks of one chunk are cut in address order.
        char* first = static_cast<char*>(allocator.Allocate(17));
        // Requests of 17 and 32 bytes share the 32-byte class, so both come from the same chunk
        // and lie exactly 32 bytes apart.
        char* second = static_cast<char*>(allocator.Allocate(32));
        EXPECT_EQ(second - first, 32);
        EXPECT_TRUE(MemoryAndMathTestsDetail::IsAligned16(first));
        EXPECT_EQ(allocator.GetChunkCount(), 1);

        // 641 bytes come straight from the engine allocator: no chunk.
        MemoryAndMathTestsDetail::Physics2DHeapCounters beforeLarge = MemoryAndMathTestsDetail::ReadPhysics2DHeap();
        void* large = allocator.Allocate(641);
        EXPECT_TRUE(MemoryAndMathTestsDetail::IsAligned16(large));
        EXPECT_EQ(allocator.GetChunkCount(), 1);
        EXPECT_EQ(MemoryAndMathTestsDetail::ReadPhysics2DHeap().allocations, beforeLarge.allocations + 1);
        // The size passed to Free must match the request. 641 lies above the largest class, so the
        // memory goes straight back to the heap and the count drops at once.
        allocator.Free(large, 641);
        EXPECT_EQ(MemoryAndMathTestsDetail::ReadPhysics2DHeap().allocations, beforeLarge.allocations);

        // 640 is the largest class: one more chunk.
        allocator.Allocate(640);
        EXPECT_EQ(allocator.GetChunkCount(), 2);

        // A chunk holds 1024 blocks of 16 bytes; the 1025th opens the next chunk.
        for (int i = 0; i < 1024; ++i)
            allocator.Allocate(16);
        // The 16-byte class had no chunk yet, so its first block opens the third one, and the
        // other 1023 fill it exactly.
        EXPECT_EQ(allocator.GetChunkCount(), 3);
        allocator.Allocate(16);
        EXPECT_EQ(allocator.GetChunkCount(), 4);

        // A freed block is the next one handed out.
        void* recycled = allocator.Allocate(100);
        allocator.Free(recycled, 100);
        // 97 and 100 round up to the same class, which is why the smaller request can receive the
        // block just freed.
        EXPECT_EQ(allocator.Allocate(97), recycled);
    }
    // Most blocks above were not freed one by one. Equal totals here show that destroying the
    // allocator releases its chunks and its chunk array.
    MemoryAndMathTestsDetail::Physics2DHeapCounters end = MemoryAndMathTestsDetail::ReadPhysics2DHeap();
    EXPECT_EQ(end.allocations, start.allocations);
    EXPECT_EQ(end.bytes, start.bytes);
}

TEST(b2BlockAllocator, ChunkArrayGrowsBy128)
{
    MemoryAndMathTestsDetail::Physics2DHeapCounters start = MemoryAndMathTestsDetail::ReadPhysics2DHeap();
    {
        b2BlockAllocator allocator;
        // 640-byte blocks: 25 per chunk, so 129 chunks take 3201 blocks.
        for (int i = 0; i < 25 * 128 + 1; ++i)
            ASSERT_NE(allocator.Allocate(640), nullptr);
        EXPECT_EQ(allocator.GetChunkCount(), 129);
        // The array starts with room for 128 chunks. Chunk 129 forces it to grow by another 128,
        // to 256, and the chunks already recorded must survive that for the destructor to release
        // them.
        EXPECT_EQ(allocator.GetChunkSpace(), 256);
    }
    EXPECT_EQ(MemoryAndMathTestsDetail::ReadPhysics2DHeap().allocations, start.allocations);
}

TEST(b2StackAllocator, InlineSpillAndMaximum)
{
    // Created with new because the object carries its inline buffer, which holds more than 100000
    // bytes and would take a large part of a thread's stack.
    auto* allocator = new b2StackAllocator;
    MemoryAndMathTestsDetail::Physics2DHeapCounters start = MemoryAndMathTestsDetail::ReadPhysics2DHeap();

    char* a = static_cast<char*>(allocator->Allocate(100000));
    // Sizes round up to 16 bytes, so a pointer array after an odd float array stays aligned.
    char* odd = static_cast<char*>(allocator->Allocate(3 * sizeof(float)));
    void* pointers = allocator->Allocate(2 * sizeof(void*));
    EXPECT_EQ(odd, a + 100000);
    EXPECT_TRUE(MemoryAndMathTestsDetail::IsAligned16(pointers));
    // Three floats take 12 bytes, which round up to 16, so the next block starts at odd + 16.
    EXPECT_EQ(static_cast<char*>(pointers), odd + 16);

    // 4096 bytes no longer fit inline: from the heap; a small later block still uses the inline
    // data.
    void* spilled = allocator->Allocate(4096);
    EXPECT_EQ(MemoryAndMathTestsDetail::ReadPhysics2DHeap().allocations, start.allocations + 1);
    char* small = static_cast<char*>(allocator->Allocate(16));
    EXPECT_EQ(small, static_cast<char*>(pointers) + 16);
    // The maximum counts spilled bytes as well as inline ones: 100000 + 16 + 16 + 4096 + 16 =
    // 104144.
    EXPECT_EQ(allocator->GetMaxAllocation(), 100000 + 16 + 16 + 4096 + 16);

    // Blocks must be released in reverse order of allocation, including the one that came from the
    // heap.
    allocator->Free(small);
    allocator->Free(spilled);
    EXPECT_EQ(MemoryAndMathTestsDetail::ReadPhysics2DHeap().allocations, start.allocations);
    allocator->Free(pointers);
    allocator->Free(odd);
    allocator->Free(a);
    EXPECT_EQ(allocator->GetAllocation(), 0);
    // The maximum is a high-water mark, so it stays at 104144 although the current total is back
    // to 0.
    EXPECT_EQ(allocator->GetMaxAllocation(), 100000 + 16 + 16 + 4096 + 16);
    // Getting the address of the first block again shows that the inline offset has returned to
    // the start.
    EXPECT_EQ(allocator->Allocate(8), a);
    allocator->Free(a);
    delete allocator;
}

TEST(b2StackAllocatorDeathTest, EntryOverflowAndOutOfOrderFree)
{
    // The threadsafe style re-runs the test binary for each death test instead of continuing from
    // a plain fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit hit here is the number of entries, not bytes: 33 blocks of 16 bytes are only 528
    // bytes. The string is matched against the child's error output, so rewording the assertion
    // breaks the test.
    EXPECT_DEATH(
        {
            b2StackAllocator allocator;
            for (int i = 0; i < 33; ++i)
                allocator.Allocate(16);
        },
        "m_entryCount < b2_maxStackEntries");
    // Freeing the first block while the second is still on top breaks the last-in, first-out rule.
    EXPECT_DEATH(
        {
            b2StackAllocator allocator;
            void* first = allocator.Allocate(16);
            allocator.Allocate(16);
            allocator.Free(first);
        },
        "p == entry->data");
}

TEST(b2Timer, MonotonicMilliseconds)
{
    b2Timer timer;
    float first = timer.GetMilliseconds();
    float second = timer.GetMilliseconds();
    EXPECT_GE(first, 0.0f);
    // Equality is allowed because two quick reads may fall within one clock step.
    EXPECT_GE(second, first);
    timer.Reset();
    EXPECT_LT(timer.GetMilliseconds(), second + 1000.0f);
}

TEST(b2Mat33, SolvesAndInverses)
{
    // The arguments are columns. The matrix is symmetric, as GetSymInverse33 requires, and its
    // determinant is 70, well away from zero.
    b2Mat33 m(b2Vec3(4.0f, 1.0f, 2.0f), b2Vec3(1.0f, 5.0f, 3.0f), b2Vec3(2.0f, 3.0f, 6.0f));
    b2Vec3 b(1.0f, 2.0f, 3.0f);
    b2Vec3 x = m.Solve33(b);
    b2Vec3 back = x.x * m.ex + x.y * m.ey + x.z * m.ez;
    EXPECT_NEAR(back.x, b.x, 1e-5f);
    EXPECT_NEAR(back.y, b.y, 1e-5f);
    EXPECT_NEAR(back.z, b.z, 1e-5f);

    // Solve22 uses only the upper-left block, 4 1 / 1 5, with determinant 19. The solution is
    // (3/19, 7/19), and 4 * 3/19 + 7/19 = 1.
    b2Vec2 x2 = m.Solve22(b2Vec2(1.0f, 2.0f));
    EXPECT_NEAR(4.0f * x2.x + 1.0f * x2.y, 1.0f, 1e-5f);
    EXPECT_NEAR(1.0f * x2.x + 5.0f * x2.y, 2.0f, 1e-5f);

    b2Mat33 inverse2;
    m.GetInverse22(&inverse2);
    EXPECT_NEAR(inverse2.ex.x * 4.0f + inverse2.ey.x * 1.0f, 1.0f, 1e-6f);
    EXPECT_NEAR(inverse2.ex.y * 4.0f + inverse2.ey.y * 1.0f, 0.0f, 1e-6f);
    EXPECT_EQ(inverse2.ez.z, 0.0f);

    b2Mat33 inverse3;
    m.GetSymInverse33(&inverse3);
    // (M^-1 M) column 1 is ex of the identity.
    b2Vec3 column = 4.0f * inverse3.ex + 1.0f * inverse3.ey + 2.0f * inverse3.ez;
    EXPECT_NEAR(column.x, 1.0f, 1e-5f);
    EXPECT_NEAR(column.y, 0.0f, 1e-5f);
    EXPECT_NEAR(column.z, 0.0f, 1e-5f);

    // Singular and denormal determinants give zeros, never inf or NaN.
    const float tiny = 1e-20f;
    // The second matrix is singular because its second column is twice the first. In the third,
    // the 2x2 determinant is about 1e-40, a nonzero denormal whose reciprocal overflows a float,
    // so testing for exactly zero would not be enough. Its 3x3 determinant, 1e-60, underflows to
    // 0.
    const b2Mat33 singular[] = {
        b2Mat33(b2Vec3(0, 0, 0), b2Vec3(0, 0, 0), b2Vec3(0, 0, 0)),
        b2Mat33(b2Vec3(1, 2, 3), b2Vec3(2, 4, 6), b2Vec3(1, 1, 1)),
        b2Mat33(b2Vec3(tiny, 0, 0), b2Vec3(0, tiny, 0), b2Vec3(0, 0, tiny)),
    };
    for (const b2Mat33& s : singular)
    {
        b2Vec3 r = s.Solve33(b);
        b2Vec2 r2 = s.Solve22(b2Vec2(1.0f, 1.0f));
        b2Mat33 i2, i3;
        s.GetInverse22(&i2);
        s.GetSymInverse33(&i3);
        for (float v : {r.x, r.y, r.z, r2.x, r2.y, i2.ex.x, i2.ey.y, i3.ex.x, i3.ey.y, i3.ez.z})
            EXPECT_TRUE(std::isfinite(v));
    }
    b2Vec3 zero = singular[1].Solve33(b);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
}

TEST(b2Sweep, TransformAdvanceNormalize)
{
    b2Sweep sweep;
    sweep.localCenter.Set(1.0f, 0.0f);
    sweep.c0.Set(0.0f, 0.0f);
    sweep.c.Set(4.0f, 2.0f);
    sweep.a0 = 0.0f;
    sweep.a = 1.0f;
    sweep.alpha0 = 0.0f;

    b2Transform xf;
    sweep.GetTransform(&xf, 0.5f);
    EXPECT_NEAR(xf.q.GetAngle(), 0.5f, 1e-6f);
    // The transform places the body origin, not its centre of mass. Mapping localCenter through it
    // must give the midpoint of c0 and c, (2, 1), whatever the rotation.
    b2Vec2 centre = b2Mul(xf, sweep.localCenter);
    EXPECT_NEAR(centre.x, 2.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 1.0f, 1e-6f);

    // Advancing to 0.5 then to 0.75 moves the start to the 0.75 point of the original motion.
    sweep.Advance(0.5f);
    // The second step covers half of what remains: (0.75 - 0.5) / (1 - 0.5) = 0.5. So c0.x goes
    // from 2 to 2 + 0.5 * (4 - 2) = 3.
    sweep.Advance(0.75f);
    EXPECT_NEAR(sweep.c0.x, 3.0f, 1e-6f);
    EXPECT_NEAR(sweep.a0, 0.75f, 1e-6f);
    EXPECT_EQ(sweep.alpha0, 0.75f);

    sweep.a0 = 7.0f;
    sweep.a = 8.0f;
    sweep.Normalize();
    // Both angles shift by the same whole turn, chosen from a0, so the rotation between them stays
    // 1 radian.
    EXPECT_NEAR(sweep.a0, 7.0f - 6.2831855f, 1e-6f);
    EXPECT_NEAR(sweep.a, 8.0f - 6.2831855f, 1e-6f);
    sweep.a0 = -1.0f;
    sweep.a = 0.0f;
    sweep.Normalize();
    // A negative start must be rounded down to the turn below. Truncating -1 / 6.28 toward zero
    // would give 0 turns and leave a0 negative.
    EXPECT_NEAR(sweep.a0, -1.0f + 6.2831855f, 1e-6f);
}

TEST(b2AABB, OverlapPerimeterAndNaN)
{
    b2AABB a{b2Vec2(0, 0), b2Vec2(1, 2)};
    b2AABB touching{b2Vec2(1, 2), b2Vec2(3, 3)};
    b2AABB apart{b2Vec2(1.001f, 0), b2Vec2(3, 3)};
    // Boxes sharing just the corner (1, 2) count as overlapping, while a gap of 0.001 on one axis
    // is enough to separate them.
    EXPECT_TRUE(b2TestOverlap(a, touching));
    EXPECT_FALSE(b2TestOverlap(a, apart));
    EXPECT_FLOAT_EQ(a.GetPerimeter(), 6.0f);
    b2AABB u;
    u.Combine(a, apart);
    EXPECT_EQ(u.lowerBound, b2Vec2(0, 0));
    EXPECT_EQ(u.upperBound, b2Vec2(3, 3));
    b2AABB bad{b2Vec2(NAN, 0), b2Vec2(1, 1)};
    EXPECT_FALSE(bad.IsValid());
    // Comparisons with NaN are false, so an overlap test that only looks for a positive gap would
    // report a hit here. Both argument orders are checked because NaN then enters from either
    // side.
    EXPECT_FALSE(b2TestOverlap(bad, a));
    EXPECT_FALSE(b2TestOverlap(a, bad));
}

TEST(b2Settings, TunablesAndConstants)
{
    const float initial[] = {b2_polygonRadius, b2_velocityThreshold, b2_maxLinearCorrection, b2_maxAngularCorrection,
        b2_maxTranslation, b2_maxTranslationSquared, b2_maxRotation, b2_maxRotationSquared, b2_baumgarte,
        b2_toiBaumgarte, b2_timeToSleep, b2_linearSleepTolerance, b2_angularSleepTolerance};
    // Entries pair with the array above by position, so a change must be made in both. The squared
    // limits have to follow their bases: 100 * 100 = 10000, and 157.07964 squared is about
    // 24674.01.
    const float expected[] = {0.01f, 1.0f, 0.2f, 0.13962635f, 100.0f, 10000.0f, 157.07964f, 24674.012f, 0.2f, 0.75f,
        0.5f, 0.01f, 0.034906588f};
    // The comparison is exact, with no tolerance, so even a last-digit change to a constant fails,
    // and the printed index tells which one.
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
        EXPECT_EQ(initial[i], expected[i]) << i;
    EXPECT_EQ(b2_linearSlop, 0.005f);
    EXPECT_EQ(b2_angularSlop, 0.03490659f);
    EXPECT_EQ(b2_maxPolygonVertices, 8);
    EXPECT_EQ(b2_epsilon, 1.1920929e-7f);
}
} // namespace physics2d
