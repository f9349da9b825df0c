#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/Motion.h"
#include "Runtime/BaseClasses/ClassRegistration.h"

MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController");
MessageIdentifier kDidModifyOverrideClip("OnDidModifyOverrideClip");

namespace
{
// Abstract: instances are never created through the class's factory.
Object* ProduceRuntimeAnimatorController(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

const bool kRuntimeAnimatorControllerAttached = AttachClassImplementation(ClassType::RuntimeAnimatorController,
    ClassImplementation{&ProduceRuntimeAnimatorController, static_cast<int32_t>(sizeof(RuntimeAnimatorController)), nullptr, nullptr, nullptr});
} // namespace

void RuntimeAnimatorController::CleanupOnMainThread()
{
    NotifyDependents(kDidModifyAnimatorController);
    m_ClipLinks.Clear();
    m_Dependents.Clear();
    Super::CleanupOnMainThread();
}

const TypeRecord* RuntimeAnimatorController::GetType() const
{
    return &ClassType::RuntimeAnimatorController;
}

void RuntimeAnimatorController::RelinkAnimationClips()
{
    const AnimationClipVector clips = CopyAnimationClips();
    m_ClipLinks.Clear();
    m_ClipLinks.Reserve(clips.size());
    for (const PPtr<Motion>& reference : clips)
    {
        // References that resolve to nothing are skipped.
        if (Motion* clip = reference)
            clip->AddDependent(m_ClipLinks);
    }
}
