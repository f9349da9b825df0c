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

// The custom binding types run from 0 to 30.
constexpr int kCustomBindingTypeCount = 31;

class IAnimation
{
public:
    virtual ~IAnimation() {}
    // Records that the type's curves may be served by the binding under customType; the binding
    // stays owned by the caller.
    virtual void RegisterAnimationBinding(const TypeRecord* type, int customType, IAnimationBinding* binding) = 0;
    // The evaluator of a script playable's animated fields, made from the float curves and the
    // managed target object (both handed to the factory unchanged); null when the module makes none.
    virtual IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const void* floatCurves, void* target);
    // Destroys *evaluator (allocated with label "Animation") and sets it to null; nothing for null.
    virtual void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator** evaluator);
};
