#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Runtime/Memory/LogCapture.h"

namespace
{
    bool IsAligned(const void* p, size_t a) { return reinterpret_cast<uintptr_t>(p) % a == 0; }
}

TEST(MemoryManager, SizeZeroAndOverflowingSizes)
{
    auto manager = std::make_unique<MemoryManager>();
    void* a = manager->Allocate(0, 16, kMemDefault);
    void* b = manager->Allocate(0, 16, kMemDefault);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    manager->Deallocate(a, kMemDefault);
    manager->Deallocate(b, kMemDefault);

    LogCapture log;
    EXPECT_EQ(manager->Allocate(SIZE_MAX - 65536, 16, kMemDefault), nullptr);
    EXPECT_EQ(manager->Allocate(SIZE_MAX, 64, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
    auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Overflow in memory allocator.");
    EXPECT_EQ(messages[0].mode, kMemoryLogError);
    EXPECT_EQ(messages[1].mode, kMemoryLogWarning);
    void* p = manager->Allocate(32, 16, kMemDefault);
    EXPECT_EQ(manager->Reallocate(p, SIZE_MAX - 10, 16, kMemDefault), nullptr);
    EXPECT_EQ(log.Count("Overflow in memory allocator."), 3);
    manager->Deallocate(p, kMemDefault);
}

TEST(MemoryManager, ReallocateNullAllocatesAndSizeZeroFrees)
{
    auto manager = std::make_unique<MemoryManager>();
    char* p = static_cast<char*>(manager->Reallocate(nullptr, 10, 16, kMemString));
    ASSERT_NE(p, nullptr);
    memcpy(p, "abcdefghi", 10);
    p = static_cast<char*>(manager->Reallocate(p, 5000, 16, kMemString));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abcdefghi");
    EXPECT_EQ(manager->Reallocate(p, 0, 16, kMemString), nullptr);
    EXPECT_EQ(manager->GetFallbackAllocator()->GetNumberOfAllocations(), 0);
}

TEST(MemoryManager, ThreadSafeLabel)
{
    MemoryManager manager;
    EXPECT_EQ(manager.GetThreadSafeLabel(kMemDefault), kMemDefault);
    EXPECT_EQ(manager.GetThreadSafeLabel(MemLabelId{200}), MemLabelId{200});
}

namespace
{
    struct Widget
    {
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
    EXPECT_THROW(ONDREL_NEW(Widget, kMemDefault)(-1), std::runtime_error);

    void* p = ONDREL_MALLOC_ALIGNED(kMemDefault, 100, 48);
    EXPECT_TRUE(IsAligned(p, 48));
    p = ONDREL_REALLOC_ALIGNED(kMemDefault, p, 200, 48);
    EXPECT_TRUE(IsAligned(p, 48));
    ONDREL_FREE(kMemDefault, p);
    ONDREL_FREE(kMemDefault, nullptr);
}
