/*
 * Logs an error with the scene path of the object when an ErrorStep's step body runs and then ends
 * the step without waiting a frame; the runtime descriptions of ErrorStep and AlwaysStep are
 * registered here too.
 */
#include "Game/Steps/ErrorStep.h"

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
// The step comes in as a parameter because a free coroutine has no this; the coroutine frame keeps
// its own reference.
mr::Enumerator ReportRoutine(mr::Ref<ErrorStep> step)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"ErrorStep: this step should not run: "_ms,
                                      ObjectUtil::GetObjectPath(step->get_transform()))),
        mr::Ref<OndrelEngine::Object>(step));
    co_return;
}
} // namespace

GameBehaviourBase::StepSequence ErrorStep::StepBody(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return ReportRoutine(mr::Ref<ErrorStep>(this));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ErrorStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ErrorStep");
    MR_CTOR(c, ctor);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::AlwaysStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AlwaysStep");
    MR_CTOR(c, ctor);
    MR_METHOD(c, CompleteWhenForced, mr::Public).Virtual();
}
