/*
 * Exercises the memory manager from its state before set-up, through routing, resizing and failure
 * reports, to clean-up. Tests that build a bare MemoryManager start without ThreadInitialize, when
 * the fallback allocator serves requests; tests that use ManagedMemory get the full set of
 * allocators and a thread clean-up when the fixture is destroyed. Many checks compare an
 * allocator's counters with a baseline taken earlier in the same test, so a block left live
 * changes the result. Log messages are seen only while a MemoryLogCapture exists, which is why its
 * position within a test matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Runtime/Memory/MemoryLogCapture.h"

namespace
{
    // Takes a remainder instead of masking bits because the tests also ask for an alignment of 48,
    // which is not a power of two.
    bool IsAligned(const void* p, size_t a) { return reinterpret_cast<uintptr_t>(p) % a == 0; }
}

TEST(MemoryManager, SizeZeroAndOverflowingSizes)
{
    auto manager = std::make_unique<MemoryManager>();
    void* a = manager->Allocate(0, 16, kMemDefault);
    void* b = manager->Allocate(0, 16, kMemDefault);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both zero-size blocks are live here, so they need distinct addresses, and each is freed like
    // an ordinary block.
    EXPECT_NE(a, b);
    manager->Deallocate(a, kMemDefault);
    manager->Deallocate(b, kMemDefault);

    MemoryLogCapture log;
    // This size leaves 65536 bytes before size_t wraps, so adding 16 for the alignment would not
    // overflow by itself; the manager must still refuse it as an overflow.
    EXPECT_EQ(manager->Allocate(SIZE_MAX - 65536, 16, kMemDefault), nullptr);
    // The return-null option does not silence an overflow: it lowers the message from an error to
    // a warning, as the two modes checked below show.
    EXPECT_EQ(manager->Allocate(SIZE_MAX, 64, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
    auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Overflow in memory allocator.");
    EXPECT_EQ(messages[0].mode, kMemoryLogError);
    EXPECT_EQ(messages[1].mode, kMemoryLogWarning);
    void* p = manager->Allocate(32, 16, kMemDefault);
    // A refused resize leaves the old block with the caller, so p is still freed below. This is
    // the third overflow message after the two from Allocate.
    EXPECT_EQ(manager->Reallocate(p, SIZE_MAX - 10, 16, kMemDefault), nullptr);
    EXPECT_EQ(log.Count("Overflow in memory allocator."), 3);
    manager->Deallocate(p, kMemDefault);
}

TEST(MemoryManager, ReallocateNullAllocatesAndSizeZeroFrees)
{
    auto manager = std::make_unique<MemoryManager>();
    char* p = static_cast<char*>(manager->Reallocate(nullptr, 10, 16, kMemString));
    ASSERT_NE(p, nullptr);
    // Nine letters and the terminator fill the 10 bytes exactly, so the string comparison after
    // the resize also covers the last byte.
    memcpy(p, "abcdefghi", 10);
    p = static_cast<char*>(manager->Reallocate(p, 5000, 16, kMemString));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abcdefghi");
    // Size zero frees the block and returns null. No Deallocate follows, so the count of 0 on the
    // next line proves the release.
    EXPECT_EQ(manager->Reallocate(p, 0, 16, kMemString), nullptr);
    EXPECT_EQ(manager->GetFallbackAllocator()->GetNumberOfAllocations(), 0);
}

TEST(MemoryManager, ThreadSafeLabel)
{
    // Without set-up a label comes back unchanged, even 200, for which no allocator is registered.
    // The set-up test below shows the case that does change: TempAlloc becomes TempJobAlloc.
    MemoryManager manager;
    EXPECT_EQ(manager.GetThreadSafeLabel(kMemDefault), kMemDefault);
    EXPECT_EQ(manager.GetThreadSafeLabel(MemLabelId{200}), MemLabelId{200});
}

namespace
{
    struct Widget
    {
        // Throws on a negative value, which lets a test make construction fail after the storage
        // has been obtained.
        explicit Widget(int v) : value(v) { if (v < 0) throw std::runtime_error("negative"); }
        int value;
    };
}

TEST(MemoryManager, LabelledNewAndDelete)
{
    Widget* w = ONDREL_NEW(Widget, kMemDefault)(7);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->value, 7);
    EXPECT_TRUE(IsAligned(w, 16));
    ONDREL_DELETE(w, kMemDefault);
    // The constructor's exception must pass through the macro to the caller unchanged.
    EXPECT_THROW(ONDREL_NEW(Widget, kMemDefault)(-1), std::runtime_error);

    void* p = ONDREL_MALLOC_ALIGNED(kMemDefault, 100, 48);
    EXPECT_TRUE(IsAligned(p, 48));
    // The alignment is passed again because the block may move, and the new address has to meet it
    // as well.
    p = ONDREL_REALLOC_ALIGNED(kMemDefault, p, 200, 48);
    EXPECT_TRUE(IsAligned(p, 48));
    ONDREL_FREE(kMemDefault, p);
    ONDREL_FREE(kMemDefault, nullptr);
}

#include <thread>

#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/OndrelDefaultAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Tests/Runtime/Memory/ManagerFixture.h"

TEST(MemoryManager, SetUpCreatesMapsAndListsTheAllocators)
{
    ManagedMemory manager;
    // The order is part of the check: the out-of-memory report walks the allocators by the same
    // index. ALLOC_FALLBACK is not in this list although Bootstrap is routed to it, so its
    // counters have to be read through GetFallbackAllocator.
    const char* const kOrder[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_TEMP_BACKGROUND_JOB", "IOS new_delete",
                                  "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    ASSERT_EQ(manager->GetAllocatorCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(manager->GetAllocatorAt(i)->GetName(), kOrder[i]);

    struct Case { MemLabelId label; const char* allocator; };
    const Case cases[] = {
        {kMemDefault, "ALLOC_DEFAULT"}, {kMemTempOverflow, "ALLOC_DEFAULT"}, {kMemString, "ALLOC_DEFAULT"},
        {kMemTempJobAlloc, "ALLOC_TEMP_JOB"}, {kMemTempBackgroundJobAlloc, "ALLOC_TEMP_BACKGROUND_JOB"},
        {kMemNewDelete, "IOS new_delete"}, {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemDynamicGeometry, "ALLOC_GFX"}, {kMemVertexData, "ALLOC_GFX"}, {kMemImmediateGeometry, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"}, {kMemBatchedGeometry, "ALLOC_GFX"}, {kMemTexture, "ALLOC_GFX"},
        {kMemProfiler, "ALLOC_PROFILER"}, {kMemMemoryProfiler, "ALLOC_PROFILER"}, {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemBootstrap, "ALLOC_FALLBACK"}, {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(manager->GetAllocator(c.label)->GetName(), c.allocator) << GetMemLabelName(c.label);
    // TempAlloc is served from a block that belongs to one thread, so the label for use across
    // threads is TempJobAlloc. Texture has no such tie and stays as it is.
    EXPECT_EQ(manager->GetThreadSafeLabel(kMemTempAlloc), kMemTempJobAlloc);
    EXPECT_EQ(manager->GetThreadSafeLabel(kMemTexture), kMemTexture);
    // 144 is the first custom identifier; with nothing registered under it the lookup gives null,
    // not the fallback allocator.
    EXPECT_EQ(manager->GetAllocator(MemLabelId{144}), nullptr);

    manager->ThreadCleanup();
    EXPECT_FALSE(manager->IsActive());
    EXPECT_EQ(manager->GetAllocatorCount(), 0);
    // After clean-up the labels resolve to the fallback allocator instead of null, so late
    // requests and frees still have somewhere to go.
    for (const Case& c : cases)
        EXPECT_STREQ(manager->GetAllocator(c.label)->GetName(), "ALLOC_FALLBACK");
}

TEST(MemoryManager, DebugSetUpServesEveryLabelAndReadsTheGuardMode)
{
    struct Case { const char* value; int mode; };
    // A leading number decides the mode, so "1x" gives 1, while text without one, such as "yes",
    // gives 2.
    const Case cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"1x", 1}, {"yes", 2}, {"", 2}};
    for (const Case& c : cases)
    {
        // The option is read during set-up, so each value needs a manager of its own.
        ManagedMemory manager(c.value);
        ASSERT_TRUE(manager->IsDebugMode());
        ASSERT_EQ(manager->GetAllocatorCount(), 2);
        EXPECT_STREQ(manager->GetAllocatorAt(0)->GetName(), "ALLOC_DEBUG");
        EXPECT_STREQ(manager->GetAllocatorAt(1)->GetName(), "ALLOC_TEMP_THREAD");
        EXPECT_EQ(static_cast<DebugAllocator*>(manager->GetAllocatorAt(0))->GetGuardMode(), c.mode) << c.value;
        // TempAlloc is included: the thread allocator is still created and listed second, but no
        // label leads to it in debug mode.
        for (int label = 0; label < kMemLabelCount; ++label)
            EXPECT_STREQ(manager->GetAllocator(MemLabelId{label})->GetName(), "ALLOC_DEBUG");
        void* temp = manager->Allocate(100, 16, kMemTempAlloc);
        EXPECT_TRUE(manager->GetAllocatorAt(0)->Contains(temp));
        manager->Deallocate(temp, kMemTempAlloc);
        EXPECT_EQ(manager->GetAllocatorAt(0)->GetNumberOfAllocations(), 0);
    }
}

TEST(MemoryManager, EveryAllocatorHonoursEveryAlignment)
{
    ManagedMemory normal;
    // The fixtures share one static debug value, but the first installs no option query, so
    // creating this one does not turn it into a debug manager.
    ManagedMemory debug("2");
    struct Route { MemoryManager* manager; MemLabelId label; size_t size; };
    // The last Bootstrap and TempAlloc entries of the normal manager are large on purpose: 3 MiB
    // cannot fit the main thread's 1 MiB temporary block, so that route covers the overflow path
    // with the same alignments.
    const Route routes[] = {
        {normal.get(), kMemDefault, 40},        {normal.get(), kMemTexture, 40},
        {normal.get(), kMemNewDelete, 40},      {normal.get(), kMemTempJobAlloc, 40},
        {normal.get(), kMemTempBackgroundJobAlloc, 40}, {normal.get(), kMemTempAlloc, 40},
        {normal.get(), kMemBootstrap, 40},      {normal.get(), kMemBootstrap, 2 * 1024 * 1024},
        {normal.get(), kMemTempAlloc, 3 * 1024 * 1024}, {debug.get(), kMemDefault, 40},
        {debug.get(), kMemTempAlloc, 40},
    };
    const size_t aligns[] = {0, 1, 4, 8, 16, 48, 64, 4096};
    int counts[2][MemoryManager::kMaxAllocators] = {};
    // Set-up may leave live blocks of its own, so the counts are recorded first and compared at
    // the end. The comparison used as an index picks row 0 for the normal manager and row 1 for
    // the debug one.
    for (MemoryManager* m : {normal.get(), debug.get()})
        for (int i = 0; i < m->GetAllocatorCount(); ++i)
            counts[m == debug.get()][i] = m->GetAllocatorAt(i)->GetNumberOfAllocations();
    for (const Route& r : routes)
    {
        for (size_t align : aligns)
        {
            // 16 is the least alignment given: requests for 0, 1, 4 and 8 must all yield 16, while
            // 48 stays 48.
            size_t expected = align <= 16 ? 16 : align;
            void* p = r.manager->Allocate(r.size, align, r.label);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(IsAligned(p, expected)) << GetMemLabelName(r.label) << " align " << align;
            // Writing the full requested size lets a block that is too short damage its neighbours
            // before the ownership lookup and the free below.
            memset(p, 0x5C, r.size);
            BaseAllocator* owner = r.manager->GetAllocatorContainingPtr(p);
            ASSERT_NE(owner, nullptr) << GetMemLabelName(r.label) << " size " << r.size << " align " << align;
            // An allocator may round a block up, so the requested size is only a lower bound.
            EXPECT_GE(owner->GetPtrSize(p), r.size);
            r.manager->Deallocate(p, r.label);
        }
    }
    for (MemoryManager* m : {normal.get(), debug.get()})
        for (int i = 0; i < m->GetAllocatorCount(); ++i)
            EXPECT_EQ(m->GetAllocatorAt(i)->GetNumberOfAllocations(), counts[m == debug.get()][i]) << m->GetAllocatorAt(i)->GetName();
    // The fallback allocator is outside the indexed list, so the Bootstrap routes need this
    // separate check.
    EXPECT_EQ(normal->GetFallbackAllocator()->GetNumberOfAllocations(), 0);
}

TEST(MemoryManager, BlocksMadeBeforeSetUpAreFreedAfterItAndAfterCleanUp)
{
    auto manager = std::make_unique<MemoryManager>();
    void* early[6];
    // These six blocks come from the fallback allocator, as no other exists yet.
    for (void*& p : early)
        p = manager->Allocate(64, 16, kMemString);
    manager->ThreadInitialize(64 * 1024);
    ASSERT_TRUE(manager->IsActive());
    // The labels deliberately differ from the one used to allocate and lead to other allocators.
    // Each free must find the owner by address, and do so without logging anything.
    const MemLabelId labels[] = {kMemTexture, kMemTempAlloc, kMemTempJobAlloc, kMemTempOverflow, kMemNewDelete};
    MemoryLogCapture log;
    for (int i = 0; i < 5; ++i)
        manager->Deallocate(early[i], labels[i]);
    EXPECT_TRUE(log.Messages().empty());
    manager->ThreadCleanup();
    // The sixth block outlives the whole active phase and is freed when only the fallback
    // allocator remains.
    manager->Deallocate(early[5], kMemDefault);
    EXPECT_EQ(manager->GetFallbackAllocator()->GetNumberOfAllocations(), 0);
    // Zero reserved bytes means the fallback allocator keeps no memory back once its last block is
    // gone.
    EXPECT_EQ(manager->GetFallbackAllocator()->GetReservedMemorySize(), 0u);
}

TEST(MemoryManager, ReallocateMovesBlocksBetweenAllocators)
{
    ManagedMemory manager;
    const int defaultCount = manager->GetAllocator(kMemDefault)->GetNumberOfAllocations();
    char* p = static_cast<char*>(manager->Allocate(32, 16, kMemDefault));
    memcpy(p, "thirty-one bytes of payload....", 32);
    // The new label belongs to another allocator, so this has to allocate there, copy the 32 old
    // bytes and free the source. The default allocator's count returning to its baseline proves
    // the last step.
    char* q = static_cast<char*>(manager->Reallocate(p, 64, 16, kMemTexture));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "thirty-one bytes of payload....");
    EXPECT_STREQ(manager->GetAllocatorContainingPtr(q)->GetName(), "ALLOC_GFX");
    EXPECT_EQ(manager->GetAllocator(kMemDefault)->GetNumberOfAllocations(), defaultCount);

    // A block no allocator knows cannot be sized: the call fails and leaves it alone.
    MemoryLogCapture log;
    alignas(16) char foreign[64] = "untouched";
    EXPECT_EQ(manager->Reallocate(foreign, 128, 16, kMemTexture), nullptr);
    EXPECT_STREQ(foreign, "untouched");
    EXPECT_EQ(log.Count("no allocator owns"), 1);
    manager->Deallocate(q, kMemTexture);
}

// A block resized again and again under one label (resized where it is from the second time on)
// keeps its bytes and its allocator's counters exact; resized under a label of another allocator
// it moves there, also as the block the first allocator resized last. In debug mode the same
// resizes go to the debug allocator.
TEST(MemoryManager, RepeatedResizesStayWithTheLabelsAllocator)
{
    // The cast gives the braced list a single element type; a bare nullptr next to a string
    // literal would not compile here. Null runs the normal set-up, "1" the debug one.
    for (const char* debug : {static_cast<const char*>(nullptr), "1"})
    {
        ManagedMemory manager(debug);
        BaseAllocator* gfx = manager->GetAllocator(kMemVertexData);
        BaseAllocator* other = manager->GetAllocator(kMemDefault);
        const size_t gfxBytes = gfx->GetAllocatedMemorySize();
        const int gfxCount = gfx->GetNumberOfAllocations();
        size_t size = 320016;
        unsigned char* p = static_cast<unsigned char*>(manager->Allocate(size, 32, kMemVertexData));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < size; ++i)
            p[i] = static_cast<unsigned char>(i % 251);
        // The sizes grow and shrink in turn; the drop to 5000 then makes the last step grow a
        // block with only 5000 bytes worth keeping.
        for (size_t next : {323216u, 320016u, 323216u, 320016u, 5000u, 323216u})
        {
            p = static_cast<unsigned char*>(manager->Reallocate(p, next, 32, kMemVertexData));
            ASSERT_NE(p, nullptr) << next;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u) << next;
            size_t wrong = 0;
            // Only the smaller of the old and new sizes is guaranteed to survive. The loop after
            // the check refills the rest: going from 5000 to 323216 compares 5000 bytes and
            // rewrites the others.
            for (size_t i = 0; i < (size < next ? size : next); ++i)
                wrong += p[i] != static_cast<unsigned char>(i % 251) ? 1 : 0;
            EXPECT_EQ(wrong, 0u) << next;
            for (size_t i = size; i < next; ++i)
                p[i] = static_cast<unsigned char>(i % 251);
            size = next;
            EXPECT_EQ(manager->GetAllocatorContainingPtr(p), gfx) << next;
            // The counter must match the requested bytes exactly, without rounding, and a resize
            // must still count as one block.
            EXPECT_EQ(gfx->GetAllocatedMemorySize(), gfxBytes + size) << next;
            EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxCount + 1) << next;
        }
        // In debug mode both labels lead to the same allocator, so there is no move to test; the
        // block is freed here and the pass ends.
        if (gfx == other)
        {
            EXPECT_STREQ(gfx->GetName(), "ALLOC_DEBUG");
            manager->Deallocate(p, kMemVertexData);
            EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxCount);
            continue;
        }
        const int otherCount = other->GetNumberOfAllocations();
        // The size is unchanged, yet the block must still move, because the label now names a
        // different allocator.
        unsigned char* q = static_cast<unsigned char*>(manager->Reallocate(p, size, 32, kMemDefault));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(manager->GetAllocatorContainingPtr(q), other);
        // The last size is 323216, so the last byte is at 323215 and must hold 323215 % 251 = 178.
        EXPECT_EQ(q[size - 1], static_cast<unsigned char>((size - 1) % 251));
        EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxCount);
        EXPECT_EQ(gfx->GetAllocatedMemorySize(), gfxBytes);
        EXPECT_EQ(other->GetNumberOfAllocations(), otherCount + 1);
        manager->Deallocate(q, kMemDefault);
        EXPECT_EQ(other->GetNumberOfAllocations(), otherCount);
    }
}

TEST(MemoryManager, TempAllocOverflowAndThreadsWithoutStackAllocator)
{
    ManagedMemory manager;
    // Current gives the stack allocator of the calling thread, so this pointer describes the main
    // thread's block only.
    StackAllocator* temp = static_cast<TLSAllocator<StackAllocator>*>(manager->GetTemporaryAllocator())->Current();
    ASSERT_NE(temp, nullptr);
    const int defaultCount = manager->GetAllocator(kMemDefault)->GetNumberOfAllocations();
    // Larger than the main thread's 1 MiB block: served through the block's fallback label.
    void* big = manager->Allocate(2 * 1024 * 1024, 16, kMemTempAlloc);
    ASSERT_NE(big, nullptr);
    // An oversized request leaves the stack allocator's count at zero, yet the caller still frees
    // it under TempAlloc and need not know where it was served.
    EXPECT_EQ(temp->GetNumberOfAllocations(), 0);
    manager->Deallocate(big, kMemTempAlloc);

    void* small = manager->Allocate(100, 16, kMemTempAlloc);
    EXPECT_EQ(temp->GetNumberOfAllocations(), 1);
    manager->Deallocate(small, kMemTempAlloc);
    EXPECT_EQ(temp->GetNumberOfAllocations(), 0);

    // A thread that never ran ThreadInitialize: TempAlloc is served under TempOverflow.
    std::thread([&] {
        void* p = manager->Allocate(100, 16, kMemTempAlloc);
        EXPECT_TRUE(manager->GetAllocator(kMemTempOverflow)->Contains(p));
        // The free uses the original label although the block sits in the overflow allocator.
        manager->Deallocate(p, kMemTempAlloc);
    }).join();
    // A thread that did: its own block, with TempOverflow behind it.
    std::thread([&] {
        manager->ThreadInitialize(64 * 1024);
        auto* stack = static_cast<TLSAllocator<StackAllocator>*>(manager->GetTemporaryAllocator())->Current();
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->GetBlockSize(), 64u * 1024u);
        EXPECT_EQ(stack->GetFallbackLabel(), kMemTempOverflow);
        void* p = manager->Allocate(100, 16, kMemTempAlloc);
        EXPECT_TRUE(stack->InBlock(p));
        manager->Deallocate(p, kMemTempAlloc);
        // Clean-up has to run on the thread that did the set-up, since it is this thread's slot
        // that gets cleared.
        manager->ThreadCleanup();
        EXPECT_FALSE(manager->GetTemporaryAllocator()->IsAssigned());
    }).join();
    // TempOverflow leads to the default allocator, so a return to the baseline shows that the
    // overflow blocks of both threads were released.
    EXPECT_EQ(manager->GetAllocator(kMemDefault)->GetNumberOfAllocations(), defaultCount);
    EXPECT_EQ(manager->GetAllocator(kMemTempJobAlloc)->GetNumberOfAllocations(), 0);
}

namespace
{
    // Every request for memory fails, which makes running out of memory repeatable without using
    // any up.
    struct RefusingPolicy
    {
        static void* Malloc(size_t) { return nullptr; }
        static void* Realloc(void*, size_t, size_t) { return nullptr; }
        static void* Calloc(size_t, size_t) { return nullptr; }
        static void Free(void*, size_t) {}
    };
}

TEST(MemoryManager, OutOfMemoryReport)
{
    ManagedMemory manager;
    OndrelDefaultAllocator<RefusingPolicy> refusing("REFUSING");
    MemLabelId custom = manager->AddCustomAllocator(&refusing);
    ASSERT_GE(custom.identifier, 144);

    MemoryLogCapture log;
    // With this option a plain out-of-memory failure is entirely silent, unlike an overflow, which
    // is still logged as a warning.
    EXPECT_EQ(manager->Allocate(100, 8, custom, kAllocateOptionReturnNullIfOutOfMemory, "Quiet.cpp", 1), nullptr);
    EXPECT_TRUE(log.Messages().empty());

    void* kept = manager->Allocate(1000, 16, kMemGeometry);
    // The request asks for alignment 8 but the report must say 16, because the minimum is applied
    // before the text is written.
    EXPECT_EQ(manager->Allocate(100, 8, custom, 0, "Loud.cpp", 42), nullptr);
    auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].mode, 0x8011);
    // The comparison is exact, spelling and line breaks included, so a change of wording in the
    // manager has to be repeated here.
    std::string expected =
        "Could not allocate memory: System out of memory!\n"
        "Trying to allocate: 100B with 16 alignment. MemoryLabel: Custom\n"
        "Allocation happend at: Line:42 in Loud.cpp\n"
        "Memory overview\n\n";
    const std::string& text = messages[0].text;
    ASSERT_EQ(text.compare(0, expected.size(), expected), 0) << text;
    // One line per allocator in creation order; the report's own buffer is still live in the
    // temporary allocator while the line for it is written.
    size_t position = expected.size();
    for (int i = 0; i < manager->GetAllocatorCount(); ++i)
    {
        BaseAllocator* a = manager->GetAllocatorAt(i);
        // The report's buffer has been released by the time the counters are read, so its size is
        // added back for the temporary allocator.
        size_t used = a->GetAllocatedMemorySize() + (a == manager->GetTemporaryAllocator() ? MemoryManager::kOutOfMemoryReportSize : 0);
        char line[256];
        snprintf(line, sizeof(line), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(),
                 used, a->GetPeakAllocatedMemorySize(), a->GetReservedMemorySize());
        ASSERT_EQ(text.compare(position, strlen(line), line), 0) << line << text;
        position += strlen(line);
    }
    EXPECT_EQ(position, text.size());
    // The loop compares the report with the allocators' own counters; this line ties one of them
    // to a known amount, the 1000 bytes still held in kept.
    EXPECT_NE(text.find("[ ALLOC_GFX ] used: 1000B"), std::string::npos);
    manager->Deallocate(kept, kMemGeometry);
    // The custom allocator is a local declared after the manager and is destroyed first, so its
    // label is removed while both still exist.
    manager->RemoveCustomAllocator(custom);
    EXPECT_EQ(manager->GetAllocator(custom), nullptr);
}

TEST(MemoryManager, SecondTlsAllocatorIsReported)
{
    ManagedMemory manager;
    MemoryLogCapture log;
    {
        // The fixture's manager already has its TLS allocator, so this one is the second. The
        // inner scope destroys it before the count, which must stay at one message.
        TLSAllocator<StackAllocator> second("SECOND", manager.get());
    }
    EXPECT_EQ(log.Count("Only one instance of the TLS allocator is allowed because of TLS implementation"), 1);
}

TEST(MemoryManager, GlobalNewRoutesThroughTheManager)
{
    int* probe = new int(5);
    // Whether global new is replaced depends on the build, so a probe block is looked up in the
    // process-wide manager and the test is skipped if nothing owns it.
    bool replaced = GetMemoryManager().GetAllocatorContainingPtr(probe) != nullptr;
    delete probe;
    if (!replaced)
        GTEST_SKIP() << "operator new is not replaced in this build";
    void* a = ::operator new(0);
    void* b = ::operator new[](0);
    EXPECT_NE(a, b);
    // A zero-size request must still receive a block with at least 4 usable bytes.
    EXPECT_GE(GetMemoryManager().GetAllocatorContainingPtr(a)->GetPtrSize(a), 4u);
    ::operator delete(a);
    ::operator delete[](b);
    MemoryLogCapture log;
    volatile size_t huge = SIZE_MAX - 16; // kept opaque so the compiler does not reject the call
    // Both forms hit the overflow check and log once each, hence the count of 2; they differ only
    // in throwing or returning null.
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(log.Count("Overflow in memory allocator."), 2);
}
