#include "Game/Behaviours/EmptyRoutineStep.h"

namespace Brelloq
{
void EmptyRoutineStep::ctor()
{
    items = mr::New<ObjectList>();
    Base::ctor();
}

GameBehaviourBase::StepSequence EmptyRoutineStep::StepBody(mr::Ref<mr::Object> argument)
{
    // The base's body is the shared sequence without elements.
    return GameBehaviourBase::StepBody(argument);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::EmptyRoutineStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EmptyRoutineStep");
    MR_FIELD(c, items, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}
