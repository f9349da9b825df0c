#include "Runtime/Animation/AnimationBinding.h"

core::string IAnimationBinding::AttributeFromPropertyPath(Object*, const core::string&) const
{
    return core::string(kMemString);
}

core::string IAnimationBinding::PropertyPathFromBinding(const BoundProperty&) const
{
    return core::string(kMemString);
}
