/*
 * Checks a hierarchy's slot storage against the parent and child links of its Transform objects,
 * and builds the trees that tests run on. CheckHierarchy derives the expected order from the
 * children lists, follows the stored order list beside it, then checks the subtree sizes and the
 * free list, returning at the first mismatch. The fixture swaps both global change dispatches for
 * its own members in SetUp and puts the former ones back in TearDown. MakeTree links the
 * transforms first and builds the hierarchy last.
 */
#pragma once
// Shared pieces of the transform tests: an object model with private change dispatches, tree
// builders, and a checker of every storage invariant of a hierarchy.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

namespace TransformTest
{
// Empty string when every invariant holds, else the first broken one.
inline std::string CheckHierarchy(const TransformHierarchy& h)
{
    if (h.parentIndex[0] != -1)
        return "slot 0 has a parent";
    const Transform* root = h.transformObjects[0];
    if (root == nullptr || root->GetParent() != nullptr)
        return "slot 0 is not a root transform";
    // Expected order: depth-first pre-order through the children lists.
    std::vector<const Transform*> expected;
    std::vector<const Transform*> stack{root};
    while (!stack.empty())
    {
        const Transform* t = stack.back();
        stack.pop_back();
        expected.push_back(t);
        // Children are pushed in reverse so that the first child is popped first. A root with
        // children A and B, where A has a child A1, gives root, A, A1, B.
        for (int c = t->GetChildrenCount() - 1; c >= 0; --c)
            stack.push_back(t->GetChild(c));
    }
    std::set<int32_t> used;
    int32_t previous = -1;
    size_t k = 0;
    for (int32_t slot = 0; slot != -1; slot = h.nextInOrder[slot], ++k)
    {
        // The range is tested before the slot indexes an array. A failed insert means the slot was
        // already visited, so a cyclic list ends here instead of looping forever.
        if (slot < 0 || static_cast<uint32_t>(slot) >= h.capacity || !used.insert(slot).second)
            return "order list leaves the block or loops at slot " + std::to_string(slot);
        if (h.previousInOrder[slot] != previous)
            return "previous link broken at slot " + std::to_string(slot);
        if (k >= expected.size() || h.transformObjects[slot] != expected[k])
            return "order differs from the children lists at position " + std::to_string(k);
        const Transform* t = h.transformObjects[slot];
        const TransformAccess a = t->GetTransformAccess();
        if (a.hierarchy != &h || a.index != static_cast<uint32_t>(slot))
            return "back link broken at slot " + std::to_string(slot);
        const int32_t parent = t->GetParent() ? static_cast<int32_t>(t->GetParent()->GetTransformAccess().index) : -1;
        if (h.parentIndex[slot] != parent)
            return "parentIndex wrong at slot " + std::to_string(slot);
        if ((h.changedSystems[slot] & ~h.interestedSystems[slot]) != 0)
            return "changed bits outside interest at slot " + std::to_string(slot);
        // pendingSystems may hold more bits than a slot but not fewer: with 0b011 pending, a
        // slot's 0b001 passes and 0b100 fails.
        if ((h.changedSystems[slot] & ~h.pendingSystems) != 0)
            return "pendingSystems misses bits of slot " + std::to_string(slot);
        previous = slot;
    }
    // A list that ends too early matches as far as it goes, so its length has to be compared as
    // well.
    if (k != expected.size())
        return "order list misses transforms";
    if (h.subtreeSize[0] != k)
        return "subtreeSize[0] is not the used count";
    // Subtree sizes: count descendants along the order by parent links.
    for (int32_t slot : used)
    {
        // The count starts at 1 for the transform itself and grows by one per child pushed. A
        // chain of three gives 3, 2 and 1.
        uint32_t count = 1;
        std::vector<const Transform*> s{h.transformObjects[slot]};
        while (!s.empty())
        {
            const Transform* t = s.back();
            s.pop_back();
            for (int c = 0; c < t->GetChildrenCount(); ++c, ++count)
                s.push_back(t->GetChild(c));
        }
        if (h.subtreeSize[slot] != count)
            return "subtreeSize wrong at slot " + std::to_string(slot);
    }
    std::set<int32_t> freeSlots;
    previous = -1;
    for (int32_t slot = h.freeListHead; slot != -1; slot = h.nextInOrder[slot])
    {
        // Free slots are linked through the same two arrays as the used ones, so a slot found in
        // both lists is an error.
        if (slot < 0 || static_cast<uint32_t>(slot) >= h.capacity || used.count(slot) || !freeSlots.insert(slot).second)
            return "free list broken at slot " + std::to_string(slot);
        if (h.previousInOrder[slot] != previous)
            return "free list previous link broken at slot " + std::to_string(slot);
        previous = slot;
    }
    // The two sets are disjoint by now, so a matching sum proves that each slot of the block is in
    // exactly one list.
    if (used.size() + freeSlots.size() != h.capacity)
        return "slots neither used nor free";
    return "";
}

class TransformFixture : public ObjectModelTest::ObjectModelFixture
{
public:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        m_PreviousDispatch = SetTransformChangeDispatch(&m_Dispatch);
        m_PreviousHierarchyDispatch = SetTransformHierarchyChangeDispatch(&m_HierarchyDispatch);
        Transform::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
    }
    void TearDown() override
    {
        // The base teardown runs first, while the private dispatches are still installed and the
        // class is still initialised.
        ObjectModelFixture::TearDown();
        Transform::CleanupClass();
        SetTransformChangeDispatch(m_PreviousDispatch);
        SetTransformHierarchyChangeDispatch(m_PreviousHierarchyDispatch);
    }

    Transform* MakeTransform(const TypeRecord& type = ClassType::Transform) { return Make<Transform>(type); }
    // A tree from a parent table: parents[i] is the index of node i's parent (-1 for the root).
    std::vector<Transform*> MakeTree(const std::vector<int>& parents)
    {
        std::vector<Transform*> nodes;
        for (size_t i = 0; i < parents.size(); ++i)
        {
            nodes.push_back(MakeTransform());
            // A parent must come before its children in the table, because nodes holds just the
            // entries made so far. {-1, 0, 0, 1} gives a root with two children and a grandchild
            // under the first.
            if (parents[i] >= 0)
                nodes[parents[i]]->AttachChildInternal(*nodes[i]);
        }
        // Node 0 must be the root, since the build starts from it, and the table needs at least
        // one entry.
        BuildTransformHierarchy(*nodes[0]);
        return nodes;
    }
    // A chain of depth transforms, each the child of the previous.
    std::vector<Transform*> MakeChain(int depth)
    {
        std::vector<int> parents;
        for (int i = 0; i < depth; ++i)
            parents.push_back(i - 1);
        return MakeTree(parents);
    }

    TransformChangeDispatch m_Dispatch;
    TransformHierarchyChangeDispatch m_HierarchyDispatch;
    TransformChangeDispatch* m_PreviousDispatch = nullptr;
    TransformHierarchyChangeDispatch* m_PreviousHierarchyDispatch = nullptr;
};
} // namespace TransformTest
