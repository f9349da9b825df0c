/*
 * Drives a registry that holds no groups through a fake renderer, checking when the renderer's
 * indices are kept and when they are reset, that updating and copying yield no records, and that
 * packed sort keys compare in the right order.
 */
#include "Runtime/Graphics/SortingGroupRegistry.h"

#include <gtest/gtest.h>

namespace
{
// Keeps its indices in a public array so that tests can set and inspect them directly, and reports
// no GameObject, which leaves a parent search nothing to start from.
class FakeRenderer : public ISortingGroupRenderer
{
public:
    uint32_t indices[3] = {7, 0, 12};
    int GetSortingGroupIndexCount() const override { return 3; }
    uint32_t GetSortingGroupIndex(int i) const override { return indices[i]; }
    void SetSortingGroupIndex(int i, uint32_t index) override { indices[i] = index; }
    GameObject* GetSortingGroupGameObject() const override { return nullptr; }
};
}

TEST(SortingGroupRegistry, ParentChangeClearsEveryIndexAndAnUnknownIndexIsIgnored)
{
    SortingGroupRegistry registry;
    FakeRenderer renderer;
    // First index names a group the (empty) registry does not have: nothing happens.
    registry.UpdateRendererSortingGroup(renderer);
    EXPECT_EQ(renderer.indices[0], 7u);

    SortingGroupRegistry::ClearRendererSortingGroups(renderer);
    for (uint32_t index : renderer.indices)
        EXPECT_EQ(index, kInvalidSortingGroupIndex);

    // With no index, the search finds no group and the indices are cleared again.
    renderer.indices[1] = 3;
    registry.UpdateRendererSortingGroup(renderer);
    EXPECT_EQ(renderer.indices[1], kInvalidSortingGroupIndex);
    EXPECT_EQ(registry.FindSortingGroupInParents(renderer), nullptr);
}

TEST(SortingGroupRegistry, UpdateAndCopyLeaveBothArraysEmpty)
{
    SortingGroupRegistry registry;
    registry.Update();
    dynamic_array<SortingGroupRecord> records;
    // Starts with two records so that the empty result shows the copy replaces old contents.
    records.resize_initialized(2);
    registry.CopySortRecords(records);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(registry.GetGroupCount(), 0u);
    EXPECT_EQ(registry.GetSortRecordCount(), 0u);
}

TEST(SortingGroupRegistry, SortKeyOrdersByTheFirstValueThenTheSecond)
{
    // Each value is offset by 32768 to sort as unsigned, the first in the high half: (-1, 32767)
    // gives 0x7FFFFFFF, just below 0x80000000 for (0, -32768).
    EXPECT_EQ(MakeSortingGroupSortKey(0, 0), 0x80008000u);
    EXPECT_EQ(MakeSortingGroupSortKey(-32768, -32768), 0u);
    EXPECT_LT(MakeSortingGroupSortKey(-1, 32767), MakeSortingGroupSortKey(0, -32768));
    EXPECT_LT(MakeSortingGroupSortKey(5, -2), MakeSortingGroupSortKey(5, 1));
}
