/*
 * Writes the error for EventStep's catch block and describes the two concrete event steps with
 * their integer event. The template itself is described in its header.
 */
#include "Game/Behaviours/EventStep.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void EventStepDetail::LogFailure(mr::Ref<GameBehaviourBase> step, const mr::MirrakExceptionWrapper& exception)
{
    // Only the exception's text is logged, without its type or stack: a handler that throws "no
    // target" gives "EventStep: an event handler failed: no target".
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"EventStep: an event handler failed: "_ms, exception.Get()->get_Message())),
        mr::Ref<OndrelEngine::Object>(step));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ActionEventStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ActionEventStep");
    MR_FIELD(c, onStep, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Fire, mr::Protected).Virtual();
}

MR_DESCRIBE(Brelloq::IntEvent, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IntEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::IntEventStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IntEventStep");
    MR_FIELD(c, onStep, mr::Public);
    MR_FIELD(c, value, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Fire, mr::Protected).Virtual();
}
