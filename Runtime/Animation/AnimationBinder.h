// The legacy animation's curve binding and blending: the bound curve of each distinct property
// the clips of an Animation's states animate (transform channels, game-object flags, fields
// through the generic binding cache, material properties of renderers), the curve identities
// that key them, the value write of each kind, and the evaluator of a script playable's animated
// fields. The blending passes themselves are Animation's (AnimationBinder.cpp). Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/IAnimatedPropertyEvaluator.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Director/Core/ScriptPlayableCallbacks.h"
#include "Runtime/Math/AnimationCurve.h"

class IAnimationBinding;
class Object;
class Renderer;
class Transform;
struct TypeRecord;

/// What a bound curve writes.
enum LegacyCurveKind : uint32_t
{
    kLegacyUnbound = 0,
    kLegacyPosition = 1,
    kLegacyRotation = 2,
    kLegacyScale = 3,
    kLegacyEulerRotation = 4,
    kLegacyFloat = 5,
    kLegacyBool = 6,
    kLegacyGameObjectActive = 7,
    kLegacyBindingFloat = 8,
    kLegacyBindingOther = 9,
    kLegacyInt = 10,
    kLegacyDiscreteInt = 11,
    kLegacyMaterialReference = 12,
    kLegacySpriteReference = 13,
    kLegacyMaterialFloat = 14,
    kLegacyMaterialColor = 15,
    kLegacyMaterialScaleOffset = 16,
};

/// Set on the first of the bound curves of one target (they sit together).
constexpr uint8_t kLegacyCurveFirstOfTarget = 1;

/// One animated property of an Animation component, whole: what rebinding and the writes of the
/// kinds other than the transform channels read (the blend's part each frame is LegacyBlendCurve).
struct LegacyBoundCurve
{
    uint64_t value = 0;       ///< the value's address, the Transform or GameObject; for materials the index (low word) and the property id (high word)
    Object* target = nullptr; ///< the object written
    const IAnimationBinding* binding = nullptr;
    uint8_t kind = kLegacyUnbound;
    int8_t genericKind = 0;   ///< the binding cache's value kind, for the generic write
    uint8_t component = 0;    ///< material kinds: the vector component or scale/offset lane
    uint8_t flags = 0;        ///< kLegacyCurveFirstOfTarget

    int32_t MaterialIndex() const { return static_cast<int32_t>(value & 0xFFFFFFFFu); }
    int32_t PropertyID() const { return static_cast<int32_t>(value >> 32); }
};
static_assert(sizeof(LegacyBoundCurve) <= 32, "bound curves are at most 32-byte records");

/// What the fast blend reads of a bound curve every frame, in an array beside the full records (at
/// the same index): 16 bytes, so that a frame streams half the bytes. Transform channels need
/// nothing else; the other kinds read their full record.
struct LegacyBlendCurve
{
    Object* target = nullptr;
    uint32_t stateMask = 0; ///< bit k: fast-path active state k drives this curve
    uint8_t kind = kLegacyUnbound;
    uint8_t flags = 0;
    uint16_t slotOffset = 0; ///< transform kinds: where the target's hierarchy slot lies in it
};
static_assert(sizeof(LegacyBlendCurve) == 16, "blend curves are 16-byte records");

/// The key of a curve's identity: XXH32 of the path (seed 0x8f37154b) XOR the persistent class
/// id of Transform XOR XXH32 of the attribute; 0 and 1 read as 2.
uint32_t ComputeLegacyCurveHash(const char* path, size_t pathLength, const char* attribute, size_t attributeLength);
constexpr uint32_t kLegacyCurveHashSeed = 0x8f37154bu;
/// The persistent class id of Transform in the identity: a constant, so that a hash made before
/// the classes are registered (its record then holds a placeholder) is the same as one made after.
constexpr uint32_t kLegacyCurveTransformClassID = 4;

/// Resolves a material attribute ("_Color.a", "[1]._MainTex_ST.x"...): the kind (14 to 16, or 0
/// when it does not parse), the material index, the property name's identifier and the lane.
struct MaterialAttribute
{
    uint32_t kind = kLegacyUnbound;
    int32_t materialIndex = 0;
    int32_t propertyID = -1;
    int32_t component = 0;
};
MaterialAttribute ParseMaterialAttribute(const char* attribute);

/// The write of kinds 5 to 16 (transform kinds are written by the blend itself).
void SetBoundCurveFloat(const LegacyBoundCurve& curve, float value);

/// Writes float curves into fields of a script playable's managed object.
class AnimatedPropertyEvaluator final : public IAnimatedPropertyEvaluator
{
public:
    /// Entries for every curve whose attribute resolves to a field of the object's class.
    AnimatedPropertyEvaluator(const dynamic_array<FloatCurve>& curves, PlayableScriptClass objectClass);
    ~AnimatedPropertyEvaluator() override;
    void Evaluate(void* objectData, float time) override;
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        AnimatedFieldBinding field;
        AnimationCurve curve{kMemAnimation};
    };
    dynamic_array<Entry*> m_Entries;
};
