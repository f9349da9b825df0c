/*
 * Checks a cache that hands out one declaration per vertex layout, even when two threads ask at
 * once. New layouts land in a pending map, and a merge moves them to the main map without changing
 * the pointers already given out. A counting subclass supplies the declarations, so the tests see
 * how many were made and which were destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

namespace
{
// Declarations are the layouts' copies; creations and destructions are counted.
class CountingDeclarationCache final : public VertexDeclarationCache
{
public:
    // Called here and not left to the base class: once this destructor has finished, a virtual
    // call no longer reaches the DestroyVertexDeclaration below.
    ~CountingDeclarationCache() override { DestroyAllDeclarations(); }
    // Atomic because the first test asks from two threads.
    std::atomic<int> created{0};
    std::set<const void*> destroyed;

protected:
    void* CreateVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        ++created;
        return new VertexChannelsLayout(layout);
    }
    void DestroyVertexDeclaration(void* declaration) override
    {
        destroyed.insert(declaration);
        delete static_cast<VertexChannelsLayout*>(declaration);
    }
};

VertexChannelsLayout LayoutWithWords(uint64_t w0, uint64_t w1, uint64_t w2, uint64_t w3)
{
    VertexChannelsLayout layout;
    const uint64_t words[4] = {w0, w1, w2, w3};
    std::memcpy(layout.channels, words, sizeof(words));
    return layout;
}
} // namespace

TEST(VertexDeclarationCache, TwoThreadsAskingForTheSameNewLayoutsGetOneDeclarationEach)
{
    CountingDeclarationCache cache;
    constexpr int kLayouts = 2000;
    std::vector<void*> seen[2];
    std::atomic<int> ready{0};
    auto ask = [&](int thread) {
        // Each thread spins until both have arrived, so that they ask for the same layouts at
        // nearly the same time.
        ++ready;
        while (ready.load() < 2)
        {
        }
        for (int i = 0; i < kLayouts; ++i)
            seen[thread].push_back(cache.GetVertexDeclaration(LayoutWithWords(uint64_t(i), 0, 0, 1)));
    };
    std::thread a(ask, 0), b(ask, 1);
    a.join();
    b.join();
    EXPECT_EQ(cache.created.load(), kLayouts);
    // Both threads ask in the same order, so equal lists mean the same pointer for each layout.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(cache.GetPendingCount(), static_cast<size_t>(kLayouts));
    EXPECT_EQ(cache.GetMainCount(), 0u);
}

TEST(VertexDeclarationCache, PendingLayoutsAreFoundBeforeAndAfterTheMerge)
{
    CountingDeclarationCache cache;
    const VertexChannelsLayout layout = LayoutWithWords(1, 2, 3, 4);
    void* first = cache.GetVertexDeclaration(layout);
    EXPECT_EQ(cache.GetVertexDeclaration(layout), first); // from the pending map
    cache.MergePendingDeclarations();
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    EXPECT_EQ(cache.GetMainCount(), 1u);
    EXPECT_EQ(cache.GetVertexDeclaration(layout), first); // from the main map
    EXPECT_EQ(cache.created.load(), 1);
    EXPECT_EQ(cache.GetPendingCount(), 0u);
}

TEST(VertexDeclarationCache, TeardownDestroysMergedAndPendingDeclarations)
{
    CountingDeclarationCache cache;
    void* merged = cache.GetVertexDeclaration(LayoutWithWords(1, 0, 0, 0));
    cache.MergePendingDeclarations();
    void* pending = cache.GetVertexDeclaration(LayoutWithWords(2, 0, 0, 0));
    cache.DestroyAllDeclarations();
    // The cache's destructor destroys again at the end of the test, so the maps must be empty by
    // then or both declarations would be deleted twice.
    EXPECT_EQ(cache.destroyed, (std::set<const void*>{merged, pending}));
    EXPECT_EQ(cache.GetMainCount(), 0u);
    EXPECT_EQ(cache.GetPendingCount(), 0u);
}

TEST(VertexDeclarationCache, KeysOrderByTheLastWordFirst)
{
    // Only the first 8 bytes differ: distinct keys, ordered by those bytes.
    const VertexChannelsLayout a = LayoutWithWords(1, 7, 7, 7), b = LayoutWithWords(2, 7, 7, 7);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // An ordered map needs a strict order: no key is less than itself.
    EXPECT_FALSE(a < a);
    // The last word decides before any other; words compare unsigned.
    EXPECT_TRUE(LayoutWithWords(~0ull, ~0ull, ~0ull, 1) < LayoutWithWords(0, 0, 0, 2));
    // The last words tie at 5, so the third decides, 1 against 2, and the nines before it do not
    // count.
    EXPECT_TRUE(LayoutWithWords(9, 9, 1, 5) < LayoutWithWords(0, 0, 2, 5));
    // Compared as signed numbers, the right-hand word would be negative and the order would turn
    // round.
    EXPECT_TRUE(LayoutWithWords(0, 1, 0, 0) < LayoutWithWords(0, 0x8000000000000000ull, 0, 0));

    CountingDeclarationCache cache;
    EXPECT_NE(cache.GetVertexDeclaration(a), cache.GetVertexDeclaration(b));
    EXPECT_EQ(cache.created.load(), 2);
}
