/*
 * Drives the display list with made-up displays and watches what it asks of the shell and tells
 * scripts. The fixture swaps one shell function and the script hooks for counting versions, so
 * tests check how often something happened as well as its result. The counters are globals because
 * the shell function is a plain function pointer, and SetUp zeroes the event counts for each test.
 * Sizes are fetched when an entry is read, and scripts hear of a change only when delivery is
 * asked for.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/iPhonePlayer/DisplayList.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"

namespace
{
int g_DisplayListSizeQueries = 0;

// Derives the width from the low byte of the display pointer, so each made-up display has a
// recognisable size: 0x10 gives 116.
void CountingRenderingSize(void* display, int* width, int* height)
{
    ++g_DisplayListSizeQueries;
    *width = 100 + static_cast<int>(reinterpret_cast<uintptr_t>(display) & 0xff);
    *height = 50;
}

int g_DisplayListSent = 0;
uint32_t g_DisplayListSentCount = 0;
int g_DisplaysUpdatedFired = 0;

class DisplayListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedShell = GetShellInterface();
        // A copy with one function replaced; the rest of the shell keeps working, and TearDown
        // puts the saved one back.
        ShellInterface shell = m_SavedShell;
        shell.GetDisplayRenderingSize = &CountingRenderingSize;
        SetShellInterface(shell);
        ResetDisplayList();
        g_DisplayListSizeQueries = g_DisplayListSent = g_DisplaysUpdatedFired = 0;
        DisplayListScriptHooks hooks;
        hooks.sendDisplayListToScripts = [](const DisplayListEntry*, uint32_t count) {
            ++g_DisplayListSent;
            g_DisplayListSentCount = count;
        };
        hooks.fireDisplaysUpdated = [] { ++g_DisplaysUpdatedFired; };
        SetDisplayListScriptHooks(hooks);
    }
    void TearDown() override
    {
        SetDisplayListScriptHooks(DisplayListScriptHooks());
        ResetDisplayList();
        SetShellInterface(m_SavedShell);
    }
    // The ids become pointers to nothing, so code reached from these tests may compare them but
    // must not dereference them.
    static void Update(std::vector<uintptr_t> ids)
    {
        std::vector<void*> displays;
        for (uintptr_t id : ids)
            displays.push_back(reinterpret_cast<void*>(id));
        UpdateDisplayList(displays.data(), static_cast<uint32_t>(displays.size()));
    }
    // Returns 0 for an empty or out-of-range position, so a test's ids must not be 0.
    static uintptr_t At(int index)
    {
        const DisplayListEntry* entry = GetDisplay(index);
        return entry != nullptr ? reinterpret_cast<uintptr_t>(entry->display) : 0;
    }

    ShellInterface m_SavedShell;
};

constexpr uintptr_t kA = 0x10, kB = 0x20, kC = 0x30;
} // namespace

TEST_F(DisplayListTest, EntriesKeepTheirPositionsAndReuseEmptiedOnes)
{
    Update({kA, kB});
    EXPECT_EQ(At(0), kA);
    EXPECT_EQ(At(1), kB);
    Update({kB});
    EXPECT_EQ(GetDisplay(0), nullptr) << "A's entry is emptied in place";
    EXPECT_EQ(At(1), kB);
    EXPECT_EQ(GetDisplayListCount(), 2u);
    Update({kB, kC});
    EXPECT_EQ(At(0), kC) << "the new display takes the first emptied entry";
    EXPECT_EQ(At(1), kB);
    EXPECT_EQ(GetDisplay(2), nullptr);
    EXPECT_EQ(GetDisplay(-1), nullptr);
}

TEST_F(DisplayListTest, ANinthDisplayIsDropped)
{
    Update({1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(GetDisplayListCount(), kMaxDisplays);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(At(i), static_cast<uintptr_t>(i + 1));
    EXPECT_EQ(GetDisplay(8), nullptr);
}

TEST_F(DisplayListTest, RenderingSizeIsFetchedOncePerUpdateAndAgainAfterAChange)
{
    Update({kA});
    const DisplayListEntry* entry = GetDisplay(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->renderingWidth, 100 + 0x10);
    EXPECT_EQ(entry->renderingHeight, 50);
    GetDisplay(0);
    EXPECT_EQ(g_DisplayListSizeQueries, 1);
    MarkDisplaySurfaceChanged(reinterpret_cast<void*>(kA));
    GetDisplay(0);
    GetDisplay(0);
    EXPECT_EQ(g_DisplayListSizeQueries, 2);
    MarkDisplaySurfaceChanged(reinterpret_cast<void*>(kC)); // not listed: nothing
    // The same display again, yet an update alone makes the size stale and leads to a third query.
    Update({kA});
    GetDisplay(0);
    EXPECT_EQ(g_DisplayListSizeQueries, 3);
    // Filled with ones so that the zero width must have been written for the unlisted index.
    float rect[4] = {1, 1, 1, 1};
    GetDisplayRenderingRect(5, rect);
    EXPECT_EQ(rect[2], 0.0f);
}

TEST_F(DisplayListTest, AChangeReachesScriptsOnceAtTheNextDeferredDelivery)
{
    // With no update yet, delivery has nothing to pass on; after one, the first delivery uses up
    // the change and the second is silent.
    DeliverDisplayListChange();
    EXPECT_EQ(g_DisplaysUpdatedFired, 0);
    Update({kA, kB});
    DeliverDisplayListChange();
    DeliverDisplayListChange();
    EXPECT_EQ(g_DisplayListSent, 1);
    EXPECT_EQ(g_DisplayListSentCount, 2u);
    EXPECT_EQ(g_DisplaysUpdatedFired, 1);
}
