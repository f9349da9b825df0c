/*
 * Supplies the body of a step that activates its target, waits one yield and completes it; with no
 * target it falls back to the base body.
 */
#include "Game/Steps/DelayedStep.h"

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
// The target is taken by value so that the coroutine keeps its own reference across the yield.
mr::Enumerator StartThenComplete(mr::Ref<GameBehaviourBase> target)
{
    target->Activate(nullptr, 0.0f);
    co_yield nullptr;
    // Tested again because the target may have been destroyed during the wait.
    if (target)
        target->Complete();
}
} // namespace

GameBehaviourBase::StepSequence DelayedStep::StepBody(mr::Ref<mr::Object> argument)
{
    if (target)
        return StartThenComplete(target);
    // The flag limits the error to one per component; later runs without a target still go on to
    // the base body, silently.
    if (!reportedNoTarget)
    {
        reportedNoTarget = true;
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"DelayedStep: no step to start on "_ms,
                                          ObjectUtil::GetObjectPath(get_transform()))),
            mr::Ref<OndrelEngine::Object>(this));
    }
    return Base::StepBody(argument);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::DelayedStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DelayedStep");
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, reportedNoTarget, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CompleteWhenForced, mr::Public).Virtual();
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}
