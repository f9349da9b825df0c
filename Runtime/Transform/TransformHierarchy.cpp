/*
 * Builds, copies, resizes and frees the memory block that stores a transform tree as parallel
 * arrays indexed by slot. nextInOrder and previousInOrder carry two lists: used slots in
 * depth-first order from slot 0, and free slots from freeListHead. A copy fills slots along the
 * free list and then detaches them, so their links already form the new depth-first chain. Copying
 * leaves parentIndex and the Transform objects alone; a rebind step must follow before the tree is
 * used. Splicing, unlinking and subtree sizes are separate steps that the caller combines.
 */
#include "Runtime/Transform/TransformHierarchy.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/AllocationLayout.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformSlotValues.h"

namespace
{
// Bit index into the 32-bit hierarchyInterests masks, with -1 for none. FillFromTree reads it for
// transforms that have no block yet, so it must be set before those are built.
int g_RectTransformParentChangeSystem = -1;

// Passes the offset of the pointer field instead of an address, because the header does not exist
// until the layout is allocated.
template <typename T>
void AddArray(AllocationLayout& layout, size_t fieldOffset, uint32_t capacity, size_t align = alignof(T))
{
    layout.Add(reinterpret_cast<void*>(fieldOffset), 0, capacity, sizeof(T), align);
}

// With resetInterests only keptSystems survive: interest 0b0110, marks 0b0010, extraChanged 0b0100
// and keptSystems 0b0100 give interest 0b0100 and marks 0b0100. Without it interest stays 0b0110
// and the marks become 0b0110. Either way marks stay within interest. subtreeSize is copied
// unchanged, which holds only when the whole subtree is copied.
void CopySlot(const TransformHierarchy& src, uint32_t s, TransformHierarchy& dst, uint32_t d, uint64_t keptSystems,
    uint64_t extraChanged, uint32_t keptHierarchyInterests, bool resetInterests)
{
    dst.localTRS[d] = src.localTRS[s];
    dst.localTransformTypes[d] = src.localTransformTypes[s];
    dst.subtreeSize[d] = src.subtreeSize[s];
    dst.transformObjects[d] = src.transformObjects[s];
    const uint64_t oldInterest = src.interestedSystems[s];
    const uint64_t oldChanged = src.changedSystems[s];
    if (resetInterests)
    {
        dst.interestedSystems[d] = keptSystems & oldInterest;
        dst.changedSystems[d] = keptSystems & oldInterest & (extraChanged | oldChanged);
        dst.hierarchyInterests[d] = keptHierarchyInterests & src.hierarchyInterests[s];
    }
    else
    {
        dst.interestedSystems[d] = oldInterest;
        dst.changedSystems[d] = oldInterest & (extraChanged | oldChanged);
        dst.hierarchyInterests[d] = src.hierarchyInterests[s];
    }
    // Accumulates over the copied slots, so the destination's summary covers the marks it
    // received.
    dst.pendingSystems |= dst.changedSystems[d];
}

// Takes the chain from the free list head up to `last` out of the free list.
void DetachFreeChain(TransformHierarchy& h, int32_t last)
{
    // The links inside the chain stay as they are; only its end is cut from the remaining free
    // slots.
    h.freeListHead = h.nextInOrder[last];
    if (h.freeListHead != -1)
        h.previousInOrder[h.freeListHead] = -1;
    h.nextInOrder[last] = -1;
}

uint32_t CountTree(const Transform& t)
{
    uint32_t count = 1;
    for (int i = 0; i < t.GetChildrenCount(); ++i)
        count += CountTree(*t.GetChild(i));
    return count;
}

uint64_t HasChangedBit()
{
    const int system = Transform::GetHasChangedSystem();
    return system < 0 ? 0 : (uint64_t(1) << system);
}

// Numbers the tree depth first, parents before children. For a root with children A and B, where A
// has one child, the slots are root 0, A 1, A's child 2 and B 3.
void FillFromTree(Transform& t, TransformHierarchy& h, uint32_t& counter, int32_t parentSlot,
    dynamic_array<TransformHierarchy*>& orphaned)
{
    const uint32_t slot = counter++;
    h.parentIndex[slot] = parentSlot;
    h.transformObjects[slot] = &t;
    // Must be read before the next line replaces it, since the old values are fetched through it.
    const TransformAccess old = t.GetTransformAccess();
    t.SetTransformAccessInternal(TransformAccess{&h, slot});
    // A transform at index 0 that now has a parent was the root of another block. That block is
    // only noted here, because its descendants still read their values from it further down the
    // recursion.
    if (old.hierarchy != nullptr && old.index == 0 && parentSlot != -1)
        orphaned.push_back(old.hierarchy);
    if (old.hierarchy != nullptr)
    {
        h.localTRS[slot] = old.hierarchy->localTRS[old.index];
        h.localTransformTypes[slot] = old.hierarchy->localTransformTypes[old.index];
        h.changedSystems[slot] = old.hierarchy->changedSystems[old.index];
        h.interestedSystems[slot] = old.hierarchy->interestedSystems[old.index];
        h.hierarchyInterests[slot] = old.hierarchy->hierarchyInterests[old.index];
    }
    else
    {
        TransformTRS& trs = h.localTRS[slot];
        trs.position = t.GetSerializedLocalPosition();
        trs.positionW = 0.0f;
        trs.rotation = t.GetSerializedLocalRotation();
        trs.scale = t.GetSerializedLocalScale();
        trs.scaleW = 0.0f;
        h.localTransformTypes[slot] = CalculateLocalTransformType(trs.scale);
        // A transform without a block starts out marked as changed for the has-changed system.
        h.changedSystems[slot] = h.interestedSystems[slot] = HasChangedBit();
        h.hierarchyInterests[slot] = 0;
        const int rectSystem = g_RectTransformParentChangeSystem;
        if (rectSystem >= 0 && t.IsDerivedFrom(&ClassType::RectTransform))
            h.hierarchyInterests[slot] |= 1u << rectSystem;
        // Comes after transformObjects and the masks are set: it looks up the components through
        // the object and keeps the interest bits that no component steers.
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
            dispatch->UpdateComponentTypeInterest(h, slot);
    }
    h.pendingSystems |= h.changedSystems[slot];
    for (int i = 0; i < t.GetChildrenCount(); ++i)
        FillFromTree(*t.GetChild(i), h, counter, static_cast<int32_t>(slot), orphaned);
    // By now the counter has passed the whole subtree. In the example above it stands at 3 when A
    // returns, so A gets 3 - 1 = 2.
    h.subtreeSize[slot] = counter - slot;
}

// A new block starts outside the queue even if marks were copied into it. Without queuing it here
// those changes would wait for the next setter.
void QueueAndNotifyRelocated(TransformHierarchy& h)
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(h);
    if (TransformHierarchyChangeDispatch* hierarchyDispatch = GetTransformHierarchyChangeDispatch())
        hierarchyDispatch->NotifySubtree(h, 0, TransformHierarchyChangeDispatch::kHierarchyRelocated);
}
} // namespace

void SetRectTransformParentChangeSystem(int system)
{
    g_RectTransformParentChangeSystem = system;
}

int GetRectTransformParentChangeSystem()
{
    return g_RectTransformParentChangeSystem;
}

// Header and arrays come from one allocation. Of the array contents only the order links are set
// here, so the caller has to fill a slot before reading it. Returns null when the allocation
// fails.
TransformHierarchy* CreateTransformHierarchy(uint32_t capacity, MemLabelId label)
{
    TransformHierarchy* h = nullptr;
    AllocationLayout layout;
    layout.Add(&h, 1);
    AddArray<TransformTRS>(layout, offsetof(TransformHierarchy, localTRS), capacity, 16);
    AddArray<int32_t>(layout, offsetof(TransformHierarchy, parentIndex), capacity);
    AddArray<uint32_t>(layout, offsetof(TransformHierarchy, subtreeSize), capacity);
    AddArray<Transform*>(layout, offsetof(TransformHierarchy, transformObjects), capacity);
    AddArray<uint32_t>(layout, offsetof(TransformHierarchy, localTransformTypes), capacity);
    AddArray<uint64_t>(layout, offsetof(TransformHierarchy, changedSystems), capacity);
    AddArray<uint64_t>(layout, offsetof(TransformHierarchy, interestedSystems), capacity);
    AddArray<uint32_t>(layout, offsetof(TransformHierarchy, hierarchyInterests), capacity);
    AddArray<int32_t>(layout, offsetof(TransformHierarchy, nextInOrder), capacity);
    AddArray<int32_t>(layout, offsetof(TransformHierarchy, previousInOrder), capacity);
    if (layout.Allocate(label) == nullptr)
        return nullptr;
    // The header first and the local values right after it, where TransformSlotValues reads them.
    AssertMsg(reinterpret_cast<char*>(h->localTRS) == reinterpret_cast<char*>(h) + kTransformSlotValuesOffset,
        "TransformHierarchy: the local values do not follow the header");

    h->capacity = capacity;
    for (uint32_t i = 0; i < capacity; ++i)
    {
        // At first the slots are free and linked by number: capacity 3 gives next 1, 2, -1 and
        // previous -1, 0, 1.
        h->previousInOrder[i] = static_cast<int32_t>(i) - 1;
        h->nextInOrder[i] = i + 1 < capacity ? static_cast<int32_t>(i + 1) : -1;
    }
    h->freeListHead = capacity > 0 ? 0 : -1;
    h->queueSlot = -1;
    h->queueOwner = nullptr;
    h->pendingSystems = 0;
    // Kept so that freeing uses the same label and a resized block inherits it.
    h->memoryLabel = label.identifier;
    h->translationSystems = h->rotationSystems = h->scaleSystems = 0;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->RefreshCachedSystems(*h);
    return h;
}

void DestroyTransformHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    // Goes through the stored owner, not the active dispatch, which may have been replaced since
    // the hierarchy was queued. Left in the queue, the entry would point at freed memory.
    if (hierarchy->queueSlot >= 0 && hierarchy->queueOwner != nullptr)
        hierarchy->queueOwner->RemoveFromQueue(*hierarchy);
    FreeMemory(hierarchy, MemLabelId{hierarchy->memoryLabel});
}

// Expects a fresh destination with room for the subtree, whose free list still starts 0, 1, 2 and
// so on. A source order of 4, 7, 5 becomes slots 0, 1, 2, so the copy is also compacted.
void CopySubtreeToNewHierarchy(const TransformHierarchy& source, uint32_t sourceIndex, TransformHierarchy& destination,
    uint64_t keptSystems, uint64_t extraChanged, uint32_t keptHierarchyInterests, bool resetInterests)
{
    const uint32_t n = source.subtreeSize[sourceIndex];
    int32_t s = static_cast<int32_t>(sourceIndex);
    for (uint32_t d = 0; d < n; ++d)
    {
        CopySlot(source, s, destination, d, keptSystems, extraChanged, keptHierarchyInterests, resetInterests);
        s = source.nextInOrder[s];
    }
    if (n > 0)
        DetachFreeChain(destination, static_cast<int32_t>(n - 1));
}

// Copies into whatever free slots the destination has, which need not be consecutive. outFirst and
// outLast bound the detached chain for SpliceAfter; outLast is -1 when nothing was copied. Copying
// stops when the free list runs out, so capacity has to be ensured first.
void CopySubtreeIntoFreeSlots(const TransformHierarchy& source, uint32_t sourceIndex, TransformHierarchy& destination,
    int32_t& outFirst, int32_t& outLast, uint64_t keptSystems, uint64_t extraChanged, uint32_t keptHierarchyInterests,
    bool resetInterests)
{
    const uint32_t n = source.subtreeSize[sourceIndex];
    int32_t s = static_cast<int32_t>(sourceIndex);
    int32_t d = destination.freeListHead;
    outFirst = d;
    outLast = -1;
    for (uint32_t k = 0; k < n && d != -1; ++k)
    {
        CopySlot(source, s, destination, d, keptSystems, extraChanged, keptHierarchyInterests, resetInterests);
        outLast = d;
        s = source.nextInOrder[s];
        d = destination.nextInOrder[d];
    }
    if (outLast != -1)
        DetachFreeChain(destination, outLast);
}

// Takes parents from the Transform objects, whose parent pointers must therefore be final. The
// walk is depth first, so a father inside the subtree already has its new index when its children
// ask for it.
void RebindTransforms(TransformHierarchy& hierarchy, uint32_t first)
{
    const uint32_t n = hierarchy.subtreeSize[first];
    int32_t slot = static_cast<int32_t>(first);
    for (uint32_t k = 0; k < n; ++k)
    {
        Transform* t = hierarchy.transformObjects[slot];
        t->SetTransformAccessInternal(TransformAccess{&hierarchy, static_cast<uint32_t>(slot)});
        Transform* father = t->GetParent();
        hierarchy.parentIndex[slot] = (father == nullptr || slot == 0) ? -1 : static_cast<int32_t>(father->GetTransformAccess().index);
        slot = hierarchy.nextInOrder[slot];
    }
}

// The range must be linked internally and detached. Splicing 5, 6 after 1 turns 0, 1, 2 into 0, 1,
// 5, 6, 2. Ancestor sizes are not touched; AddToAncestorSubtreeSizes does that.
void SpliceAfter(TransformHierarchy& h, int32_t after, int32_t first, int32_t last)
{
    const int32_t next = h.nextInOrder[after];
    h.nextInOrder[after] = first;
    h.previousInOrder[first] = after;
    h.nextInOrder[last] = next;
    if (next != -1)
        h.previousInOrder[next] = last;
}

// Here parents come from parentIndex, the reverse of RebindTransforms. transformObjects must
// already hold the clones, since CopySlot puts the source's objects there. sources is indexed by
// new slot, sourceToNewIndex by source slot.
void RebindClonedTransforms(TransformHierarchy& h, Transform* const* sources, const int32_t* sourceToNewIndex, uint32_t first)
{
    const uint32_t n = h.subtreeSize[first];
    int32_t slot = static_cast<int32_t>(first);
    for (uint32_t k = 0; k < n; ++k)
    {
        Transform* t = h.transformObjects[slot];
        t->SetTransformAccessInternal(TransformAccess{&h, static_cast<uint32_t>(slot)});
        const int32_t parent = h.parentIndex[slot];
        t->SetParentInternal(parent < 0 ? nullptr : h.transformObjects[parent]);
        const Transform* source = sources[slot];
        dynamic_array<Transform*>& children = t->GetChildrenInternal();
        children.resize_uninitialized(source->GetChildrenCount());
        for (int c = 0; c < source->GetChildrenCount(); ++c)
        {
            const uint32_t sourceChildIndex = source->GetChild(c)->GetTransformAccess().index;
            // A source child at slot 7 with sourceToNewIndex[7] equal to 2 becomes the object in
            // new slot 2. The order of the source's child list is preserved.
            children[c] = h.transformObjects[sourceToNewIndex[sourceChildIndex]];
        }
        slot = h.nextInOrder[slot];
    }
}

// The range keeps its inner links, so it can go straight to PushFreeRange or SpliceAfter.
void UnlinkRange(TransformHierarchy& h, int32_t first, int32_t last)
{
    const int32_t previous = h.previousInOrder[first];
    const int32_t next = h.nextInOrder[last];
    if (previous != -1)
        h.nextInOrder[previous] = next;
    if (next != -1)
        h.previousInOrder[next] = previous;
    h.previousInOrder[first] = -1;
    h.nextInOrder[last] = -1;
}

// Takes an unlinked range and puts it in front, so its slots are the next to be reused: pushing 3,
// 4 onto 8, 9 gives 3, 4, 8, 9.
void PushFreeRange(TransformHierarchy& h, int32_t first, int32_t last)
{
    h.nextInOrder[last] = h.freeListHead;
    if (h.freeListHead != -1)
        h.previousInOrder[h.freeListHead] = last;
    h.previousInOrder[first] = -1;
    h.freeListHead = first;
}

// Includes index itself, so after moving a subtree the call starts at its parent. A negative delta
// works through unsigned wrap-around: 5 plus -2 gives 3.
void AddToAncestorSubtreeSizes(TransformHierarchy& h, int32_t index, int32_t delta)
{
    while (index != -1)
    {
        h.subtreeSize[index] += delta;
        index = h.parentIndex[index];
    }
}

void BuildTransformHierarchy(Transform& anyTransform)
{
    Transform& root = anyTransform.GetRoot();
    TransformHierarchy* old = root.GetTransformAccess().hierarchy;
    const uint32_t count = CountTree(root);
    TransformHierarchy* h = CreateTransformHierarchy(count, root.GetMemoryLabel());
    // Nothing has been rebound yet, so the tree keeps its old block when the allocation fails.
    if (h == nullptr)
        return;
    // Turns the whole free list into the order list 0 to count - 1, which matches the numbering of
    // FillFromTree.
    DetachFreeChain(*h, static_cast<int32_t>(count - 1));
    uint32_t counter = 0;
    // Blocks of former roots now inside this tree would be lost otherwise.
    dynamic_array<TransformHierarchy*> orphaned(kMemTempAlloc);
    FillFromTree(root, *h, counter, -1, orphaned);
    QueueAndNotifyRelocated(*h);
    // The old blocks may go only now, after FillFromTree has read the last values from them.
    if (old != nullptr)
        DestroyTransformHierarchy(old);
    for (TransformHierarchy* block : orphaned)
        DestroyTransformHierarchy(block);
}

void ReleaseTransformHierarchy(Transform& root)
{
    TransformHierarchy* h = root.GetTransformAccess().hierarchy;
    if (h == nullptr)
        return;
    for (int32_t slot = 0; slot != -1; slot = h->nextInOrder[slot])
    {
        Transform* t = h->transformObjects[slot];
        // Reads the values through the block, so it must run before the access is cleared.
        t->CopyHierarchyToSerializedFields();
        t->SetTransformAccessInternal(TransformAccess{nullptr, static_cast<uint32_t>(-1)});
    }
    DestroyTransformHierarchy(h);
}

// Also shrinks, down to the number of slots in use. Interest and marks are carried over unchanged.
// Slots are renumbered in depth-first order, so indices fetched before the call are stale
// afterwards.
void GrowTransformHierarchy(Transform& transform, uint32_t newCapacity)
{
    Transform& root = transform.GetRoot();
    TransformHierarchy* old = root.GetTransformAccess().hierarchy;
    if (old == nullptr || old->capacity == newCapacity || newCapacity < old->subtreeSize[0])
        return;
    TransformHierarchy* h = CreateTransformHierarchy(newCapacity, MemLabelId{old->memoryLabel});
    if (h == nullptr)
        return;
    CopySubtreeToNewHierarchy(*old, 0, *h, 0, 0, 0, false);
    RebindTransforms(*h, 0);
    DestroyTransformHierarchy(old);
    QueueAndNotifyRelocated(*h);
}

// Doubles the need to leave room for further additions: 10 used, 5 more and a capacity of 12 lead
// to 30. Since this may replace the block, callers must fetch TransformAccess again.
void EnsureCapacityFor(Transform& parent, uint32_t additional)
{
    TransformHierarchy* h = parent.GetTransformAccess().hierarchy;
    if (h == nullptr)
        return;
    const uint64_t needed = uint64_t(h->subtreeSize[0]) + additional;
    if (needed > h->capacity)
        GrowTransformHierarchy(parent, static_cast<uint32_t>(needed * 2));
}

// The last child of the last child, and so on, ends the subtree in depth-first order. A leaf
// returns its own index.
uint32_t LastDescendantIndex(const Transform& transform)
{
    const Transform* t = &transform;
    while (t->GetChildrenCount() > 0)
        t = t->GetChild(t->GetChildrenCount() - 1);
    return t->GetTransformAccess().index;
}

uint32_t CalculateLocalTransformType(const Vector3f& scale)
{
    // An odd number of negative axes mirrors: (-1, 1, 1) does, (-1, -1, 1) does not. signbit also
    // counts -0.0 as negative.
    const bool mirrored = (std::signbit(scale.x) ^ std::signbit(scale.y) ^ std::signbit(scale.z)) != 0;
    const float kEpsilon = 0.0001f;
    const bool nonUniform = std::fabs(scale.x - scale.y) > kEpsilon || std::fabs(scale.y - scale.z) > kEpsilon ||
        std::fabs(scale.z - scale.x) > kEpsilon;
    // A mirrored scale gets the non-uniform flag too, even when its axes are equal, as in (-1, -1,
    // -1).
    if (mirrored || nonUniform)
        return uint32_t(kNonUniformScaleTransform) | (mirrored ? uint32_t(kMirroredScaleTransform) : 0u);
    if (std::fabs(scale.x - 1.0f) > kEpsilon && std::fabs(scale.y - 1.0f) > kEpsilon && std::fabs(scale.z - 1.0f) > kEpsilon)
        return kUniformScaleTransform;
    return kNoScaleTransform;
}

// The type is cached, so this must follow a change of the slot's scale.
void UpdateLocalTransformType(TransformHierarchy& hierarchy, uint32_t index)
{
    hierarchy.localTransformTypes[index] = CalculateLocalTransformType(hierarchy.localTRS[index].scale);
}

uint32_t GetWorldTransformType(const TransformHierarchy& hierarchy, uint32_t index)
{
    uint32_t t = hierarchy.localTransformTypes[index];
    for (int32_t a = hierarchy.parentIndex[index]; a != -1; a = hierarchy.parentIndex[a])
    {
        const uint32_t at = hierarchy.localTransformTypes[a];
        // Scale flags add up along the ancestors, while the mirror flag toggles, so two mirrored
        // levels cancel out.
        t = ((t | at) & (kUniformScaleTransform | kNonUniformScaleTransform)) | ((t ^ at) & kMirroredScaleTransform);
    }
    // Non-uniform wins: a uniformly scaled child under a non-uniform parent reports only the
    // non-uniform flag of the two.
    if (t & kNonUniformScaleTransform)
        t &= ~uint32_t(kUniformScaleTransform);
    return t;
}
