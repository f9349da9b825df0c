#pragma once
// The animation set of a controller's clips: every property any of the clips animates gets one
// value of one kind in a shared value array, and every clip gets maps from those values to its
// own curves. Transform properties that no clip animates are kept as constant values. Built and
// destroyed on the main thread with the owner's Quorrel allocator; read without locks by
// animator jobs while it exists.
#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"

class AnimationClip;

/// A transform property: the path hash and the attribute (1 position, 2 rotation, 3 scale,
/// 4 Euler rotation).
struct TransformBindingKey
{
    uint32_t path;
    uint32_t attribute;
};

class AnimationSet
{
public:
    uint64_t m_FloatBindingCount = 0;
    GenericBinding* m_FloatBindings = nullptr;
    uint64_t m_IntegerBindingCount = 0;
    GenericBinding* m_IntegerBindings = nullptr;
    uint64_t m_ObjectBindingCount = 0;
    GenericBinding* m_ObjectBindings = nullptr;
    /// Leading transform bindings up to and including the last one some clip animates.
    uint64_t m_NonConstantTransformCount = 0;
    uint64_t m_TransformBindingCount = 0;
    TransformBindingKey* m_TransformBindings = nullptr;
    /// The values of the transform bindings no clip animates, in transform-binding order.
    uint64_t m_ConstantValueCount = 0;
    float* m_ConstantValues = nullptr;
    quorrel::RuntimeClipSet* m_ClipSet = nullptr;
};

/// Curves one binding takes: for a transform 4 for a rotation (2), 3 for a position, scale or
/// Euler rotation (1, 3, 4) and 1 otherwise; 1 for every other class.
int GetTransformBindingComponentCount(uint32_t attribute);
int GetBindingComponentCount(const GenericBinding& binding);

/// clips may hold null entries and clips without a muscle clip; both contribute nothing.
AnimationSet* BuildAnimationSet(AnimationClip* const* clips, size_t clipCount, quorrel::memory::Allocator& allocator);
/// Resolves each reference (one that does not resolve gives a null entry) and builds the set.
AnimationSet* BuildAnimationSetFromClipReferences(const dynamic_array<PPtr<AnimationClip>>& clips, quorrel::memory::Allocator& allocator);
/// Frees everything the set holds, then the set; null does nothing.
void DestroyAnimationSet(AnimationSet* set, quorrel::memory::Allocator& allocator);
