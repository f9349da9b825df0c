#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/Animation/IAnimatedPropertyEvaluator.h"
#include "Runtime/Memory/MemoryManager.h"

core::string IAnimationBinding::AttributeFromPropertyPath(Object*, const core::string&) const
{
    return core::string(kMemString);
}

core::string IAnimationBinding::PropertyPathFromBinding(const BoundProperty&) const
{
    return core::string(kMemString);
}

IAnimatedPropertyEvaluator* IAnimation::CreateAnimatedPropertyEvaluator(const void*, void*)
{
    return nullptr;
}

void IAnimation::DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator** evaluator)
{
    if (evaluator == nullptr || *evaluator == nullptr)
        return;
    ONDREL_DELETE(*evaluator, kMemAnimation);
    *evaluator = nullptr;
}
