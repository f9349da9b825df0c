/*
 * Supplies a step whose sequence logs an error and ends at once. StepBody ignores its argument and
 * only creates the sequence.
 */
#include "Game/Behaviours/StubStepBehaviour.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
mr::Enumerator ReportStub(mr::Ref<StubStepBehaviour> behaviour)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"StubStepBehaviour: this step has no work of its own"_ms), OndrelEngine::LogContextRef(behaviour));
    // This statement makes the function a coroutine although it yields nothing; without it the
    // body would run at the call and return no sequence.
    co_return;
}
} // namespace

GameBehaviourBase::StepSequence StubStepBehaviour::StepBody(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return ReportStub(mr::Ref<StubStepBehaviour>(this));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::StubStepBehaviour, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StubStepBehaviour");
    MR_CTOR(c, ctor);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}
