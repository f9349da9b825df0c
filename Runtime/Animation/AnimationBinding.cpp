/*
 * Supplies inherited defaults for the animation interfaces and the module object through which
 * other modules reach animators and the binding cache. That object keeps no state: registrations
 * go on to the cache, fence requests to the animator, and bone hashes are looked up in the
 * avatar's skeleton. The indices written by the bone mapping are complete only when it returns
 * true.
 */
#include "Runtime/Animation/AnimationBinding.h"

#include <cstdint>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/IAnimatedPropertyEvaluator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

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
    // Clearing the caller's pointer below lets a second call with the same variable return here.
    if (evaluator == nullptr || *evaluator == nullptr)
        return;
    ONDREL_DELETE(*evaluator, kMemAnimation);
    *evaluator = nullptr;
}

bool QuorrelAnimation::MapBonesToAvatarSkeleton(IAnimatorSkeletonSource* animator, const uint32_t* boneHashes, int count, int16_t* indices)
{
    // Bones of an animator that writes real transforms are those transforms: nothing to map.
    if (animator == nullptr || animator->HasTransformHierarchy())
        return false;
    const quorrel::AvatarConstant* constant = animator->GetAvatarConstant();
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return false;
    // Zero bones count as matched, and the arrays may then be null. The skeleton is still
    // required, so without an avatar even an empty request gives false.
    if (count == 0)
        return true;
    if (count < 0 || boneHashes == nullptr || indices == nullptr)
        return false;
    const quorrel::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    for (int i = 0; i < count; ++i)
    {
        // Node 40000 is above 32767 and becomes -1; a plain cast would wrap it to -25536, which
        // the test below would take for a match.
        const SInt32 node = quorrel::FindNode(skeleton, boneHashes[i]);
        // A node past the 16-bit index range cannot be named by a skinned mesh's bone either.
        indices[i] = node <= INT16_MAX ? static_cast<int16_t>(node) : int16_t(-1);
        if (indices[i] != -1)
            continue;
        Avatar* avatar = animator->GetAvatar();
        ErrorStringObject(Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in optimized mode, or if "
                                 "the Avatar is valid for the attached SkinnedMeshRenderer.",
                                 avatar != nullptr ? avatar->GetName() : "NULL"),
                          avatar != nullptr ? avatar->GetInstanceID() : 0);
        return false;
    }
    return true;
}

void QuorrelAnimation::RegisterAnimationBinding(const TypeRecord* type, int customType, IAnimationBinding* binding)
{
    // Without a cache the registration is dropped, not queued, so a module has to register once
    // the cache exists.
    if (AnimationBindingCache* cache = GetAnimationBindingCache())
        cache->RegisterBinding(type, customType, binding);
}

JobFence* QuorrelAnimation::GetAnimatorPoseFence(IAnimatorSkeletonSource* animator)
{
    return animator != nullptr ? animator->GetPoseFence() : nullptr;
}
