/*
 * Exercises the block storage behind transforms: one block per tree, with parallel arrays indexed
 * by slot, a linked depth-first order, subtree sizes and a free list that uses the same links. The
 * fixture combines the low-level calls into two moves, one out of a block and one into a block,
 * and both end with the invariant check on the blocks that remain. The other tests look at layout,
 * building, growth, copying with masks, release and rebinding, reading the arrays directly.
 * Growing or rebuilding can replace a block, so the tests fetch it again through a transform after
 * such a step.
 */
#include "Runtime/Transform/TransformHierarchy.h"

#include <random>

#include "Tests/Runtime/Transform/TransformTestSupport.h"

using namespace TransformTest;

namespace
{
class TransformHierarchyTest : public TransformFixture
{
public:
    // Detaches t (not a root) into a hierarchy of its own subtree.
    void MoveToRoot(Transform& t)
    {
        TransformHierarchy& h = *t.GetTransformAccess().hierarchy;
        const int32_t i = static_cast<int32_t>(t.GetTransformAccess().index);
        // The size is read while the subtree is still linked, and it sizes the new block exactly,
        // so a detached subtree starts with no spare slots.
        const uint32_t n = h.subtreeSize[i];
        TransformHierarchy* fresh = CreateTransformHierarchy(n, kMemBaseObject);
        CopySubtreeToNewHierarchy(h, i, *fresh, 0, 0, 0, false);
        // The walk starts at the parent, so slot i keeps its own count. Taking 3 nodes out of a
        // tree of 6 leaves the root with 3.
        AddToAncestorSubtreeSizes(h, h.parentIndex[i], -static_cast<int32_t>(n));
        // A subtree is one unbroken run in the linked order, from its own slot to its last
        // descendant, so two slots describe all of it even when the slot numbers are not adjacent.
        const int32_t last = static_cast<int32_t>(LastDescendantIndex(t));
        UnlinkRange(h, i, last);
        PushFreeRange(h, i, last);
        t.DetachFromParentInternal();
        // Rebinding comes last because LastDescendantIndex(t) above has to find t in h, not in the
        // new block.
        RebindTransforms(*fresh, 0);
        Check(h);
        Check(*fresh);
    }
    // Attaches root t (a hierarchy of its own) as the last child of parent.
    void MoveUnder(Transform& t, Transform& parent)
    {
        // Kept in a local because rebinding points t at the target block, and the emptied block
        // must still be destroyed.
        TransformHierarchy* own = t.GetTransformAccess().hierarchy;
        const uint32_t n = own->subtreeSize[0];
        // Room is made before h is read: growth can put the parent's tree into another block, and
        // a reference taken earlier would still name the old one.
        EnsureCapacityFor(parent, n);
        TransformHierarchy& h = *parent.GetTransformAccess().hierarchy;
        Check(h);
        // Inserting after the parent's last descendant makes t the last child. For a leaf parent
        // this is the parent's own slot.
        const int32_t after = static_cast<int32_t>(LastDescendantIndex(parent));
        int32_t first = -1, last = -1;
        // first and last are outputs: the two ends of the run taken from the free list, which the
        // splice then links into the order.
        CopySubtreeIntoFreeSlots(*own, 0, h, first, last, 0, 0, 0, false);
        SpliceAfter(h, after, first, last);
        parent.AttachChildInternal(t);
        RebindTransforms(h, first);
        // parentIndex[first] must name the parent's slot by now, since in its own block t was a
        // root with -1. Starting there leaves t's own count alone.
        AddToAncestorSubtreeSizes(h, h.parentIndex[first], static_cast<int32_t>(n));
        DestroyTransformHierarchy(own);
        Check(h);
    }
    // ASSERT_EQ returns from this function only, so a move carries on after a failed check. A loop
    // of moves has to test HasFatalFailure() itself.
    static void Check(const TransformHierarchy& h) { ASSERT_EQ(CheckHierarchy(h), "") << "after a structural step"; }
};
} // namespace

TEST_F(TransformHierarchyTest, SingleRootAndLayout)
{
    Transform* t = MakeTransform();
    BuildTransformHierarchy(*t);
    const TransformHierarchy& h = *t->GetTransformAccess().hierarchy;
    EXPECT_EQ(h.capacity, 1u);
    EXPECT_EQ(t->GetTransformAccess().index, 0u);
    EXPECT_EQ(h.parentIndex[0], -1);
    EXPECT_EQ(h.subtreeSize[0], 1u);
    EXPECT_EQ(h.freeListHead, -1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.localTRS) % 16, 0u);
    // Arrays follow the header in the stated order.
    const char* order[] = {reinterpret_cast<const char*>(h.localTRS), reinterpret_cast<const char*>(h.parentIndex),
        reinterpret_cast<const char*>(h.subtreeSize), reinterpret_cast<const char*>(h.transformObjects),
        reinterpret_cast<const char*>(h.localTransformTypes), reinterpret_cast<const char*>(h.changedSystems),
        reinterpret_cast<const char*>(h.interestedSystems), reinterpret_cast<const char*>(h.hierarchyInterests),
        reinterpret_cast<const char*>(h.nextInOrder), reinterpret_cast<const char*>(h.previousInOrder)};
    // Only the order of the addresses is checked, starting with the header; sizes and gaps between
    // the arrays are left open.
    EXPECT_GT(order[0], reinterpret_cast<const char*>(&h));
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_GT(order[i], order[i - 1]) << i;
    // The fresh slot starts as changed for the has-changed system only, and stays unqueued.
    const uint64_t hasChanged = uint64_t(1) << Transform::GetHasChangedSystem();
    EXPECT_EQ(h.changedSystems[0], hasChanged);
    EXPECT_EQ(h.queueSlot, -1);
    EXPECT_EQ(CheckHierarchy(h), "");
}

TEST_F(TransformHierarchyTest, CreateChainsAllSlotsIntoTheFreeList)
{
    TransformHierarchy* h = CreateTransformHierarchy(4, kMemBaseObject);
    // With no node placed yet, all 4 slots are free and chained in ascending order through the
    // same two arrays that later hold the tree order.
    EXPECT_EQ(h->freeListHead, 0);
    const int32_t next[] = {1, 2, 3, -1}, previous[] = {-1, 0, 1, 2};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(h->nextInOrder[i], next[i]);
        EXPECT_EQ(h->previousInOrder[i], previous[i]);
    }
    EXPECT_EQ(h->queueSlot, -1);
    DestroyTransformHierarchy(h);
    DestroyTransformHierarchy(nullptr);
}

TEST_F(TransformHierarchyTest, BuildFollowsChildrenOrderAndReportsRelocation)
{
    std::vector<uint32_t> relocated;
    // The callback captures nothing, so it reaches the local vector through a static pointer,
    // which is set again on each run.
    static std::vector<uint32_t>* s_Relocated;
    s_Relocated = &relocated;
    int system = m_HierarchyDispatch.RegisterSystem("test", TransformHierarchyChangeDispatch::kHierarchyRelocated,
        [](const TransformAccess* a, uint32_t n) {
            for (uint32_t i = 0; i < n; ++i)
                s_Relocated->push_back(a[i].index);
        });
    std::vector<Transform*> nodes = MakeTree({-1, 0, 0, 1, 1, 2});
    TransformHierarchy& h = *nodes[0]->GetTransformAccess().hierarchy;
    EXPECT_EQ(CheckHierarchy(h), "");
    // The parent list gives 0 {1 {3, 4}, 2 {5}}. Numbering depth first in child order visits nodes
    // 0, 1, 3, 4, 2, 5, so node 2 gets slot 4 and node 3 gets slot 2. Slot 1 then covers nodes 1,
    // 3 and 4.
    const uint32_t expectedSlot[] = {0, 1, 4, 2, 3, 5};
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->GetTransformAccess().index, expectedSlot[i]) << i;
    EXPECT_EQ(h.subtreeSize[1], 3u);
    EXPECT_TRUE(relocated.empty()); // nobody declared interest yet
    for (uint32_t i = 0; i < 6; ++i)
        m_HierarchyDispatch.SetSystemInterested(h, i, system, true);
    BuildTransformHierarchy(*nodes[3]); // rebuilding keeps interests and reports every slot
    EXPECT_EQ(relocated, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(CheckHierarchy(*nodes[0]->GetTransformAccess().hierarchy), "");
}

TEST_F(TransformHierarchyTest, RandomStructuralSequenceKeepsEveryInvariant)
{
    // A fixed seed gives the same sequence of moves on each run, so a failing step can be
    // reproduced.
    std::mt19937 random(1234);
    std::vector<Transform*> nodes = MakeTree({-1, 0, 0, 1, 1, 2, 2, 3, 0, 8});
    const int extra = m_Dispatch.RegisterSystem("extra", TransformChangeDispatch::kTranslationChange);
    for (Transform* t : nodes)
    {
        TransformAccess a = t->GetTransformAccess();
        // Interest plus a position change leaves pending bits in the slots, so the moves run on
        // blocks with dispatcher state and not just links.
        m_Dispatch.SetSystemInterested(*a.hierarchy, a.index, extra, true);
        t->SetLocalPosition(Vector3f(float(a.index), 0, 0));
    }
    for (int step = 0; step < 300; ++step)
    {
        Transform* t = nodes[random() % nodes.size()];
        if (t->GetParent() != nullptr && random() % 2 == 0)
        {
            MoveToRoot(*t);
            continue;
        }
        if (t->GetParent() != nullptr)
            MoveToRoot(*t);
        // Pick a new parent outside t's own subtree.
        std::vector<Transform*> candidates;
        // At this point t is the root of its block, so the block holds exactly its subtree and a
        // different block is enough to rule out a circle. The list stays empty when t's tree holds
        // every node.
        for (Transform* p : nodes)
        {
            if (p->GetTransformAccess().hierarchy != t->GetTransformAccess().hierarchy)
                candidates.push_back(p);
        }
        if (!candidates.empty())
            MoveUnder(*t, *candidates[random() % candidates.size()]);
        if (HasFatalFailure())
            return;
    }
    // Local values travelled with every move.
    for (Transform* t : nodes)
        EXPECT_EQ(t->GetLocalScale(), Vector3f(1, 1, 1));
}

TEST_F(TransformHierarchyTest, FreedSlotsAreReusedBeforeGrowth)
{
    std::vector<Transform*> nodes = MakeTree({-1, 0, 1, 0});
    TransformHierarchy* h = nodes[0]->GetTransformAccess().hierarchy;
    // The tree is 0 {1 {2}, 3}. Detaching node 1 frees 2 of the 4 slots, and putting it below node
    // 3 needs just those 2.
    MoveToRoot(*nodes[1]);
    EXPECT_EQ(nodes[0]->GetTransformAccess().hierarchy, h);
    MoveUnder(*nodes[1], *nodes[3]);
    EXPECT_EQ(nodes[0]->GetTransformAccess().hierarchy, h) << "two free slots were enough";
    EXPECT_EQ(h->capacity, 4u);
    Transform* more = MakeTransform();
    BuildTransformHierarchy(*more);
    MoveUnder(*more, *nodes[2]);
    // The block was full with 4 nodes; one more needs 5 slots, and twice that is 10.
    EXPECT_EQ(nodes[0]->GetTransformAccess().hierarchy->capacity, 10u) << "grown to twice the needed count";
}

TEST_F(TransformHierarchyTest, GrowthKeepsValuesAndPendingBitsAndReportsRelocation)
{
    static uint32_t s_Relocated;
    s_Relocated = 0;
    const int hsys = m_HierarchyDispatch.RegisterSystem("grow", 1, [](const TransformAccess*, uint32_t n) { s_Relocated += n; });
    const int sys = m_Dispatch.RegisterSystem("s", TransformChangeDispatch::kTranslationChange);
    std::vector<Transform*> nodes = MakeChain(3);
    TransformHierarchy* h = nodes[0]->GetTransformAccess().hierarchy;
    for (uint32_t i = 0; i < 3; ++i)
    {
        m_Dispatch.SetSystemInterested(*h, i, sys, true);
        m_HierarchyDispatch.SetSystemInterested(*h, i, hsys, true);
    }
    // Sets the pending bit in slot 2 and queues the block, so the growth below has both to carry
    // over.
    nodes[2]->SetLocalPosition(Vector3f(1, 2, 3));
    GrowTransformHierarchy(*nodes[1], 3); // same capacity: nothing happens
    EXPECT_EQ(nodes[0]->GetTransformAccess().hierarchy, h);
    GrowTransformHierarchy(*nodes[1], 8);
    TransformHierarchy& grown = *nodes[0]->GetTransformAccess().hierarchy;
    EXPECT_EQ(grown.capacity, 8u);
    EXPECT_EQ(CheckHierarchy(grown), "");
    EXPECT_EQ(nodes[2]->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(grown.changedSystems[2] & (uint64_t(1) << sys));
    EXPECT_EQ(s_Relocated, 3u);
    // The queue entry has to follow the tree: still one entry, now naming the new block.
    EXPECT_EQ(m_Dispatch.GetQueueSize(), 1u);
    EXPECT_EQ(m_Dispatch.GetQueued(0), &grown);
}

TEST_F(TransformHierarchyTest, CopyWithResetInterestsKeepsOnlyComponentTypeSystems)
{
    std::vector<Transform*> nodes = MakeChain(2);
    TransformHierarchy& h = *nodes[0]->GetTransformAccess().hierarchy;
    const uint64_t hasChanged = uint64_t(1) << Transform::GetHasChangedSystem();
    // The masks are written directly, bypassing the dispatcher, to give the copy exact bit
    // patterns to filter.
    h.interestedSystems[1] = 0xF0 | hasChanged;
    h.changedSystems[1] = 0x30;
    h.hierarchyInterests[1] = 0x7;
    TransformHierarchy* clone = CreateTransformHierarchy(2, kMemBaseObject);
    // The first mask filters interests, so 0xF0 leaves 0x10 beside the has-changed bit. Pending
    // changes 0x30 shrink to 0x10 and then gain the second mask. Hierarchy interests 0x7 under 0x4
    // leave 0x4.
    CopySubtreeToNewHierarchy(h, 1, *clone, hasChanged | 0x10, hasChanged, 0x4, true);
    EXPECT_EQ(clone->interestedSystems[0], hasChanged | 0x10);
    EXPECT_EQ(clone->changedSystems[0], hasChanged | 0x10);
    EXPECT_EQ(clone->hierarchyInterests[0], 0x4u);
    EXPECT_EQ(clone->pendingSystems, hasChanged | 0x10);
    EXPECT_EQ(clone->freeListHead, 1) << "one slot was taken, the other stays free";
    // Taking slot 0 cuts the chain on both sides: the used slot ends its order, and slot 1 becomes
    // the head of the free list.
    EXPECT_EQ(clone->nextInOrder[0], -1);
    EXPECT_EQ(clone->previousInOrder[1], -1);
    DestroyTransformHierarchy(clone);
}

TEST_F(TransformHierarchyTest, ReleaseWritesValuesBackAndClearsSlots)
{
    std::vector<Transform*> nodes = MakeChain(2);
    nodes[1]->SetLocalPosition(Vector3f(4, 5, 6));
    ReleaseTransformHierarchy(*nodes[0]);
    for (Transform* t : nodes)
        EXPECT_EQ(t->GetTransformAccess().hierarchy, nullptr);
    EXPECT_EQ(nodes[1]->GetSerializedLocalPosition(), Vector3f(4, 5, 6));
    // A queue entry left behind would point at freed memory.
    EXPECT_EQ(m_Dispatch.GetQueueSize(), 0u) << "the destroyed block left the queue";
    // Accessors rebuild storage lazily.
    EXPECT_EQ(nodes[1]->GetLocalPosition(), Vector3f(4, 5, 6));
}

TEST(TransformTypeTest, LocalAndWorldClassification)
{
    // Equal factors give 1, unequal ones 2, and a scale within tolerance of one gives 0. An odd
    // number of negative factors gives 6, even for equal factors; in {-1, -1, 1} the two signs
    // cancel and 2 remains. -0.0f counts as negative, so the sign bit decides.
    const struct
    {
        Vector3f scale;
        uint32_t type;
    } local[] = {
        {{1, 1, 1.00005f}, 0}, {{2, 2, 2}, 1}, {{1, 2, 1}, 2}, {{-1, 1, 1}, 6}, {{-2, -2, -2}, 6}, {{-1, -1, 1}, 2},
        {{-0.0f, 1, 1}, 6}, {{1, 1, 1}, 0}, {{2, 2, 1}, 2},
    };
    for (const auto& c : local)
        EXPECT_EQ(CalculateLocalTransformType(c.scale), c.type) << c.scale.x << " " << c.scale.y << " " << c.scale.z;

    TransformHierarchy* h = CreateTransformHierarchy(2, kMemBaseObject);
    h->parentIndex[0] = -1;
    h->parentIndex[1] = 0;
    // Two mirrored scales cancel, so 6 under 6 gives 2, while a single one survives, as in 1 with
    // 6. Otherwise the larger type wins: 2 with 1 gives 2.
    const struct
    {
        uint32_t parent, child, world;
    } world[] = {{6, 6, 2}, {0, 1, 1}, {2, 1, 2}, {1, 6, 6}, {0, 0, 0}, {1, 1, 1}};
    for (const auto& c : world)
    {
        h->localTransformTypes[0] = c.parent;
        h->localTransformTypes[1] = c.child;
        EXPECT_EQ(GetWorldTransformType(*h, 1), c.world) << c.parent << " " << c.child;
    }
    DestroyTransformHierarchy(h);
}

TEST_F(TransformHierarchyTest, RebindClonedTransformsRebuildsTheTree)
{
    std::vector<Transform*> source = MakeTree({-1, 0, 0, 1});
    const TransformHierarchy& sh = *source[0]->GetTransformAccess().hierarchy;
    TransformHierarchy* h = CreateTransformHierarchy(4, kMemBaseObject);
    CopySubtreeToNewHierarchy(sh, 0, *h, 0, 0, 0, true);
    Transform* sources[4];
    int32_t sourceToNew[4];
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        sources[slot] = sh.transformObjects[slot];
        // The whole tree was copied from slot 0 into an empty block of equal size, so each slot
        // maps to itself.
        sourceToNew[slot] = static_cast<int32_t>(slot);
        h->transformObjects[slot] = MakeTransform();
        h->parentIndex[slot] = sh.parentIndex[slot];
    }
    RebindClonedTransforms(*h, sources, sourceToNew, 0);
    Transform* clone = h->transformObjects[0];
    // The new transforms had no links to each other; their children must come from parentIndex
    // alone. ASSERT is used because GetChild below needs both children.
    ASSERT_EQ(clone->GetChildrenCount(), 2);
    EXPECT_EQ(clone->GetChild(0)->GetChildrenCount(), 1);
    EXPECT_EQ(clone->GetChild(1)->GetParent(), clone);
    EXPECT_EQ(CheckHierarchy(*h), "");
    EXPECT_EQ(h->interestedSystems[0], 0u) << "nothing was kept";
}
