// The layout group base: which children take part, the start offset and alignment, the edge
// placement, and when a group asks for a rebuild (including the deferred request of the layout
// phases and the request a disabled group still makes).
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Layout/LinearLayoutGroup.h"
#include "Tests/Managed/OndrelEngine/UI/Layout/LayoutTestSupport.h"

namespace LayoutGroupBaseTests
{
using namespace LayoutTestSupport;
using OndrelEngine::TextAnchor;

class LayoutGroupBaseCase : public LayoutCase
{
protected:
    std::vector<std::string> Gathered(mr::Ref<LayoutGroupBase> group)
    {
        group->ComputeHorizontalSizes();
        std::vector<std::string> names;
        for (int32_t i = 0; i < group->get_rectChildren()->get_Count(); ++i)
            names.push_back(group->get_rectChildren()->get_Item(i)->get_gameObject()->get_name().ToUtf8());
        return names;
    }
};

TEST_F(LayoutGroupBaseCase, GatheringKeepsActiveRectChildrenThatAnExclusionDoesNotLeaveOut)
{
    GameObject& root = Node("root", nullptr, 300, 100);
    mr::Ref<RowLayoutGroup> group = Add<RowLayoutGroup>(root);
    Node("first", &root);
    Node("inactive", &root, 100, 100, false);
    Make("plain transform", &root);
    // A disabled element still excludes: every exclusion counts, enabled or not.
    Add<LayoutElementComponent>(Node("excluded", &root), false)->set_excludeFromLayout(true);
    GameObject& mixed = Node("mixed", &root);
    Add<LayoutElementComponent>(mixed)->set_excludeFromLayout(true);
    Add<LayoutElementComponent>(mixed);
    Node("last", &root);
    EXPECT_EQ(Gathered(group), (std::vector<std::string>{"first", "mixed", "last"}));
    // Gathered again from scratch: nothing is kept from the last pass.
    W(mixed)->SetActive(false);
    EXPECT_EQ(Gathered(group), (std::vector<std::string>{"first", "last"}));
}

TEST_F(LayoutGroupBaseCase, StartOffsetAlignmentAndTotals)
{
    GameObject& root = Node("root", nullptr, 300, 200);
    mr::Ref<RowLayoutGroup> group = Add<RowLayoutGroup>(root);
    mr::Ref<OndrelEngine::RectOffset> padding = mr::New<OndrelEngine::RectOffset>();
    padding->set_left(10);
    padding->set_right(10);
    padding->set_top(5);
    padding->set_bottom(15);
    group->set_padding(padding);
    struct Row
    {
        TextAnchor anchor;
        float x, y;
    };
    const Row rows[] = {{TextAnchor::UpperLeft, 0, 0}, {TextAnchor::UpperCenter, 0.5f, 0}, {TextAnchor::UpperRight, 1, 0},
        {TextAnchor::MiddleLeft, 0, 0.5f}, {TextAnchor::MiddleCenter, 0.5f, 0.5f}, {TextAnchor::MiddleRight, 1, 0.5f},
        {TextAnchor::LowerLeft, 0, 1}, {TextAnchor::LowerCenter, 0.5f, 1}, {TextAnchor::LowerRight, 1, 1}};
    for (const Row& row : rows)
    {
        group->set_childAlignment(row.anchor);
        EXPECT_EQ(group->GetAlignmentOnAxis(0), row.x) << int(row.anchor);
        EXPECT_EQ(group->GetAlignmentOnAxis(1), row.y) << int(row.anchor);
    }
    group->set_childAlignment(TextAnchor::MiddleCenter);
    EXPECT_EQ(group->GetStartOffset(0, 100), 100.0f); // 10 + (300 - 120) * 0.5
    EXPECT_EQ(group->GetStartOffset(1, 100), 5.0f + (200 - 120) * 0.5f);
    // Children wider than the group start left of the padding when centred or right-aligned.
    EXPECT_EQ(group->GetStartOffset(0, 400), 10.0f + (300 - 420) * 0.5f);
    group->set_childAlignment(TextAnchor::UpperRight);
    EXPECT_EQ(group->GetStartOffset(0, 400), 10.0f - 120.0f);
    group->set_childAlignment(TextAnchor::UpperLeft);
    EXPECT_EQ(group->GetStartOffset(0, 400), 10.0f);

    group->SetLayoutTotals(1, 2, 3, 1);
    EXPECT_EQ(group->GetTotalPreferredSize(1), 2.0f);
    EXPECT_EQ(group->MinimumHeight(), 1.0f);
    EXPECT_THROW(group->GetTotalMinimumSize(2), mr::MirrakExceptionWrapper);
    EXPECT_THROW(group->SetLayoutTotals(7, 7, 7, 2), mr::MirrakExceptionWrapper);
    EXPECT_EQ(group->GetTotalStretchSize(1), 3.0f);
}
TEST_F(LayoutGroupBaseCase, EdgePlacementSetsAnchorsSizeAndPositionFromThePivot)
{
    GameObject& root = Node("root", nullptr, 300, 200);
    mr::Ref<RowLayoutGroup> group = Add<RowLayoutGroup>(root);
    GameObject& child = Node("child", &root, 40, 30);
    mr::Ref<LayoutTestRect> rect = R(child);
    rect->set_pivot(Vector2(0.25f, 0.75f));
    group->SetChildAlongAxis(rect, 0, 12, 60);
    group->SetChildAlongAxis(rect, 1, 8, 50);
    EXPECT_EQ(rect->get_anchorMin(), Vector2(0, 1));
    EXPECT_EQ(rect->get_anchorMax(), Vector2(0, 1));
    EXPECT_EQ(rect->get_sizeDelta(), Vector2(60, 50));
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, 12 + 0.25f * 60);
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().y, -8 - (1 - 0.75f) * 50);
    // Without a size the child keeps its own.
    group->SetChildAlongAxis(rect, 0, 20);
    EXPECT_EQ(rect->get_sizeDelta(), Vector2(60, 50));
    EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, 20 + 0.25f * 60);
    group->SetChildAlongAxis(nullptr, 0, 1, 2); // ignored
    group->SetChildAlongAxis(nullptr, 1, 1);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(LayoutGroupBaseCase, OnlyRealChangesAndRootGroupsAskForARebuild)
{
    GameObject& root = Node("root", nullptr, 300, 200);
    mr::Ref<ColumnLayoutGroup> outer = Add<ColumnLayoutGroup>(root);
    GameObject& nestedObject = Node("nested", &root);
    mr::Ref<RowLayoutGroup> nested = Add<RowLayoutGroup>(nestedObject);
    ClearQueue();

    outer->set_childAlignment(TextAnchor::UpperLeft);
    outer->set_padding(outer->get_padding());
    EXPECT_EQ(Queued(), 0);
    outer->set_padding(nullptr);
    ASSERT_EQ(Queued(), 1);
    ClearQueue();
    outer->set_padding(nullptr); // both null: equal
    EXPECT_EQ(Queued(), 0);
    outer->set_childAlignment(TextAnchor::LowerRight);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(), "root");
    ClearQueue();

    // A nested group's own size is its parent's doing; a root group's size change requests.
    R(nestedObject)->set_sizeDelta(Vector2(77, 33));
    EXPECT_EQ(Queued(), 0);
    R(root)->set_sizeDelta(Vector2(310, 200));
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(), "root");
    ClearQueue();

    // Disabled, the nested group still asks for its layout root at once.
    NativeOf(nested)->SetEnabled(false);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(), "root");
    ClearQueue();
    nested->set_childAlignment(TextAnchor::MiddleCenter); // inactive: nothing
    EXPECT_EQ(Queued(), 0);
}

TEST_F(LayoutGroupBaseCase, AChangeDuringTheLayoutPhasesIsQueuedTheNextFrame)
{
    GameObject& root = Node("root", nullptr, 300, 200);
    mr::Ref<RowLayoutGroup> group = Add<RowLayoutGroup>(root);
    ClearQueue();
    CanvasRebuildQueue::get_Instance()->performingLayoutUpdate = true;
    group->set_spacing(4);
    CanvasRebuildQueue::get_Instance()->performingLayoutUpdate = false;
    EXPECT_EQ(Queued(), 0);
    harness.Step(0.02f); // the coroutine's first step yields
    harness.Step(0.02f);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(), "root");

    // The request object's states: 0, then 1 after yielding once, then the end.
    ClearQueue();
    mr::Ref<DeferredMarkForRebuild> deferred = mr::New<DeferredMarkForRebuild>(0);
    deferred->rect = R(root);
    EXPECT_TRUE(deferred->MoveNext());
    EXPECT_EQ(deferred->state, 1);
    EXPECT_EQ(deferred->get_Current().ObjectStart(), nullptr);
    EXPECT_EQ(Queued(), 0);
    EXPECT_FALSE(deferred->MoveNext());
    EXPECT_EQ(Queued(), 1);
    EXPECT_FALSE(deferred->MoveNext());
    EXPECT_THROW(deferred->Reset(), mr::MirrakExceptionWrapper);
    // Disposed after yielding, it ends and asks for nothing.
    ClearQueue();
    mr::Ref<DeferredMarkForRebuild> disposed = mr::New<DeferredMarkForRebuild>(0);
    disposed->rect = R(root);
    EXPECT_TRUE(disposed->MoveNext());
    disposed->Dispose();
    EXPECT_FALSE(disposed->MoveNext());
    EXPECT_EQ(Queued(), 0);
}
} // namespace LayoutGroupBaseTests
