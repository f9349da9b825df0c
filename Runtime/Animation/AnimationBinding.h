// The animation module's interface object (IAnimation) and the binding interface through which
// other modules expose animatable properties (IAnimationBinding), with the two binding records
// passed between them. Registration and value access run on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"

struct TypeRecord;
class Object;
class IAnimationBinding;
class IAnimatedPropertyEvaluator;

// A curve's binding in memory.
struct GenericBinding
{
    uint32_t path = 0;      // hash of the transform path
    uint32_t attribute = 0; // hash of the attribute, or a binding's own key
    int32_t script = 0;     // script instance id
    int32_t typeID = 0;     // persistent type id of the bound component
    uint8_t customType = 0; // custom binding type, 0 for none
    uint8_t isObjectReference = 0;
    uint8_t isIntCurve = 0;
};

// A binding bound to a live object.
struct BoundProperty
{
    uint64_t targetWord = 0; // the value's address, or the custom binding's own key
    int32_t valueKind = 0;   // the custom binding type for custom bindings
    const IAnimationBinding* binding = nullptr;
    Object* targetObject = nullptr;
};

// Implemented by modules whose properties the generic machinery cannot reach by field offset.
// Instances are owned by the registering module, never by the animation module.
class IAnimationBinding
{
public:
    virtual float ReadFloat(const BoundProperty& bound) const = 0;
    virtual void WriteFloat(const BoundProperty& bound, float value) const = 0;
    virtual void WriteReference(const BoundProperty& bound, int32_t instanceID) const = 0;
    virtual int32_t ReadReference(const BoundProperty& bound) const = 0;
    // True when this binding serves the attribute for this kind of curve; writes its own key
    // into binding.attribute.
    virtual bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const = 0;
    // Fills bound.targetWord; returns the type record of the driven value, or null when the
    // binding cannot be made.
    virtual const TypeRecord* BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const = 0;
    virtual core::string AttributeFromPropertyPath(Object* target, const core::string& propertyPath) const;
    virtual core::string PropertyPathFromBinding(const BoundProperty& bound) const;

protected:
    // Bindings are destroyed through their own class by the module that made them.
    ~IAnimationBinding() = default;
};

// The custom binding types run from 0 to 30: 8 is the animator's built-in channels, 20 to 30
// other modules' bindings.
constexpr int kCustomBindingTypeCount = 31;
constexpr int kBuiltinChannelBindingType = 8;

struct JobFence;
class Avatar;
namespace quorrel
{
struct AvatarConstant;
}

/// What the animation module needs of an animator to map skinned-mesh bones onto its avatar
/// skeleton and to hand out the fence of its pose. The Animator component implements it.
class IAnimatorSkeletonSource
{
public:
    /// True when the animator writes real transforms ("m_HasTransformHierarchy").
    virtual bool HasTransformHierarchy() const = 0;
    virtual const quorrel::AvatarConstant* GetAvatarConstant() const = 0;
    virtual Avatar* GetAvatar() const = 0;
    /// Guards the pose: skinning jobs depend on it and store their own fence back.
    virtual JobFence* GetPoseFence() = 0;

protected:
    ~IAnimatorSkeletonSource() = default;
};

/// The animation module as other modules reach it; the getter is null without the module.
/// Main thread.
class IAnimation
{
public:
    IAnimation() = default;
    IAnimation(const IAnimation&) = delete;
    IAnimation& operator=(const IAnimation&) = delete;

    /// Writes the avatar skeleton node of each bone name hash into indices (stopping after the
    /// first bone that matches no node, which gets -1); true when every bone matched.
    virtual bool MapBonesToAvatarSkeleton(IAnimatorSkeletonSource* animator, const uint32_t* boneHashes, int count, int16_t* indices) = 0;
    /// Records that the type's curves may be served by the binding under customType; the binding
    /// stays owned by the caller.
    virtual void RegisterAnimationBinding(const TypeRecord* type, int customType, IAnimationBinding* binding) = 0;
    /// The animator's pose fence, or null without an animator.
    virtual JobFence* GetAnimatorPoseFence(IAnimatorSkeletonSource* animator) = 0;
    /// The evaluator of a script playable's animated fields, made from the float curves and the
    /// managed target object (both handed to the factory unchanged); null when the module makes none.
    virtual IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const void* floatCurves, void* target);
    /// Destroys *evaluator (allocated with label "Animation") and sets it to null; nothing for null.
    virtual void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator** evaluator);
    virtual ~IAnimation() {}
};

/// The animation module's interface object: bone mapping over the animator's avatar skeleton and
/// binding registration into the engine's binding cache. It holds no data.
class QuorrelAnimation final : public IAnimation
{
public:
    bool MapBonesToAvatarSkeleton(IAnimatorSkeletonSource* animator, const uint32_t* boneHashes, int count, int16_t* indices) override;
    /// Into the binding cache; nothing while there is none.
    void RegisterAnimationBinding(const TypeRecord* type, int customType, IAnimationBinding* binding) override;
    JobFence* GetAnimatorPoseFence(IAnimatorSkeletonSource* animator) override;
};
