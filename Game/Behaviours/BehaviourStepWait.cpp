/*
 * Supplies steps that do no work of their own and end when something else has finished. Each
 * StepBody returns a coroutine that tests its condition before the first yield, so a condition
 * already met ends the step without waiting. The loops also test on each pass that the target is
 * live, so destroying it ends the wait.
 */
#include "Game/Behaviours/BehaviourStepWait.h"

#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
GameBehaviourBase::StepSequence BehaviourStepWait::StepBody(mr::Ref<mr::Object> argument)
{
    // The routine gets the target by value, so changing the field does not redirect a wait under
    // way. FlagWait passes itself instead and reads its target anew on each pass.
    return WaitRoutine(target);
}

mr::Enumerator BehaviourStepWait::WaitRoutine(mr::Ref<GameBehaviourBase> target)
{
    while (IsLive(target) && target->get_IsRunning())
        co_yield nullptr;
}

GameBehaviourBase::StepSequence FlagWait::StepBody(mr::Ref<mr::Object> argument)
{
    return WaitRoutine(this);
}

mr::Enumerator FlagWait::WaitRoutine(mr::Ref<FlagWait> step)
{
    if (!IsLive(step->target))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"FlagWait: no flag to wait for on "_ms,
                                          ObjectUtil::GetObjectPath(step->get_transform()))),
            OndrelEngine::LogContextRef(step));
        co_return;
    }
    while (IsLive(step->target) && !step->target->get_Done())
        co_yield nullptr;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::FlagSource, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FlagSource");
    MR_FIELD(c, done, mr::Public);
    MR_CTOR(c, ctor);
    // The getter is virtual and FlagWait asks through it, so a subclass can work out its done
    // state instead of storing it.
    c.Property("Done", MR_METHOD(c, get_Done, mr::Public).Virtual().Info(), MR_METHOD(c, set_Done, mr::Public).Info());
}

MR_DESCRIBE(Brelloq::BehaviourStepWait, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "BehaviourStepWait");
    MR_FIELD(c, target, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::FlagWait, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FlagWait");
    MR_FIELD(c, target, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}
