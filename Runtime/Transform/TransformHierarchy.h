// Transform hierarchy storage: one block per root transform holding structure-of-arrays data
// (local TRS, parent indices, subtree sizes, owners, change masks) for its whole tree in
// depth-first order, and the primitives that create, copy, grow, relink and destroy it.
// Structural changes on the main thread only; jobs may read arrays and write TRS and masks.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryManager.h"

class Transform;
class TransformChangeDispatch;
struct TransformHierarchy;

// A transform's slot: which hierarchy, which index.
struct TransformAccess
{
    TransformHierarchy* hierarchy;
    uint32_t index;
};

// Local position, rotation and scale of one slot; the fourth lanes of position and scale are 0.
struct alignas(16) TransformTRS
{
    Vector3f position;
    float positionW;
    Quaternionf rotation;
    Vector3f scale;
    float scaleW;
};
static_assert(sizeof(TransformTRS) == 48, "three 16-byte lanes");

// Classification of a scale (bit set).
enum TransformType : uint32_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kMirroredScaleTransform = 4,
};

struct TransformHierarchy
{
    uint32_t capacity;
    int32_t freeListHead;
    TransformTRS* localTRS;
    int32_t* parentIndex;
    uint32_t* subtreeSize;
    Transform** transformObjects;
    int32_t queueSlot;            // position in the change dispatch's queue; -1 not queued
    // The dispatch whose queue holds it (null when not queued): a hierarchy destroyed while
    // another dispatch is current still leaves the queue it is in.
    TransformChangeDispatch* queueOwner;
    uint64_t pendingSystems;      // union of changedSystems (may over-approximate)
    uint64_t translationSystems;  // cached change-dispatch sets for T, R and S changes
    uint64_t rotationSystems;
    uint64_t scaleSystems;
    uint64_t* changedSystems;
    uint64_t* interestedSystems;
    uint32_t* hierarchyInterests;
    uint32_t* localTransformTypes;
    int32_t* nextInOrder;
    int32_t* previousInOrder;
    int32_t memoryLabel;
};

// One block with every array; all slots start on the free list. The link arrays are set, the
// others are not initialised.
TransformHierarchy* CreateTransformHierarchy(uint32_t capacity, MemLabelId label);
// Leaves the change queue first; null does nothing.
void DestroyTransformHierarchy(TransformHierarchy* hierarchy);

// Copies the subtree of sourceIndex into a fresh destination at slots 0..n-1. With resetInterests
// only keptSystems / keptHierarchyInterests of the interests survive and extraChanged is marked.
void CopySubtreeToNewHierarchy(const TransformHierarchy& source, uint32_t sourceIndex, TransformHierarchy& destination,
    uint64_t keptSystems, uint64_t extraChanged, uint32_t keptHierarchyInterests, bool resetInterests);
// The same into the destination's free slots (caller ensured room); returns the chain's ends.
void CopySubtreeIntoFreeSlots(const TransformHierarchy& source, uint32_t sourceIndex, TransformHierarchy& destination,
    int32_t& outFirst, int32_t& outLast, uint64_t keptSystems, uint64_t extraChanged, uint32_t keptHierarchyInterests,
    bool resetInterests);
// Points the subtree's transforms at their slots and sets parentIndex from their fathers.
void RebindTransforms(TransformHierarchy& hierarchy, uint32_t first);
void SpliceAfter(TransformHierarchy& hierarchy, int32_t after, int32_t first, int32_t last);
// For clones placed in transformObjects: binds slots, fathers and children lists from the sources.
void RebindClonedTransforms(TransformHierarchy& hierarchy, Transform* const* sources, const int32_t* sourceToNewIndex,
    uint32_t first);
void UnlinkRange(TransformHierarchy& hierarchy, int32_t first, int32_t last);
void PushFreeRange(TransformHierarchy& hierarchy, int32_t first, int32_t last);
void AddToAncestorSubtreeSizes(TransformHierarchy& hierarchy, int32_t index, int32_t delta);

// Builds the hierarchy of the whole tree containing the transform.
void BuildTransformHierarchy(Transform& anyTransform);
// Writes local values back into the transforms' fields, clears their slots, frees the block.
void ReleaseTransformHierarchy(Transform& root);
void GrowTransformHierarchy(Transform& transform, uint32_t newCapacity);
void EnsureCapacityFor(Transform& parent, uint32_t additional);
uint32_t LastDescendantIndex(const Transform& transform);

uint32_t CalculateLocalTransformType(const Vector3f& scale);
void UpdateLocalTransformType(TransformHierarchy& hierarchy, uint32_t index);
uint32_t GetWorldTransformType(const TransformHierarchy& hierarchy, uint32_t index);
inline bool IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t index, int system)
{
    return (hierarchy.interestedSystems[index] >> system) & 1;
}
inline bool IsHierarchySystemInterested(const TransformHierarchy& hierarchy, uint32_t index, int system)
{
    return (hierarchy.hierarchyInterests[index] >> system) & 1;
}

// Calls visitRun(start, length) for the runs of consecutive slot numbers that make up `count`
// slots along the depth-first order from `first` (a subtree is its root and the next
// subtreeSize - 1 slots). A built hierarchy is numbered in that order, so a subtree is usually
// one run: finding a run's end reads the links without waiting on them, and the visitor works on
// plain index ranges. Stops early at the end of the order (-1).
template <typename VisitRun>
inline void ForEachRunInOrder(const TransformHierarchy& hierarchy, uint32_t first, uint32_t count, VisitRun&& visitRun)
{
    const int32_t* const next = hierarchy.nextInOrder;
    int32_t slot = static_cast<int32_t>(first);
    uint32_t left = count;
    while (left > 0 && slot != -1)
    {
        uint32_t length = 1;
        bool ended = false;
#if defined(__SSE2__)
        // Four links at a time while they lie inside the block and the count: a long run (a
        // built subtree) is found in a quarter of the steps. The step is taken before the links
        // are compared, so the next load never waits for the last comparison.
        if (length + 4 <= left && static_cast<uint32_t>(slot) + length + 3 <= hierarchy.capacity)
        {
            __m128i expected = _mm_add_epi32(_mm_set1_epi32(slot), _mm_setr_epi32(1, 2, 3, 4));
            const __m128i four = _mm_set1_epi32(4);
            while (length + 4 <= left && static_cast<uint32_t>(slot) + length + 3 <= hierarchy.capacity)
            {
                const __m128i links = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + slot + length - 1));
                const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(links, expected)));
                if (same != 0xF)
                {
                    length += static_cast<uint32_t>(__builtin_ctz(~same));
                    ended = true;
                    break;
                }
                length += 4;
                expected = _mm_add_epi32(expected, four);
            }
        }
#endif
        while (!ended && length < left && next[slot + length - 1] == slot + static_cast<int32_t>(length))
            ++length;
        visitRun(static_cast<uint32_t>(slot), length);
        left -= length;
        if (left == 0)
            return;
        slot = next[slot + length - 1];
    }
}

// visit(slot) for each of those slots, in order.
template <typename Visit>
inline void ForEachSlotInOrder(const TransformHierarchy& hierarchy, uint32_t first, uint32_t count, Visit&& visit)
{
    ForEachRunInOrder(hierarchy, first, count, [&](uint32_t start, uint32_t length) {
        for (uint32_t slot = start; slot < start + length; ++slot)
            visit(slot);
    });
}

// The hierarchy-change system a build gives every rect transform (-1 while none is registered).
void SetRectTransformParentChangeSystem(int system);
int GetRectTransformParentChangeSystem();
