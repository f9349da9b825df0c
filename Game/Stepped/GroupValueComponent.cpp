/*
 * Tells whether a stepped value group has been left alone for long enough. The base's Start finds
 * the group and then calls OnGroupResolved, which subscribes Touch; from then on each change of
 * the group stamps the time that GetValue compares with the present. Passing the idle limit raises
 * no Changed by itself, so a reader that waits for idleness has to ask GetValue again.
 */
#include "Game/Stepped/GroupValueComponent.h"

#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
// Start has subscribed RaiseChanged before this hook adds Touch, so a Changed listener that reads
// GetValue at once may still see the time of the earlier change.
void SteppedValueIdleCondition::OnGroupResolved()
{
    if (group)
        group->add_Changed(mr::New<System::Action<>>(mr::Bind<&SteppedValueIdleCondition::Touch>(mr::Ref<SteppedValueIdleCondition>(this))));
}

void SteppedValueIdleCondition::Touch()
{
    lastChangeTime = OndrelEngine::Time::get_time();
}

// With idleSeconds 2 and the last change at time 10, the answer is false at 12.0 and true at 12.1.
// A missing group is never idle.
bool SteppedValueIdleCondition::GetValue()
{
    if (!group)
        return false;
    // Strictly more than idleSeconds; IsBlocked also refreshes the group's blocked state.
    const bool idle = OndrelEngine::Time::get_time() - lastChangeTime > idleSeconds;
    // IsBlocked stands on the left so that it runs even when idle is false; with the operands
    // swapped, the short circuit would skip its refresh.
    return !group->IsBlocked() && idle;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SteppedValueIdleCondition, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SteppedValueIdleCondition");
    MR_FIELD(c, idleSeconds, mr::Public);
    MR_FIELD(c, lastChangeTime, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnGroupResolved, mr::Protected).Virtual();
    MR_METHOD(c, Touch, mr::Public);
    MR_METHOD(c, GetValue, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::SteppedValueHeldCondition, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SteppedValueHeldCondition");
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetValue, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::SteppedValueMovingCondition, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SteppedValueMovingCondition");
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetValue, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::SteppedValueSource, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SteppedValueSource");
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetValue, mr::Public).Virtual();
}
