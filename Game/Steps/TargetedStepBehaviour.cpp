/*
 * Keeps a target position and the tween settings that go with it, and moves the object there over
 * several frames. OnTarget records a target's position and settings without moving anything;
 * MoveToTarget starts the move as a task with the settings it is handed. The task runs
 * MoveRoutine, which reads targetPosition once, so OnTarget has to come before MoveToTarget.
 */
#include "Game/Steps/TargetedStepBehaviour.h"

#include "Game/Ease/EaseUtil.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void TargetedStepBehaviour::Start()
{
    counter = 0;
    settings = GameUtil::GetOrAddComponent<TweenSettingsBehaviour>(get_gameObject());
    StartOverride();
}

void TargetedStepBehaviour::StartOverride()
{
    if (autoRun && targets && targets->get_Count() > 0)
    {
        Activate();
        Complete();
    }
}

void TargetedStepBehaviour::OnTarget(mr::Ref<OndrelEngine::Transform> target)
{
    // A null target leaves the previous position and settings in place.
    if (!target)
        return;
    targetPosition = target->get_position();
    mr::Ref<TweenSettingsBehaviour> own = target->GetComponent<TweenSettingsBehaviour>();
    settings = own ? own : defaultSettings;
}

void TargetedStepBehaviour::MoveToTarget(mr::Ref<TweenSettingsBehaviour> transition)
{
    if (!IsLive(transition))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"TargetedStepBehaviour: no transition settings to move with"_ms), OndrelEngine::LogContextRef(this));
        return;
    }
    // Two running moves would both write the position each frame, so the old one is stopped first.
    if (moveTask)
        moveTask->Stop();
    moveTask = mr::New<Task>(MoveRoutine(this, transition->kind, transition->valueA), false, true);
}

mr::Enumerator TargetedStepBehaviour::MoveRoutine(mr::Ref<TargetedStepBehaviour> step, int32_t kind, float rate)
{
    // Both ends are fixed when the routine begins; a later OnTarget does not bend a running move.
    // From x = 2 to x = 10, a progress of 0.25 gives 2 + 8 * 0.25 = 4.
    const OndrelEngine::Vector3 start = step->get_transform()->get_position();
    const OndrelEngine::Vector3 end = step->targetPosition;
    mr::Ref<EaseUtil::ProgressSequence> progress = EaseUtil::Progress(static_cast<EaseType>(kind), rate, 0.0f);
    while (progress->MoveNext())
    {
        // The object may have been destroyed between two frames, so this is checked before its
        // transform is touched.
        if (!IsLive(step))
            co_return;
        step->get_transform()->set_position(start + (end - start) * progress->get_CurrentTyped());
        co_yield nullptr;
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TargetedStepBehaviour, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TargetedStepBehaviour");
    MR_FIELD(c, targets, mr::Public);
    MR_FIELD(c, targetPosition, mr::Public);
    MR_FIELD(c, defaultSettings, mr::Public);
    MR_FIELD(c, autoRun, mr::Public);
    MR_FIELD(c, counter, mr::Private);
    MR_FIELD(c, settings, mr::Private);
    MR_FIELD(c, moveTask, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Protected).Virtual();
    MR_METHOD(c, StartOverride, mr::Public).Virtual();
    MR_METHOD(c, OnTarget, mr::Public).Virtual();
    MR_METHOD(c, OnStep, mr::Public).Virtual();
    MR_METHOD(c, MoveToTarget, mr::Public);
}
